/*
 * Turns a TTimeline's spans and condition records into a gapless list of minute-based segments,
 * with prefix sums for quick totals, the joined rest runs and the ferry/train crossings. The
 * constructor runs the steps in a fixed order. Build lays out the segments and fills gaps with
 * unknown ones; MarkOutOfScope splits them at out-of-scope periods; Merge joins neighbours of the
 * same kind; Index builds the sums and rest runs. FindCrossings needs the rest runs, so it comes
 * last. Before, Sum and SegmentAfter are binary searches over the sorted, contiguous segments.
 */
#include "uTimelineModel.h"

#include <algorithm>

namespace compliance {

namespace {

using views::TActivity;

// Break/rest and unknown activity both count as rest.
TCount CountOf(TActivity activity)
{
    switch (activity) {
    case TActivity::Availability: return TCount::Availability;
    case TActivity::Work: return TCount::Work;
    case TActivity::Driving: return TCount::Driving;
    case TActivity::BreakRest:
    case TActivity::Unknown: break;
    }
    return TCount::Rest;
}

bool Counts(const TSegment& s, TMeasure measure)
{
    // Working covers driving as well as other work.
    switch (measure) {
    case TMeasure::Driving: return s.count == TCount::Driving;
    case TMeasure::Working: return s.count == TCount::Driving || s.count == TCount::Work;
    case TMeasure::Availability: return s.count == TCount::Availability;
    case TMeasure::Rest: return s.count == TCount::Rest;
    }
    return false;
}

bool SameKind(const TSegment& a, const TSegment& b)
{
    // Every flag has to match, so a merge never hides a change of crew, scope or card.
    return a.count == b.count && a.unknown == b.unknown && a.crew == b.crew && a.outOfScope == b.outOfScope &&
           a.cardInserted == b.cardInserted;
}

TSegment Unknown(TMinute from, TMinute to)
{
    TSegment s;
    s.from = from;
    s.to = to;
    s.unknown = true;
    return s;
}

std::vector<TConditionRecord> InTimeOrder(const TTimeline& timeline)
{
    // stable_sort keeps records with equal times in the order the timeline lists them, so a begin
    // and an end at the same second are paired in that order.
    std::vector<TConditionRecord> records = timeline.conditions;
    std::stable_sort(records.begin(), records.end(),
                     [](const TConditionRecord& a, const TConditionRecord& b) { return a.time < b.time; });
    return records;
}

} // namespace

TTimelineModel::TTimelineModel(const TTimeline& timeline)
{
    Build(timeline);
    MarkOutOfScope(timeline);
    Merge();
    Index();
    FindCrossings(timeline);
}

void TTimelineModel::Build(const TTimeline& timeline)
{
    // Seconds become whole minutes by truncation. When the timeline gives no valid period, the
    // bounds are the earliest start and the latest end of the valid spans, or 0 and 0 when there
    // are none.
    begin_ = timeline.begin / 60;
    end_ = timeline.end / 60;
    if (timeline.end <= timeline.begin) {
        bool any = false;
        for (const auto& span : timeline.spans) {
            if (span.end <= span.start)
                continue;
            begin_ = any ? std::min<TMinute>(begin_, span.start / 60) : span.start / 60;
            end_ = any ? std::max<TMinute>(end_, span.end / 60) : span.end / 60;
            any = true;
        }
        if (!any)
            begin_ = end_ = 0;
    }

    struct Piece {
        TMinute from;
        TMinute to;
        std::size_t order;
    };
    std::vector<Piece> pieces;
    pieces.reserve(timeline.spans.size());
    // Spans are clipped to [begin_, end_), and empty or reversed spans are dropped.
    for (std::size_t i = 0; i < timeline.spans.size(); ++i) {
        const auto& span = timeline.spans[i];
        const TMinute from = std::max<TMinute>(span.start / 60, begin_);
        const TMinute to = std::min<TMinute>(span.end / 60, end_);
        if (span.end > span.start && to > from)
            pieces.push_back({from, to, i});
    }
    std::sort(pieces.begin(), pieces.end(),
              [](const Piece& a, const Piece& b) { return a.from != b.from ? a.from < b.from : a.order < b.order; });

    TMinute cursor = begin_;
    // Where spans overlap, the earlier one keeps its minutes and the later one only fills what
    // lies after the cursor. Example: spans of minutes [0,10) driving and [5,20) work become
    // [0,10) driving and [10,20) work. Gaps become unknown segments, so the segments cover
    // [begin_, end_) without holes.
    for (const Piece& p : pieces) {
        if (p.to <= cursor)
            continue;
        const TMinute from = std::max(p.from, cursor);
        if (from > cursor)
            segments_.push_back(Unknown(cursor, from));
        const auto& span = timeline.spans[p.order];
        TSegment s;
        s.from = from;
        s.to = p.to;
        s.count = CountOf(span.activity);
        s.unknown = span.activity == TActivity::Unknown;
        s.crew = span.crew;
        s.cardInserted = span.cardInserted;
        segments_.push_back(s);
        cursor = p.to;
    }
    if (cursor < end_)
        segments_.push_back(Unknown(cursor, end_));
}

// Out of scope lasts from its begin to its end; a begin without an end, until
// the card is next withdrawn, as the recording equipment ends it there.
void TTimelineModel::MarkOutOfScope(const TTimeline& timeline)
{
    std::vector<TRun> spans;
    bool open = false;
    TMinute openedAt = 0;
    // An out-of-scope begin with no end closes at the start of the first later segment without a
    // card inserted, or else at limit, which is the next begin or the end of the data.
    const auto closeUnmatched = [&](TMinute limit) {
        TMinute to = limit;
        for (std::size_t i = SegmentAfter(openedAt); i < segments_.size() && segments_[i].from < limit; ++i)
            if (segments_[i].from > openedAt && !segments_[i].cardInserted) {
                to = segments_[i].from;
                break;
            }
        spans.push_back({openedAt, to});
        open = false;
    };
    for (const TConditionRecord& r : InTimeOrder(timeline)) {
        const TMinute at = r.time / 60;
        if (r.condition == TCondition::OutOfScopeBegin) {
            if (open)
                closeUnmatched(at);
            open = true;
            openedAt = at;
        } else if (r.condition == TCondition::OutOfScopeEnd && open) {
            spans.push_back({openedAt, at});
            open = false;
        }
    }
    if (open)
        closeUnmatched(end_);
    // Zero-length periods are dropped before the segments are split.
    std::erase_if(spans, [](const TRun& r) { return r.to <= r.from; });
    if (spans.empty())
        return;
    std::sort(spans.begin(), spans.end(), [](const TRun& a, const TRun& b) { return a.from < b.from; });

    std::vector<TSegment> out;
    out.reserve(segments_.size() + 2 * spans.size());
    std::size_t j = 0;
    // Each segment is cut at the edges of the sorted periods. Pieces inside a period are marked
    // out of scope, and driving there becomes work, so it still counts as working time but not as
    // driving.
    for (const TSegment& seg : segments_) {
        for (TMinute at = seg.from; at < seg.to;) {
            while (j < spans.size() && spans[j].to <= at)
                ++j;
            TSegment piece = seg;
            piece.from = at;
            if (j < spans.size() && spans[j].from <= at) {
                piece.to = std::min(seg.to, spans[j].to);
                piece.outOfScope = true;
                if (piece.count == TCount::Driving)
                    piece.count = TCount::Work;
            } else {
                piece.to = j < spans.size() ? std::min(seg.to, spans[j].from) : seg.to;
            }
            out.push_back(piece);
            at = piece.to;
        }
    }
    segments_ = std::move(out);
}

void TTimelineModel::Merge()
{
    std::vector<TSegment> merged;
    merged.reserve(segments_.size());
    for (const TSegment& s : segments_) {
        // Only touching segments of the same kind are joined.
        if (!merged.empty() && merged.back().to == s.from && SameKind(merged.back(), s))
            merged.back().to = s.to;
        else
            merged.push_back(s);
    }
    segments_ = std::move(merged);
}

void TTimelineModel::Index()
{
    // before_[i] holds, for each measure, the minutes in the first i segments, and before_[0] is
    // all zeros. The loop over m takes the four TMeasure values to be 0 to 3.
    before_.assign(segments_.size() + 1, {});
    for (std::size_t i = 0; i < segments_.size(); ++i) {
        const TSegment& s = segments_[i];
        before_[i + 1] = before_[i];
        for (int m = 0; m < 4; ++m)
            if (Counts(s, static_cast<TMeasure>(m)))
                before_[i + 1][static_cast<std::size_t>(m)] += s.to - s.from;
        // Touching rest segments join into one run even when they differ in crew, scope or the
        // unknown flag, so an unknown gap counts toward a rest.
        if (s.count != TCount::Rest)
            continue;
        if (!rests_.empty() && rests_.back().to == s.from)
            rests_.back().to = s.to;
        else
            rests_.push_back({s.from, s.to});
    }
}

// A crossing without its end record (generation 1 records only the begin)
// lasts to the end of the rest it begins in or before.
void TTimelineModel::FindCrossings(const TTimeline& timeline)
{
    bool open = false;
    TMinute openedAt = 0;
    const auto closeUnmatched = [&] {
        // upper_bound on the rest ends finds the first run ending after openedAt; when there is
        // none, the crossing runs to end_.
        const auto rest = std::upper_bound(rests_.begin(), rests_.end(), openedAt,
                                           [](TMinute t, const TRun& r) { return t < r.to; });
        crossings_.push_back({openedAt, rest == rests_.end() ? end_ : rest->to});
        open = false;
    };
    for (const TConditionRecord& r : InTimeOrder(timeline)) {
        const TMinute at = r.time / 60;
        if (r.condition == TCondition::FerryTrainBegin) {
            // A second begin before any end closes the first one as unmatched.
            if (open)
                closeUnmatched();
            open = true;
            openedAt = at;
        } else if (r.condition == TCondition::FerryTrainEnd && open) {
            crossings_.push_back({openedAt, at});
            open = false;
        }
    }
    if (open)
        closeUnmatched();
}

std::vector<TRun> TTimelineModel::Unknowns() const
{
    std::vector<TRun> runs;
    // Neighbouring unknown segments that Merge kept apart for their other flags are joined into
    // one run here.
    for (const TSegment& s : segments_) {
        if (!s.unknown)
            continue;
        if (!runs.empty() && runs.back().to == s.from)
            runs.back().to = s.to;
        else
            runs.push_back({s.from, s.to});
    }
    return runs;
}

TMinute TTimelineModel::Before(TMeasure measure, TMinute t) const
{
    const auto m = static_cast<std::size_t>(measure);
    // Nothing is counted before the data begins; at or after its end, the whole total is returned.
    if (segments_.empty() || t <= begin_)
        return 0;
    if (t >= end_)
        return before_.back()[m];
    // The segment holding t is the last one starting at or before it. The sum of all segments
    // before it is added to its own part before t. Example: with segments [0,10) driving and
    // [10,20) work, Before(Working, 15) = 10 + 5 = 15 and Before(Driving, 15) = 10.
    const auto it = std::upper_bound(segments_.begin(), segments_.end(), t,
                                     [](TMinute v, const TSegment& s) { return v < s.from; });
    const auto i = static_cast<std::size_t>(it - segments_.begin()) - 1;
    const TSegment& s = segments_[i];
    return before_[i][m] + (Counts(s, measure) ? std::min(t, s.to) - s.from : 0);
}

TMinute TTimelineModel::Sum(TMeasure measure, TMinute from, TMinute to) const
{
    // A reversed or empty range gives 0.
    return to > from ? Before(measure, to) - Before(measure, from) : 0;
}

bool TTimelineModel::CrossingDuring(TMinute from, TMinute to) const
{
    // Both ends are inclusive, so a crossing that only touches the range counts.
    return std::any_of(crossings_.begin(), crossings_.end(),
                       [&](const TRun& c) { return c.from <= to && c.to >= from; });
}

std::size_t TTimelineModel::SegmentAfter(TMinute t) const
{
    // Finds the first segment ending after t, which is the one holding t, or size() when t is at
    // or past the last end.
    const auto it = std::upper_bound(segments_.begin(), segments_.end(), t,
                                     [](TMinute v, const TSegment& s) { return v < s.to; });
    return static_cast<std::size_t>(it - segments_.begin());
}

} // namespace compliance
