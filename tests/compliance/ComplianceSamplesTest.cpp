// Every real download analysed whole: the card's days, or a VU's driver slot,
// as one driver's history. Only counts are compared; nothing personal is
// printed.
#include "Samples.h"
#include "uCard1BFile.h"
#include "uCardView.h"
#include "uCompliance.h"
#include "uTachy1BDownload.h"
#include "uVuView.h"

#include <gtest/gtest.h>

#include <algorithm>

using namespace pellkit::test;
using compliance::TAnalysis;
using compliance::TTimeline;

namespace {

template <typename Days, typename SpansOf>
TTimeline TimelineOf(const Days& days, const std::vector<views::TSpecificConditionView>& conditions, SpansOf spansOf)
{
    TTimeline t;
    for (const auto& day : days) {
        const auto& spans = spansOf(day);
        t.spans.insert(t.spans.end(), spans.begin(), spans.end());
        t.begin = t.begin == 0 ? day.date : std::min(t.begin, day.date);
        t.end = std::max(t.end, day.date + 86400);
    }
    for (const auto& c : conditions)
        if (const auto condition = compliance::ConditionOfType(c.type))
            t.conditions.push_back({c.time, *condition});
    return t;
}

// Working time is driving and work, whether in scope or not: the weeks hold
// all of it, the shifts never overlap, every finding lies in the data.
void ExpectWhole(const TTimeline& t, const TAnalysis& a)
{
    long working = 0;
    for (const auto& s : t.spans)
        if (s.activity == views::TActivity::Driving || s.activity == views::TActivity::Work)
            working += s.Minutes();
    long weeks = 0;
    for (const auto& w : a.weeks)
        weeks += w.workingMinutes;
    EXPECT_EQ(weeks, working);
    EXPECT_EQ(a.begin, t.begin);
    EXPECT_EQ(a.end, t.end);
    for (std::size_t i = 0; i < a.shifts.size(); ++i) {
        EXPECT_LE(a.shifts[i].start, a.shifts[i].end);
        if (i > 0) {
            EXPECT_LE(a.shifts[i - 1].end, a.shifts[i].start);
        }
    }
    for (const auto& i : a.infringements) {
        EXPECT_STRNE(compliance::RuleName(i.rule), "");
        EXPECT_LE(i.start, i.end);
        EXPECT_GE(i.start, a.begin);
    }
}

TEST(ComplianceSamples, Cards)
{
    bool any = false;
    for (const char* name :
         {"card-es-2023.ddd", "card-es-2007.ddd", "card-ru-national.ddd", "card-pl-gen2-a.ddd", "card-pl-gen2-b.ddd"}) {
        SCOPED_TRACE(name);
        if (!HaveSample(name))
            continue;
        any = true;
        const auto image = ReadFileBytes(SamplesDir() / name);
        T1BDriverCard card;
        try {
            TMemoryStream stream(image);
            card.LoadImage(stream);
        } catch (const ETachoError&) {
            // What was read before the reader stopped is analysed.
        }
        const views::TCardView view = views::ViewCard(card);
        const TTimeline t = TimelineOf(view.activities, view.specificConditions,
                                       [](const views::TCardActivityDay& d) { return d.spans; });
        ExpectWhole(t, compliance::Analyse(t));
    }
    if (!any)
        GTEST_SKIP() << "no sample cards in " << SamplesDir() << " (set PELLKIT_SAMPLES)";
}

TEST(ComplianceSamples, VuDriverSlots)
{
    bool any = false;
    for (const char* name : {"vu-de-activities.ddd", "vu-de-locks.ddd", "vu-pl-gen2v2.ddd"}) {
        SCOPED_TRACE(name);
        if (!HaveSample(name))
            continue;
        any = true;
        const auto bytes = ReadFileBytes(SamplesDir() / name);
        TVuDownload vu;
        try {
            TMemoryStream stream(bytes);
            vu.LoadFromStream(stream);
        } catch (const ETachoError&) {
        }
        const views::TVuView view = views::ViewVu(vu);
        const TTimeline t = TimelineOf(view.activities, view.specificConditions,
                                       [](const views::TVuActivityDay& d) { return d.perSlot[0].spans; });
        ExpectWhole(t, compliance::Analyse(t));
    }
    if (!any)
        GTEST_SKIP() << "no sample VU downloads in " << SamplesDir() << " (set PELLKIT_SAMPLES)";
}

} // namespace
