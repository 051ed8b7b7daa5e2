// The activity totals of the real downloads, checked against totals worked
// out here straight from their bytes: the card's ring walked by the records'
// own lengths, the VU's blocks stepped over by their counts, a smart VU's
// record arrays by their headers. Only numbers are compared; nothing
// personal is printed.
#include "Samples.h"
#include "uActivityView.h"
#include "uCard1BFile.h"
#include "uCardView.h"
#include "uDriverCardImage.h"
#include "uTachy1BDownload.h"
#include "uVuView.h"

#include <gtest/gtest.h>

#include <string>

#include <array>
#include <cmath>
#include <map>

using namespace pellkit::test;

namespace {

using Bytes = std::vector<std::uint8_t>;

std::uint32_t Be(const Bytes& b, std::size_t at, int n)
{
    // Reads n bytes big-endian, so n may be at most 4. It uses at(), so reading past the end
    // throws and fails the test.
    std::uint32_t v = 0;
    for (int i = 0; i < n; ++i)
        v = v << 8 | b.at(at + static_cast<std::size_t>(i));
    return v;
}

// Minutes per activity (break, availability, work, driving, unknown) of one
// day's words: each lasts to the next word's minute, the last to 1440.
std::array<int, 5> Totals(const std::vector<std::uint16_t>& words, bool card)
{
    // In each word, the low 11 bits are the minute and bits 11–12 are the activity. For example,
    // 0x19E0 is driving from minute 480; if the next word is at minute 600, driving gains 120.
    // Minutes are capped at 1440.
    std::array<int, 5> t{};
    for (std::size_t i = 0; i < words.size(); ++i) {
        const int from = std::min(words[i] & 0x7FF, 1440);
        const int to = i + 1 < words.size() ? std::min(words[i + 1] & 0x7FF, 1440) : 1440;
        // A word whose successor has an earlier minute adds nothing.
        if (to < from)
            continue;
        const bool notInserted = words[i] & 0x2000;
        const bool c = words[i] & 0x4000;
        // On a card, a word with bit 13 set and bit 14 clear counts as unknown. Otherwise the
        // activity bits pick index 0 to 3.
        t[card && notInserted && !c ? 4 : (words[i] >> 11) & 3] += to - from;
    }
    return t;
}

// Same order as Totals, so the two arrays can be compared directly.
std::array<int, 5> Of(const views::TActivityTotals& t) { return {t.breakRest, t.availability, t.work, t.driving, t.unknown}; }

// The bytes' totals run every day to 24:00; the view's newest day ends where
// the data does, so that day holds at most as much of each activity, and with
// the rest not recorded, the whole day.
void ExpectDayTotals(const views::TCardActivityDay& day, const std::array<int, 5>& bytes, bool newest)
{
    // Every day except the newest, and the newest too when it has no notRecordedAfter, must match
    // the bytes exactly.
    if (!newest || !day.notRecordedAfter) {
        EXPECT_EQ(Of(day.totals), bytes);
        return;
    }
    const auto totals = Of(day.totals);
    int sum = 0;
    for (std::size_t a = 0; a < totals.size(); ++a) {
        EXPECT_LE(totals[a], bytes[a]) << "activity " << a;
        sum += totals[a];
    }
    // The seconds after notRecordedAfter, turned into minutes. For example, 50400 gives 600, so
    // the recorded activities should sum to about 840. The tolerance of 1 allows for the rounding
    // down.
    const int notRecorded = static_cast<int>(86400 - *day.notRecordedAfter) / 60;
    EXPECT_NEAR(sum + notRecorded, 1440, 1);
}

// date -> totals, from the image's activity file of the application whose
// data blocks are of kind dataKind.
std::vector<std::pair<std::uint32_t, std::array<int, 5>>> CardTotalsFromBytes(const Bytes& image, std::uint8_t dataKind = 0)
{
    std::size_t ringLength = 0;
    std::vector<std::pair<std::uint32_t, std::array<int, 5>>> days;
    // Walks the image file by file. Each header has a 2-byte fid, a 1-byte kind and a 2-byte body
    // length, and the walk stops when fewer than 5 bytes remain.
    for (std::size_t at = 0; at + 5 <= image.size();) {
        const auto fid = Be(image, at, 2);
        const auto kind = image[at + 2];
        const auto length = Be(image, at + 3, 2);
        const std::size_t body = at + 5;
        if (fid == 0x0501 && kind == dataKind)
            ringLength = Be(image, body + 5, 2);
        if (fid == 0x0504 && kind == dataKind) {
            const std::size_t oldest = Be(image, body, 2);
            const std::size_t newest = Be(image, body + 2, 2);
            // The body starts with the oldest and newest record positions (2 bytes each), followed
            // by the ring. Positions wrap around its length, and so does a word split across the
            // end.
            const auto ring = [&](std::size_t p) { return image.at(body + 4 + p % ringLength); };
            const auto word = [&](std::size_t p) { return static_cast<std::uint16_t>(ring(p) << 8 | ring(p + 1)); };
            // Records are followed from the oldest by their own lengths until the newest is
            // reached. The cap of 1000 stops a ring whose newest record is never hit.
            for (std::size_t p = oldest, n = 0; n < 1000; ++n) {
                const std::size_t recordLength = word(p + 2);
                const std::uint32_t date = static_cast<std::uint32_t>(word(p + 4)) << 16 | word(p + 6);
                std::vector<std::uint16_t> words;
                // Activity words start 12 bytes into a record and run to its end. For example, a
                // length of 16 gives the words at 12 and 14.
                for (std::size_t i = 12; i + 1 < recordLength; i += 2)
                    words.push_back(word(p + i));
                days.emplace_back(date, Totals(words, true));
                if (p % ringLength == newest)
                    break;
                // The next record starts one record length further on, wrapped into the ring.
                p = (p + recordLength) % ringLength;
            }
        }
        at = body + length;
    }
    return days;
}

struct VuDay {
    std::uint32_t date;
    std::uint32_t odometer;
    // Totals for each slot. Bit 15 of each activity word picks the slot.
    std::array<std::array<int, 5>, 2> perSlot;
};

std::vector<VuDay> VuTotalsFromBytes(const Bytes& b)
{
    std::vector<VuDay> days;
    // Each block is a 2-byte 76 xx header, a body stepped over by fixed sizes and by counts read
    // just before each array, and 128 bytes skipped at the end.
    for (std::size_t p = 0; p + 2 <= b.size();) {
        const std::uint8_t trep = b[p + 1];
        p += 2;
        switch (trep) {
        case 1: {
            p += 388 + 17 + 15 + 4 + 8 + 1 + 58;
            p += 1 + 98 * b.at(p);
            p += 1 + 31 * b.at(p);
            break;
        }
        case 2: {
            // A day block starts with its date (4 bytes) and odometer (3 bytes). After those come
            // the 129-byte card records and then the activity changes, each with a 2-byte count.
            VuDay day{Be(b, p, 4), Be(b, p + 4, 3), {}};
            p += 7;
            p += 2 + 129 * Be(b, p, 2);
            const std::size_t changes = Be(b, p, 2);
            std::array<std::vector<std::uint16_t>, 2> words;
            for (std::size_t i = 0; i < changes; ++i) {
                const auto w = static_cast<std::uint16_t>(Be(b, p + 2 + 2 * i, 2));
                words[w >> 15].push_back(w);
            }
            p += 2 + 2 * changes;
            p += 1 + 28 * b.at(p);
            p += 2 + 5 * Be(b, p, 2);
            day.perSlot = {Totals(words[0], false), Totals(words[1], false)};
            days.push_back(day);
            break;
        }
        case 3: {
            p += 1 + 82 * b.at(p);
            p += 1 + 83 * b.at(p);
            p += 9;
            p += 1 + 31 * b.at(p);
            p += 1 + 98 * b.at(p);
            break;
        }
        case 4: p += 2 + 64 * Be(b, p, 2); break;
        case 5: p += 116 + 20; p += 1 + 167 * b.at(p); break;
        // An unknown kind has no known size, so the walk cannot go on and returns what it has so
        // far.
        default: ADD_FAILURE() << "unexpected block " << int(trep); return days;
        }
        p += 128;
    }
    return days;
}

// A smart download's days: its 76 32 blocks, their arrays stepped over by their headers.
std::vector<VuDay> SmartTotalsFromBytes(const Bytes& b)
{
    std::vector<VuDay> days;
    for (std::size_t p = 0; p + 2 <= b.size();) {
        const std::uint8_t trep = b[p + 1];
        p += 2;
        VuDay day{0, 0, {}};
        std::array<std::vector<std::uint16_t>, 2> words;
        // A block is a chain of record arrays. Each header gives a 1-byte type, a 2-byte record
        // size and a 2-byte count, and the next array starts after size × count bytes. The 0x08
        // array ends the block.
        for (;;) {
            const std::uint8_t type = b.at(p);
            const std::size_t size = Be(b, p + 1, 2);
            const std::size_t count = Be(b, p + 3, 2);
            const std::size_t records = p + 5;
            if (type == 0x06)
                day.date = Be(b, records, 4);
            if (type == 0x05)
                day.odometer = Be(b, records, 3);
            for (std::size_t i = 0; type == 0x01 && i < count; ++i) {
                const auto w = static_cast<std::uint16_t>(Be(b, records + 2 * i, 2));
                words[w >> 15].push_back(w);
            }
            p = records + size * count;
            if (type == 0x08)
                break;
        }
        // Every block's arrays are walked so that p moves on. Only 76 32 blocks give a day.
        if (trep == 0x32) {
            day.perSlot = {Totals(words[0], false), Totals(words[1], false)};
            days.push_back(day);
        }
    }
    return days;
}

TEST(ActivitySamples, CardTotalsMatchTheBytes)
{
    for (const char* name : {"card-es-2023.ddd", "card-es-2007.ddd"}) {
        SCOPED_TRACE(name);
        if (!HaveSample(name))
            GTEST_SKIP() << "sample " << name << " not found (set PELLKIT_SAMPLES)";
        const Bytes image = ReadFileBytes(SamplesDir() / name);
        TMemoryStream stream(image);
        T1BDriverCard card;
        card.LoadImage(stream);
        const auto days = views::CardActivityDays(card);
        const auto expected = CardTotalsFromBytes(image);
        // The view and the bytes must agree on the number of days, which the loop below then
        // compares one by one.
        ASSERT_EQ(days.size(), expected.size());
        EXPECT_GT(days.size(), 20u);
        int driving = 0;
        for (std::size_t i = 0; i < days.size(); ++i) {
            // The day in the bytes is rounded down to its midnight. For example, 3 × 86400 + 3600
            // becomes 259200.
            EXPECT_EQ(days[i].date, expected[i].first / 86400 * 86400) << "day " << i;
            SCOPED_TRACE("day " + std::to_string(i));
            ExpectDayTotals(days[i], expected[i].second, i + 1 == days.size());
            driving += days[i].totals.driving;
        }
        EXPECT_GT(driving, 0);
    }
}

TEST(ActivitySamples, SmartCardTotalsMatchTheBytesOfTheirGeneration2File)
{
    for (const char* name : {"card-pl-gen2-a.ddd", "card-pl-gen2-b.ddd"}) {
        SCOPED_TRACE(name);
        if (!HaveSample(name))
            GTEST_SKIP() << "sample " << name << " not found (set PELLKIT_SAMPLES)";
        const Bytes image = ReadFileBytes(SamplesDir() / name);
        TMemoryStream stream(image);
        TDriverCardImage card;
        card.Load(stream);
        const auto days = views::CardActivityDays(card);
        // Kind 2 selects the generation-2 files, so the ring walked is the generation-2 activity
        // file.
        const auto expected = CardTotalsFromBytes(image, 2);
        ASSERT_EQ(days.size(), expected.size());
        EXPECT_GT(days.size(), 28u);
        for (std::size_t i = 0; i < days.size(); ++i) {
            EXPECT_EQ(days[i].date, expected[i].first / 86400 * 86400) << "day " << i;
            SCOPED_TRACE("day " + std::to_string(i));
            ExpectDayTotals(days[i], expected[i].second, i + 1 == days.size());
        }
    }
}

// What generation 2 adds, in range; nothing personal is printed.
TEST(CardSamples, SmartCardViews)
{
    for (const char* name : {"card-pl-gen2-a.ddd", "card-pl-gen2-b.ddd"}) {
        SCOPED_TRACE(name);
        if (!HaveSample(name))
            GTEST_SKIP() << "sample " << name << " not found (set PELLKIT_SAMPLES)";
        const Bytes image = ReadFileBytes(SamplesDir() / name);
        TMemoryStream stream(image);
        TDriverCardImage card;
        card.Load(stream);
        const views::TCardView v = views::ViewCard(card);
        EXPECT_EQ(v.generation, views::TGeneration::Second);
        // Both applications of one card must give the same card number.
        EXPECT_TRUE(v.identity.cardNumber == views::ViewCard(card.Generation1()).identity.cardNumber);
        EXPECT_EQ(v.identity.issuingNationAlpha, "PL");
        ASSERT_FALSE(v.vehicles.empty());
        for (const auto& vehicle : v.vehicles)
            EXPECT_EQ(vehicle.vin.size(), 17u);
        std::size_t positions = 0;
        for (const auto& place : v.places)
            positions += place.gnss && place.gnss->latitude ? 1 : 0;
        EXPECT_GT(positions, 0u);
        EXPECT_FALSE(v.gnssAccumulatedDriving.empty());
        for (const auto& driving : v.gnssAccumulatedDriving) {
            EXPECT_LE(std::abs(driving.position.latitude.value_or(0)), 90.0);
            EXPECT_LE(std::abs(driving.position.longitude.value_or(0)), 180.0);
        }
        EXPECT_FALSE(v.vehicleUnitsUsed.empty());
        EXPECT_TRUE(v.borderCrossings.empty() && v.loadUnloadOperations.empty() && v.loadTypeEntries.empty());
        // Places must come in time order, equal times allowed.
        for (std::size_t i = 1; i < v.places.size(); ++i)
            EXPECT_LE(v.places[i - 1].time, v.places[i].time);
    }
}

TEST(ActivitySamples, VuTotalsMatchTheBytes)
{
    for (const char* name : {"vu-de-locks.ddd", "vu-de-activities.ddd"}) {
        SCOPED_TRACE(name);
        if (!HaveSample(name))
            GTEST_SKIP() << "sample " << name << " not found (set PELLKIT_SAMPLES)";
        const Bytes bytes = ReadFileBytes(SamplesDir() / name);
        TMemoryStream stream(bytes);
        TVuDownload vu;
        vu.LoadFromStream(stream);
        const auto days = views::VuActivityDays(vu);
        const auto expected = VuTotalsFromBytes(bytes);
        // Both readers must find 30 days before they are compared one by one.
        ASSERT_EQ(days.size(), 30u);
        ASSERT_EQ(expected.size(), 30u);
        for (std::size_t i = 0; i < days.size(); ++i) {
            EXPECT_EQ(days[i].date, expected[i].date / 86400 * 86400);
            EXPECT_EQ(Of(days[i].perSlot[0].totals), expected[i].perSlot[0]) << "day " << i;
            EXPECT_EQ(Of(days[i].perSlot[1].totals), expected[i].perSlot[1]) << "day " << i;
            // A day's distance is the difference between two consecutive odometer readings. It is
            // checked only when the odometer did not go backwards.
            if (i > 0 && expected[i].odometer >= expected[i - 1].odometer) {
                EXPECT_EQ(days[i].distanceKm, expected[i].odometer - expected[i - 1].odometer);
            }
        }
    }
}

TEST(ActivitySamples, SmartVuTotalsMatchTheBytes)
{
    PELLKIT_REQUIRE_SAMPLE(bytes, "vu-pl-gen2v2.ddd");
    TMemoryStream stream(bytes);
    TVuDownload vu;
    vu.LoadFromStream(stream);
    const auto days = views::VuActivityDays(vu);
    const auto expected = SmartTotalsFromBytes(bytes);
    ASSERT_EQ(days.size(), 44u);
    ASSERT_EQ(expected.size(), 44u);
    int driving = 0;
    for (std::size_t i = 0; i < days.size(); ++i) {
        EXPECT_EQ(days[i].date, expected[i].date / 86400 * 86400) << "day " << i;
        EXPECT_EQ(days[i].odometerMidnightKm, expected[i].odometer) << "day " << i;
        // The day of the download ends at the VU's current date-time; the bytes run to 24:00.
        for (std::size_t slot = 0; slot < 2; ++slot) {
            SCOPED_TRACE("day " + std::to_string(i) + " slot " + std::to_string(slot));
            const auto totals = Of(days[i].perSlot[slot].totals);
            // Only a day with notRecordedAfter, the day of the download, is bounded from above
            // instead of matched.
            if (!days[i].notRecordedAfter) {
                EXPECT_EQ(totals, expected[i].perSlot[slot]);
                continue;
            }
            for (std::size_t a = 0; a < totals.size(); ++a)
                EXPECT_LE(totals[a], expected[i].perSlot[slot][a]);
        }
        if (i > 0 && expected[i].odometer >= expected[i - 1].odometer) {
            EXPECT_EQ(days[i].distanceKm, expected[i].odometer - expected[i - 1].odometer);
        }
        driving += days[i].perSlot[0].totals.driving + days[i].perSlot[1].totals.driving;
    }
    EXPECT_GT(driving, 0);

    // What generation 2 adds reaches the view: every place has its position.
    const views::TVuView view = views::ViewVu(vu);
    EXPECT_EQ(view.generation, views::TGeneration::SecondV2);
    EXPECT_FALSE(view.places.empty());
    for (const auto& place : view.places) {
        ASSERT_TRUE(place.place.gnss.has_value());
        EXPECT_TRUE(place.place.gnss->latitude.has_value());
        EXPECT_EQ(place.place.gnss->authenticationStatus.has_value(), true);
    }
    ASSERT_TRUE(view.technical.has_value());
    ASSERT_FALSE(view.technical->calibrations.empty());
    // No external GNSS facility is fitted to this vehicle; its motion sensor is.
    EXPECT_FALSE(view.technical->calibrations[0].gnssSerialNumber.has_value());
    EXPECT_TRUE(view.technical->calibrations[0].sensorSerialNumber.has_value());
    EXPECT_FALSE(view.technical->sensorsPaired.empty());
    EXPECT_TRUE(view.notes.empty());
}

} // namespace
