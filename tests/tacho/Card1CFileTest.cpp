// The smart tachograph application of a card image and the image through
// both applications: every file, their spans, the identity that names the
// archive, and the variants real cards show (one application only, a file
// the reader does not know, lists of another length than announced).
#include "SmartCardBuilder.h"
#include "RecordChecks.h"
#include "uDriverCardImage.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using namespace pellkit::test;

// Wraps a memory stream over the image and runs the full Load, or only LoadIdentification when
// identificationOnly is set. The check that the stream position equals the image size means every
// case must consume the whole image, including damaged, cut or unknown parts.
std::unique_ptr<TDriverCardImage> Load(const Bytes& image, bool identificationOnly = false)
{
    auto card = std::make_unique<TDriverCardImage>();
    TMemoryStream stream(image);
    if (identificationOnly)
        card->LoadIdentification(stream);
    else
        card->Load(stream);
    EXPECT_EQ(stream.Position(), image.size());
    return card;
}

// Each note is described on its own line. An empty result therefore means the application raised
// no note, which is what the tests compare against "".
std::string NotesOf(const T1CDriverCard& card)
{
    std::string text;
    for (const TCardNote& note : card.Notes())
        text += DescribeNote(note) + "\n";
    return text;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Searches Files() in order and returns the first file with the given fid, or nullptr. With a
// duplicate fid, the earlier file is the one found.
const card1c::TEFFile* FileOf(const T1CDriverCard& card, std::uint16_t fid)
{
    for (const card1c::TEFFile* file : card.Files())
        if (file->Fid() == fid)
            return file;
    return nullptr;
}

TEST(Card1CFile, EveryFileOfBothVersions)
{
    // Both card structure versions are built and read in full, so Version2 and the version-2-only
    // lists are checked on each side.
    for (const int version : {1, 2}) {
        SCOPED_TRACE(version);
        SmartCard made;
        made.version = version;
        const SmartCardFiles files = MakeSmartCardFiles(made);
        const Bytes image = AssembleSmartCardImage(made, files);
        const auto card = Load(image);
        const T1CDriverCard& g2 = card->Generation2();

        EXPECT_TRUE(card->HasGeneration1());
        EXPECT_TRUE(card->HasGeneration2());
        EXPECT_FALSE(card->Generation1Stop().has_value());
        EXPECT_EQ(g2.Version2(), version == 2);
        EXPECT_EQ(NotesOf(g2), "");
        // Every built file must appear once among the read files; nothing extra is listed and
        // nothing is dropped.
        ASSERT_EQ(g2.Files().size(), files.files.size());
        for (const auto& [fid, body] : files.files) {
            SCOPED_TRACE(fid);
            const card1c::TEFFile* file = FileOf(g2, fid);
            ASSERT_NE(file, nullptr);
            EXPECT_TRUE(file->Decoded());
            const auto read = g2.DataBody(*file);
            EXPECT_EQ(Bytes(read.begin(), read.end()), body);
            // Files 0x0002, 0x0005 and any file whose high byte is C1h are built without a
            // signature. Every other file must carry a 64-byte signature filled from the low byte
            // of its fid. For example, 0x0506 gives Pattern(64, 0x06).
            const bool signedFile = fid != 0x0002 && fid != 0x0005 && (fid & 0xFF00) != 0xC100;
            ASSERT_EQ(file->HasSignature(), signedFile);
            if (signedFile) {
                const auto signature = g2.SignatureBody(*file);
                EXPECT_EQ(Bytes(signature.begin(), signature.end()), Pattern(64, static_cast<std::uint8_t>(fid)));
                // The signature block must start right where the data body ends (body offset plus
                // body size), with no gap between them.
                EXPECT_EQ(file->SignatureBlock()->headerOffset, file->DataBlock()->bodyOffset + body.size());
            }
        }

        // Every list holds what the application identification announces.
        const SmartCardCounts& c = made.counts;
        // There are eleven event groups, and the last one (index 10) holds exactly
        // noOfEventsPerType records. There are two fault groups.
        EXPECT_EQ(g2.EventsData()->GroupCount(), 11u);
        EXPECT_EQ(g2.EventsData()->Group(10).records.size(), std::size_t{c.noOfEventsPerType});
        EXPECT_EQ(g2.FaultsData()->GroupCount(), 2u);
        EXPECT_EQ(g2.VehiclesUsed()->Count(), std::size_t{c.noOfCardVehicleRecords});
        // The newest-record pointer is the last slot, count - 1, so the built vehicle list is
        // full.
        EXPECT_EQ(g2.VehiclesUsed()->PointerNewestRecord(), c.noOfCardVehicleRecords - 1);
        EXPECT_EQ(g2.Places()->Count(), std::size_t{c.noOfCardPlaceRecords});
        EXPECT_EQ(g2.SpecificConditions()->Count(), std::size_t{c.noOfSpecificConditionRecords});
        EXPECT_EQ(g2.VehicleUnitsUsed()->Count(), std::size_t{c.noOfCardVehicleUnitRecords});
        EXPECT_EQ(g2.GnssPlaces()->Count(), std::size_t{c.noOfGNSSADRecords});
        // The built activity ring holds two daily records.
        EXPECT_EQ(g2.DriverActivityData()->Data().DailyRecordCount(), 2u);
        if (version == 2) {
            EXPECT_EQ(g2.PlacesAuthentication()->Count(), std::size_t{c.noOfCardPlaceRecords});
            EXPECT_EQ(g2.GnssPlacesAuthentication()->Count(), std::size_t{c.noOfGNSSADRecords});
            EXPECT_EQ(g2.BorderCrossings()->Count(), std::size_t{c.noOfBorderCrossingRecords});
            EXPECT_EQ(g2.LoadUnloadOperations()->Count(), std::size_t{c.noOfLoadUnloadRecords});
            EXPECT_EQ(g2.LoadTypeEntries()->Count(), std::size_t{c.noOfLoadTypeEntryRecords});
        } else {
            // A version-1 structure has no border-crossing file, so its accessor stays null.
            EXPECT_EQ(g2.BorderCrossings(), nullptr);
        }
        // The second vehicle record starts one day (86400 s) plus 360 minutes (21600 s) after
        // firstDay.
        EXPECT_EQ(g2.VehiclesUsed()->operator[](1).vehicleFirstUse, made.firstDay + 86400 + 360 * 60);
        EXPECT_EQ(g2.CardNumberText(), "G2000000000001");
        EXPECT_EQ(g2.SurnameText(), "SMART");
        EXPECT_EQ(g2.LastDownloadTime(), made.lastDownload);
    }
}

TEST(Card1CFile, TheIdentityThatNamesTheArchive)
{
    // Each case picks whether a generation-1 application precedes generation 2, and whether only
    // the identification is read. It also gives the card number the whole card must report.
    struct {
        const char* name;
        bool generation1;
        bool quick;
        const char* number;
    } const cases[] = {
        {"both applications: the generation-1 one, as before", true, false, "F0000000000001"},
        {"both applications, quick walk", true, true, "F0000000000001"},
        {"the generation-2 application alone", false, false, "G2000000000001"},
        {"the generation-2 application alone, quick walk", false, true, "G2000000000001"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmartCard made;
        made.generation1 = c.generation1;
        // The generation-2 download time is set 60 s after the generation-1 one. The two times
        // then differ, and the check below shows which application supplied the identity.
        made.lastDownload = 1705307400 + 60;
        const auto card = Load(MakeSmartCardImage(made), c.quick);
        EXPECT_EQ(card->HasGeneration1(), c.generation1);
        EXPECT_TRUE(card->HasIdentification());
        EXPECT_EQ(card->CardNumberText(), c.number);
        // The download time comes with the identity: the generation-1 card's is 1705307400.
        EXPECT_EQ(card->LastDownloadTime(), c.generation1 ? 1705307400u : made.lastDownload);
        // The quick walk reads only the identification, so list files such as EF_Vehicles_Used
        // stay null.
        if (c.quick) {
            EXPECT_EQ(card->Generation2().VehiclesUsed(), nullptr);
        }
    }
}

TEST(Card1CFile, ADamagedGeneration2IdentificationLeavesTheGeneration1One)
{
    SmartCard made;
    made.generation1 = false;
    SmartCardFiles files = MakeSmartCardFiles(made);
    // EF_Identification (0x0520) is cut to 100 bytes while its records need 143. The generation-2
    // identity therefore fails to load.
    files.Find(0x0520)->resize(100);
    // A generation-1 application with its own card number comes first in the image, and the
    // damaged generation-2 application is appended after it.
    Bytes image = MakeCardImage().AddIdentification(0x0F, "E0000000000042", "GEN", "ONE").Image();
    Append(image, AssembleSmartCardImage(made, files));
    const auto card = Load(image);
    EXPECT_FALSE(card->Generation2().HasIdentification());
    EXPECT_TRUE(Contains(NotesOf(card->Generation2()),
                         "EF_Identification: CardIdentification and DriverCardHolderIdentification: 143 bytes needed, 100 left"));
    EXPECT_EQ(card->CardNumberText(), "E0000000000042");
}

TEST(Card1CFile, TheGeneration1WalkStopsAndTheGeneration2ApplicationIsReadAllTheSame)
{
    SmartCard made;
    made.generation1 = false;
    // A generation-1 ring whose newest pointer lies outside it.
    Bytes image = MakeCardImage()
                      .AddApplicationIdentification({.activityStructureLength = 40})
                      .AddDriverActivity(0, 40, Bytes(40, 0))
                      .Image();
    // Start of the generation-2 bytes in the combined image, used below to check that generation-2
    // offsets count from the image start.
    const std::size_t g2Start = image.size();
    Append(image, AssembleSmartCardImage(made, MakeSmartCardFiles(made)));
    const auto card = Load(image);
    ASSERT_TRUE(card->Generation1Stop().has_value());
    EXPECT_TRUE(Contains(card->Generation1Stop()->text, "outside a ring of 40 bytes"));
    // The stop offset is an absolute position inside the generation-1 part, before g2Start.
    EXPECT_EQ(card->Generation1Stop()->offset, 15u + 5u);
    // Generation-2 offsets are absolute in the whole image, so the preceding generation-1 bytes
    // shift them by g2Start.
    EXPECT_EQ(card->Generation2().Slot(T1CDriverCard::kICC)->DataBlock()->headerOffset, g2Start + 30 + 13);
    EXPECT_EQ(card->CardNumberText(), "G2000000000001");
}

// Real cards break the layout in these ways; each keeps the rest of the card.
TEST(Card1CFile, VariantsAreReadWithANote)
{
    using Edit = void (*)(SmartCardFiles&);
    // Each case edits the built files, then gives the note expected and the PlaceRecord and
    // CardVehicleRecord counts read. For example, EF_Places resized to 2 + 2 * 21 = 44 bytes holds
    // the 2-byte pointer and two 21-byte records. Adding 5 more bytes still leaves two records,
    // with 5 bytes unread.
    struct {
        const char* name;
        Edit edit;
        const char* note;        // "" for none
        std::size_t places;      // records of EF_Places
        std::size_t vehicles;    // of EF_Vehicles_Used
    } const cases[] = {
        {"a file the reader does not know", [](SmartCardFiles& f) { f.files.emplace_back(0x0531, Pattern(7)); },
         "EF 0531h: a file the reader does not know, kept as it is", 3, 3},
        {"fewer places than announced",
         [](SmartCardFiles& f) { f.Find(0x0506)->resize(2 + 2 * 21); }, "EF_Places: 2 PlaceRecords of the 3 the application identification announces", 2, 3},
        {"a vehicle more than announced",
         [](SmartCardFiles& f) { Append(*f.Find(0x0505), Bytes(48, 0x31)); },
         "EF_Vehicles_Used: 48 bytes after the CardVehicleRecords kept unread", 3, 3},
        {"a place cut inside a record",
         [](SmartCardFiles& f) { f.Find(0x0506)->resize(2 + 2 * 21 + 5); },
         "EF_Places: 5 bytes after the PlaceRecords kept unread", 2, 3},
        {"no application identification",
         [](SmartCardFiles& f) {
             // Without the application identification no counts are announced. One extra zeroed
             // 48-byte vehicle record is added, so the count taken from the body length is 4
             // instead of 3.
             f.Remove(0x0501);
             Append(*f.Find(0x0505), Bytes(48, 0));
         },
         "EF_Vehicles_Used: no application identification: 4 CardVehicleRecords as the body holds them", 3, 4},
        {"the application identification after the lists",
         [](SmartCardFiles& f) {
             // The identification moves to the end of the file list. No note is expected and the
             // lists still hold 3 records each, so the counts apply even when that file comes
             // after the lists.
             const Bytes counts = *f.Find(0x0501);
             f.Remove(0x0501);
             f.files.emplace_back(0x0501, counts);
         },
         "", 3, 3},
        {"a second data block of a file",
         [](SmartCardFiles& f) { f.files.emplace_back(0x0506, Bytes(2, 0)); }, "EF_Places: another data block, not read", 3, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SmartCard made;
        SmartCardFiles files = MakeSmartCardFiles(made);
        c.edit(files);
        const auto card = Load(AssembleSmartCardImage(made, files));
        const T1CDriverCard& g2 = card->Generation2();
        const std::string notes = NotesOf(g2);
        // An empty expected note means the application must have no notes at all, not just lack a
        // particular one.
        if (*c.note == '\0') {
            EXPECT_EQ(notes, "");
        } else {
            EXPECT_TRUE(Contains(notes, c.note)) << notes;
        }
        ASSERT_NE(g2.Places(), nullptr);
        EXPECT_EQ(g2.Places()->Count(), c.places);
        EXPECT_EQ(g2.VehiclesUsed()->Count(), c.vehicles);
        EXPECT_TRUE(g2.HasIdentification());
        EXPECT_EQ(g2.DriverActivityData()->Data().DailyRecordCount(), 2u);
        // The default image holds both applications, and the identity comes from the generation-1
        // one.
        EXPECT_EQ(card->CardNumberText(), "F0000000000001");
    }
}

TEST(Card1CFile, AnUnknownFileIsKeptAndListed)
{
    SmartCard made;
    SmartCardFiles files = MakeSmartCardFiles(made);
    // The unknown file is inserted fourth among the files, yet it must be listed last and the walk
    // must continue past it.
    files.files.emplace(files.files.begin() + 3, 0x0531, Pattern(7, 0x70));
    const auto card = Load(AssembleSmartCardImage(made, files));
    const T1CDriverCard& g2 = card->Generation2();
    ASSERT_EQ(g2.UnknownFiles().size(), 1u);
    const card1c::TEFRaw& unknown = *g2.UnknownFiles()[0];
    EXPECT_EQ(unknown.Bytes(), Pattern(7, 0x70));
    EXPECT_TRUE(unknown.HasSignature());
    EXPECT_EQ(std::string(unknown.Name()), "EF 0531h");
    EXPECT_EQ(g2.Files().back(), &unknown);
    EXPECT_EQ(recordchecks::Captions(g2).back(), "EF 0531h >");
    // Pattern(7, 0x70) counts up from 70h, so the data caption shows bytes 70 to 76.
    EXPECT_EQ(recordchecks::Captions(unknown).front(), "data : 70 71 72 73 74 75 76 ");
    EXPECT_NE(g2.GnssPlaces(), nullptr); // the walk went on
}

TEST(Card1CFile, AnImageCutShortKeepsWhatItHolds)
{
    const Bytes whole = MakeSmartCardImage();
    // Inside the last file, EF_GNSS_Places: its pointer and one and a half records.
    const Bytes image(whole.begin(), whole.end() - 64 - 5 - 18 - 9);
    const auto card = Load(image);
    const T1CDriverCard& g2 = card->Generation2();
    ASSERT_NE(g2.GnssPlaces(), nullptr);
    // The half record is not counted; only the one whole record is.
    EXPECT_EQ(g2.GnssPlaces()->Count(), 1u);
    EXPECT_FALSE(g2.GnssPlaces()->HasSignature());
    const std::string notes = NotesOf(g2);
    EXPECT_TRUE(Contains(notes, "EF_GNSS_Places: cut short: 56 bytes announced, 29 bytes there at offset " +
                                    std::to_string(image.size())))
        << notes;
    EXPECT_TRUE(Contains(notes, "EF_GNSS_Places: 1 GNSSAccumulatedDrivingRecord of the 3")) << notes;
    // Files before the cut keep all their records.
    EXPECT_EQ(g2.VehicleUnitsUsed()->Count(), 3u);
    // Note offsets stay within the cut image, never past its end.
    for (const TCardNote& note : g2.Notes())
        EXPECT_LE(note.offset, image.size());
}

TEST(Card1CFile, ABrokenActivityRingIsNotedAndTheDaysBeforeStay)
{
    SmartCard made;
    // Shrinks the activity ring to 60 bytes so that a bad record at offset 36 sits inside it.
    made.counts.activityStructureLength = 60;
    SmartCardFiles files = MakeSmartCardFiles(made);
    // Oldest at 0, newest at 36: the third record, at 36, claims 7 bytes.
    Bytes& activity = *files.Find(0x0504);
    // Bytes 2 and 3 hold the newest-record pointer, big-endian, here 0 * 256 + 36 = 36.
    activity[2] = 0;
    activity[3] = 36;
    const Bytes bad = DailyRecord(18, 7);
    // The ring data starts after the 4 pointer bytes, so the bad record is written at 4 + 36.
    std::copy(bad.begin(), bad.end(), activity.begin() + 4 + 36);
    const auto card = Load(AssembleSmartCardImage(made, files));
    const T1CDriverCard& g2 = card->Generation2();
    // The two daily records before the bad one are kept even though the file as a whole is not
    // decoded.
    EXPECT_EQ(g2.DriverActivityData()->Data().DailyRecordCount(), 2u);
    EXPECT_FALSE(g2.DriverActivityData()->Decoded());
    EXPECT_TRUE(Contains(NotesOf(g2), "EF_Driver_Activity_Data: range error: activityRecordLength 7")) << NotesOf(g2);
}

TEST(Card1CFile, TheDisplayTree)
{
    SmartCard made;
    made.version = 2;
    const auto card = Load(MakeSmartCardImage(made));
    // The card tree has one caption per application present, each ending in " >" to mark a child
    // node.
    EXPECT_EQ(recordchecks::Captions(*card), (std::vector<std::string>{"DF Tachograph >", "DF Tachograph_G2 >"}));
    const T1CDriverCard& g2 = card->Generation2();
    const auto files = recordchecks::Captions(g2);
    EXPECT_EQ(files.size(), 27u);
    // The file captions are indexed by the T1CDriverCard slot constants, so kLoadTypeEntries
    // selects its own file.
    EXPECT_EQ(files.at(T1CDriverCard::kLoadTypeEntries), "EF_Load_Type_Entries >");
    // The pointer caption is four hex digits, followed by one caption per record and then the
    // signature.
    EXPECT_EQ(recordchecks::Captions(*g2.Places()),
              (std::vector<std::string>{"pointerNewestRecord : 0002", "PlaceRecord >", "PlaceRecord >", "PlaceRecord >",
                                        "Signature : 64 bytes"}));
    // Eleven event groups plus one more caption.
    EXPECT_EQ(recordchecks::Captions(*g2.EventsData()).size(), 11u + 1u);

    // Without the generation-1 application, only the generation-2 directory appears in the tree.
    made.generation1 = false;
    EXPECT_EQ(recordchecks::Captions(*Load(MakeSmartCardImage(made))),
              (std::vector<std::string>{"DF Tachograph_G2 >"}));
}

} // namespace
