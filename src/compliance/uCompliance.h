#pragma once
// One driver's activities checked against the EU driving, rest and working
// time rules: the periods the tachograph's own computation finds (shifts,
// breaks, daily and weekly rests, weeks), then every rule of uRuleTable.h
// over them. Unknown time counts as rest and is listed for the driver to
// account for; the data is taken to begin after a daily rest; where a rule
// needs data from before the first day or after the last, it gives a note,
// never an infringement.
//
// Pure: no I/O, no Qt, nothing shared; the same timeline gives the same
// analysis on any thread. kRuleSetVersion (uRuleTable.h) names the rules it
// was made with.

#include "uComplianceTypes.h"
#include "uRuleTable.h"

namespace compliance {

TAnalysis Analyse(const TTimeline& timeline);

} // namespace compliance
