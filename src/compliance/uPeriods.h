#pragma once
// RTM-shifts and the daily rests that end them, as the tachograph's own
// driving time computation finds them: a shift ends at a rest of 11 h, at
// the 9 h second part of a split rest after a first part of 3 h, or at a
// reduced rest of 9 h. The data is taken to begin after a daily rest. A rest
// interrupted by a ferry or train crossing (at most twice, an hour in all)
// counts with its parts added; the driving in its interruptions belongs to no
// shift.

#include "uTimelineModel.h"

#include <cstddef>
#include <optional>
#include <vector>

namespace compliance {

// One continuous rest, or the parts of a rest interrupted by a crossing.
struct TRestUnit {
    TMinute from = 0;
    TMinute to = 0;
    TMinute rest = 0; // minutes of rest inside
    std::size_t firstRun = 0; // into TTimelineModel::Rests()
    std::size_t lastRun = 0;
    int interruptions = 0;
    TMinute interruptionMinutes = 0;
    bool openEnd = false; // reaches the end of the data
    // Rest inside [since, until).
    TMinute RestWithin(const TTimelineModel& timeline, TMinute since, TMinute until) const;
};

struct TShiftModel {
    TMinute from = 0;
    TMinute to = 0; // where its daily rest begins, or the end of the data
    std::optional<TRestUnit> rest; // the daily rest that ends it
    std::optional<TRestUnit> firstPart; // of a split rest, inside the shift
    bool multiManning = false;
};

struct TPeriodModel {
    std::optional<TRestUnit> leading; // the rest the data begins with
    std::vector<TShiftModel> shifts;
};

TPeriodModel BuildPeriods(const TTimelineModel& timeline);

} // namespace compliance
