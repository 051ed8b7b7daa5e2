#pragma once
// A driver's timeline made fit to count on: whole minutes, sorted, without
// overlaps or gaps from the beginning of the data to its end, each stretch
// marked with what the rules count it as (unknown is rest, driving out of
// scope is work), and sums over any stretch of time by binary search.

#include "uComplianceTypes.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace compliance {

using TMinute = std::int64_t; // minutes since 1970-01-01 00:00 UTC

enum class TCount : std::uint8_t { Rest, Availability, Work, Driving };

struct TSegment {
    TMinute from = 0;
    TMinute to = 0;
    TCount count = TCount::Rest;
    bool unknown = false;
    bool crew = false;
    bool outOfScope = false;
    bool cardInserted = false;
};

// A stretch of time; for rests, a continuous rest period.
struct TRun {
    TMinute from = 0;
    TMinute to = 0;
    TMinute Length() const { return to - from; }
};

enum class TMeasure : std::uint8_t { Driving, Working, Availability, Rest };

class TTimelineModel {
public:
    explicit TTimelineModel(const TTimeline& timeline);

    TMinute Begin() const { return begin_; }
    TMinute End() const { return end_; }
    const std::vector<TSegment>& Segments() const { return segments_; }
    // Continuous rest periods, in order.
    const std::vector<TRun>& Rests() const { return rests_; }
    std::vector<TRun> Unknowns() const;

    // Minutes of the measure within [from, to).
    TMinute Sum(TMeasure measure, TMinute from, TMinute to) const;
    bool HasCrossings() const { return !crossings_.empty(); }
    // A ferry or train crossing is active at some moment of [from, to].
    bool CrossingDuring(TMinute from, TMinute to) const;
    // The first segment that ends after t.
    std::size_t SegmentAfter(TMinute t) const;

private:
    void Build(const TTimeline& timeline);
    void MarkOutOfScope(const TTimeline& timeline);
    void Merge();
    void Index();
    void FindCrossings(const TTimeline& timeline);
    TMinute Before(TMeasure measure, TMinute t) const;

    TMinute begin_ = 0;
    TMinute end_ = 0;
    std::vector<TSegment> segments_;
    std::vector<std::array<TMinute, 4>> before_; // per measure, up to each segment
    std::vector<TRun> rests_;
    std::vector<TRun> crossings_;
};

} // namespace compliance
