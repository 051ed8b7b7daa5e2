// The compliance analysis over any timeline a damaged or merged set of
// downloads could give: spans out of order, overlapping, far apart, at the
// ends of time, conditions anywhere. The periods lie in the data and in
// order, every finding is whole, and the same timeline gives the same
// findings.
//
// The input is records of 4 bytes: a kind byte and 24 bits of minutes.
//   kind & 7 = 0..4  a span of that activity (rest, availability, work,
//                    driving, unknown) from the cursor, of the low 16 bits of
//                    minutes (up to 45 days: the days of real files are
//                    shorter); bit 3 crew, bit 4 card not inserted, bit 5 manual
//            = 5     a specific condition (type 1 + kind >> 6) minutes after the cursor
//            = 6     the cursor back by the minutes (overlaps), or with bit 6
//                    forward (gaps, up to 31 years)
//            = 7     the data's begin (bit 6) or end (bit 7) that far from the cursor

#include "FuzzCheck.h"

#include "uCompliance.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

namespace {

constexpr std::int64_t kStart = 1704067200 / 60; // 2024-01-01, in minutes
constexpr std::int64_t kLast = 0xFFFFFFFFll / 60;

std::uint32_t Time(std::int64_t minute) { return static_cast<std::uint32_t>(std::clamp<std::int64_t>(minute, 0, kLast) * 60); }

compliance::TTimeline Decode(const std::uint8_t* data, std::size_t size)
{
    compliance::TTimeline t;
    std::int64_t cursor = kStart;
    for (std::size_t i = 0; i + 4 <= size; i += 4) {
        const std::uint8_t kind = data[i];
        const std::int64_t minutes = data[i + 1] << 16 | data[i + 2] << 8 | data[i + 3];
        switch (kind & 7) {
        case 5:
            if (const auto c = compliance::ConditionOfType(static_cast<std::uint8_t>(1 + (kind >> 6))))
                t.conditions.push_back({Time(cursor + minutes), *c});
            break;
        case 6:
            cursor = kind & 0x40 ? std::min(cursor + minutes, kLast) : std::max<std::int64_t>(0, cursor - minutes);
            break;
        case 7:
            if (kind & 0x40)
                t.begin = Time(cursor - minutes);
            if (kind & 0x80)
                t.end = Time(cursor + minutes);
            break;
        default: {
            views::TActivitySpan span;
            const std::int64_t length = minutes & 0xFFFF;
            span.start = Time(cursor);
            span.end = Time(cursor + length);
            span.activity = static_cast<views::TActivity>(kind & 7);
            span.crew = kind & 0x08;
            span.cardInserted = !(kind & 0x10);
            span.manualEntry = kind & 0x20;
            t.spans.push_back(span);
            cursor = std::min(cursor + length, kLast);
        }
        }
    }
    return t;
}

// The week of 1970-01-01 began on a Monday before TimeReal can say.
bool Monday(std::uint32_t time) { return time == 0 || (time % 86400 == 0 && (time / 86400 + 3) % 7 == 0); }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const compliance::TTimeline timeline = Decode(data, size);
    const compliance::TAnalysis a = compliance::Analyse(timeline);
    FUZZ_CHECK(a.begin <= a.end);
    std::uint32_t last = a.begin;
    for (const auto& s : a.shifts) {
        FUZZ_CHECK(last <= s.start && s.start <= s.end && s.end <= a.end);
        FUZZ_CHECK(s.drivingMinutes >= 0 && s.workMinutes >= 0 && s.availabilityMinutes >= 0);
        FUZZ_CHECK(!s.dailyRest || *s.dailyRest < a.dailyRests.size());
        last = s.end;
    }
    for (const auto& r : a.dailyRests)
        FUZZ_CHECK(a.begin <= r.start && r.start < r.end && r.end <= a.end && r.minutes > 0);
    for (const auto& r : a.weeklyRests)
        FUZZ_CHECK(a.begin <= r.start && r.start < r.end && r.end <= a.end && r.compensationMinutes >= 0);
    for (std::size_t i = 0; i < a.weeks.size(); ++i) {
        FUZZ_CHECK(Monday(a.weeks[i].begin));
        FUZZ_CHECK(i == 0 || a.weeks[i].begin - a.weeks[i - 1].begin == 7 * 86400 || a.weeks[i - 1].begin == 0);
        FUZZ_CHECK(a.weeks[i].drivingMinutes <= a.weeks[i].workingMinutes && a.weeks[i].workingMinutes <= 7 * 1440);
        FUZZ_CHECK(!a.weeks[i].weeklyRest || *a.weeks[i].weeklyRest < a.weeklyRests.size());
    }
    for (const auto& u : a.unknownPeriods)
        FUZZ_CHECK(a.begin <= u.start && u.start < u.end && u.end <= a.end);
    for (const auto& i : a.infringements) {
        FUZZ_CHECK(i.start <= i.end && !i.article.empty() && *compliance::RuleName(i.rule) != '\0');
        FUZZ_CHECK(i.measuredMinutes >= 0 && i.limitMinutes >= 0);
        FUZZ_CHECK(i.severity <= compliance::TSeverity::MostSerious);
    }
    const compliance::TAnalysis again = compliance::Analyse(timeline);
    FUZZ_CHECK(again.infringements == a.infringements && again.notes == a.notes);
    return 0;
}
