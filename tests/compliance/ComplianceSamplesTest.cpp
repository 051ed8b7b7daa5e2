// Every real download analysed whole: the card's days, or a VU's driver slot,
// as one driver's history. Only counts are compared; nothing personal is
// printed.
#include "Samples.h"
#include "uCard1BFile.h"
#include "uCardView.h"
#include "uCompliance.h"
#include "uTachy1BDownload.h"
#include "uTimelineSource.h"
#include "uViewText.h"
#include "uVuView.h"

#include <gtest/gtest.h>

#include <string>

using namespace pellkit::test;
using compliance::TAnalysis;
using compliance::TTimeline;

namespace {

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
        const TTimeline t = compliance::CardTimeline(view);
        const TAnalysis a = compliance::Analyse(t);
        ExpectWhole(t, a);
        // The data ends at the newest day's last change (12:16), read out before it: the
        // rest of the day is no rest that ends the shift.
        if (std::string(name) == "card-es-2023.ddd") {
            EXPECT_EQ(views::IsoDateTime(a.end), "2023-04-28T12:16:00Z");
            ASSERT_FALSE(a.shifts.empty());
            EXPECT_TRUE(a.shifts.back().open);
        }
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
        const TTimeline t = compliance::VuSlotTimeline(view, views::TSlot::Driver);
        ExpectWhole(t, compliance::Analyse(t));
    }
    if (!any)
        GTEST_SKIP() << "no sample VU downloads in " << SamplesDir() << " (set PELLKIT_SAMPLES)";
}

} // namespace
