#pragma once
// A driver's timeline from what the views give: the spans of the days, the
// specific conditions, from the first day's 00:00 to where the data ends.
//
// The data ends where the newest day stops being recorded (the moment it was
// read out, TCardActivityDay::notRecordedAfter), not at that day's 24:00:
// the rest of that day is after the end of the data, so it is neither rest
// nor unknown time, and what falls due there gives a note, never a cleared
// rule. The end is taken to the whole minute.

#include "uCardView.h"
#include "uComplianceTypes.h"
#include "uVuView.h"

namespace compliance {

TTimeline CardTimeline(const views::TCardView& card);
// The spans of one slot of a VU download, taken as one driver's.
TTimeline VuSlotTimeline(const views::TVuView& vu, views::TSlot slot);

} // namespace compliance
