// pellkit-cli inspect and verify, run as a user runs them, on images built
// here and on the real samples. Output of the real samples is never printed:
// it holds personal fields.

#include "CardImageBuilder.h"
#include "CertTestKit.h"
#include "CliHome.h"
#include "CliStatus.h"
#include "Samples.h"
#include "SmartCardBuilder.h"
#include "SmartVuBuilder.h"
#include "VuBlockBuilder.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace cli = pellkit::test::cli;
using pellkit::test::Bytes;
using pellkit::test::MakeCardImage;

namespace {

using CliRun = pellkit::test::TCliRun;

CliRun Cli(const QStringList& args)
{
    // Settings and spool of its own: every command reports spool leftovers.
    static const pellkit::test::TCliHome home;
    return home.Run(args);
}

// Fixture for the tests: each test gets a fresh temporary directory for the files it hands to the
// tool. It also holds the three keys of a generation-1 chain: root signs the member state
// certificate, that key signs the equipment certificate, and the equipment key signs the data.
class InspectVerify : public testing::Test {
protected:
    // Writes the bytes under name in the test's temporary directory and returns the full path. A
    // later call with the same name overwrites the file, so loops over cases can reuse one name. A
    // failed open is recorded with EXPECT, not ASSERT, so the test runs on and the tool then
    // reports the file itself.
    QString Write(const QString& name, const Bytes& bytes)
    {
        const QString path = dir_.filePath(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
        return path;
    }

    // A directory whose TK_PK.bin holds our root under the test root's reference.
    QString KeyDir()
    {
        // The key file is the root's reference as RefFromHex gives it, then the root's modulus,
        // then its exponent, written back to back. The tool opens the member state certificate
        // with this key.
        Bytes file;
        const certkit::Ref ref = certkit::RefFromHex(kTestRootReference);
        file.insert(file.end(), ref.begin(), ref.end());
        file.insert(file.end(), Root().n.begin(), Root().n.end());
        file.insert(file.end(), Root().e.begin(), Root().e.end());
        // QFile does not create missing directories, so keys/ is made first. mkpath also succeeds
        // when the directory already exists, so a second call simply rewrites TK_PK.bin.
        QDir(dir_.path()).mkpath(QStringLiteral("keys"));
        Write(QStringLiteral("keys/TK_PK.bin"), file);
        return dir_.filePath(QStringLiteral("keys"));
    }
    // A key directory with no key file, so the root key cannot be found and nothing chained to it
    // can be opened. Every call returns the same path.
    QString EmptyDir()
    {
        QDir(dir_.path()).mkpath(QStringLiteral("nokeys"));
        return dir_.filePath(QStringLiteral("nokeys"));
    }

    // Root(), Ms() and Equipment() are the three levels of the chain, each looked up by name in
    // certkit.
    static const certkit::TestKey& Root() { return certkit::Key("root"); }
    static const certkit::TestKey& Ms() { return certkit::Key("ms", 0x40000081); }
    static const certkit::TestKey& Equipment() { return certkit::Key("equipment"); }
    // Reference the member state certificate is issued under. The equipment certificate names it
    // as its authority by default, and verify prints it as the signer of the card and VU
    // certificates.
    static inline const std::string kMsRef = "0F4520200A000301";

    // Root signs Ms's key under the root reference. This is the member state certificate that the
    // tool opens with the key from KeyDir.
    static certkit::Raw MsCert()
    {
        return certkit::Issue(Root(), certkit::RefFromHex(kTestRootReference), certkit::RefFromHex(kMsRef), Ms());
    }
    // Ms signs Equipment's key. car is the authority reference written into the certificate; any
    // value other than kMsRef names an authority the tool cannot find, as in the unknown-authority
    // case of VerifyOverview.
    static certkit::Raw EquipmentCert(const std::string& car = kMsRef)
    {
        return certkit::Issue(Ms(), certkit::RefFromHex(car), certkit::RefFromHex("0000000100000007"), Equipment());
    }
    // Copies any byte container, such as certkit's Raw and Block values, into Bytes so it can be a
    // file body or part of an image.
    static Bytes ToBytes(const auto& array) { return Bytes(array.begin(), array.end()); }

    // Removed with the fixture, so each test starts with no files; the key directories are made
    // under it too.
    QTemporaryDir dir_;
};

// A card whose files are signed with the card key, except as told.
struct CardOptions {
    // When false, EF_Card_Download is left without its signature file, and verify reports that
    // part as not checkable.
    bool signDownload = true;
    // Passed as certkit::Sign's third argument for EF_Identification's signature. -1 gives a sound
    // signature; the failure case passes 5 and gets an invalid one.
    int spoilIdentificationPad = -1;
    // Appends an unsigned file C209h, a fid outside the EU card layout, after every other file.
    bool foreignFile = false;
    // 0 leaves the image whole: Card() cuts only when this is nonzero.
    std::size_t cutAt = 0; // image cut to this many bytes
    // Appended even when the image is not cut.
    Bytes tail = {};       // then these bytes after the last file
};

} // namespace

// Adds a builder for a generation-1 driver card image on top of the shared keys and certificates.
class InspectVerifyCard : public InspectVerify {
protected:
    // Files go in download order: EF_ICC, application identification, both certificates,
    // identification, card download, then seven record files. Each data file (kind 0) is followed
    // by its signature (kind 1), made with the equipment key. Each file takes a 5-byte header
    // (fid, kind, two-byte length) before its body, which fixes the offsets the tests expect:
    // EF_ICC's 5 + 25 bytes put application identification at offset 30.
    Bytes Card(const CardOptions& o = {})
    {
        const Bytes app = pellkit::test::CardImageBuilder::ApplicationIdentificationBody({});
        // The surname holds the single byte D1, which inspect is expected to give back as U+00D1,
        // one character for one byte.
        const Bytes ident = pellkit::test::CardImageBuilder::IdentificationBody(0x0F, "E0000012345678", "MU\xD1OZ", "ANA");
        // Four bytes, big-endian. inspect shows them as last download 2020-07-04 04:05:20 and, in
        // the tree, as data 5F000000.
        const Bytes download = pellkit::test::BE32(0x5F000000);
        auto image = MakeCardImage();
        image.AddFile(0x0002, 0, Bytes(25, 0x11))
            .AddFile(0x0501, 0, app)
            .AddFile(0x0501, 1, ToBytes(certkit::Sign(Equipment(), app)))
            .AddFile(0xC100, 0, ToBytes(EquipmentCert()))
            .AddFile(0xC108, 0, ToBytes(MsCert()))
            .AddFile(0x0520, 0, ident)
            .AddFile(0x0520, 1, ToBytes(certkit::Sign(Equipment(), ident, o.spoilIdentificationPad)))
            .AddFile(0x050E, 0, download);
        if (o.signDownload)
            image.AddFile(0x050E, 1, ToBytes(certkit::Sign(Equipment(), download)));
        // The rest of what every driver card download holds, without records.
        using pellkit::test::BE16;
        // Each entry adds a data file and its signature, that is 5 + 5 + 128 bytes plus a body of
        // 0, 0, 4, 2, 1, 46 or 280 bytes. For example, EF_Driver_Activity_Data's 4-byte body takes
        // 142 bytes and moves the next file from 1275 to 1417.
        for (const auto& [fid, body] :
             {std::pair<std::uint16_t, Bytes>{0x0502, {}}, {0x0503, {}}, {0x0504, pellkit::test::Concat({BE16(0), BE16(0)})},
              {0x0505, BE16(0)}, {0x0506, Bytes{0}}, {0x0508, Bytes(46, 0)}, {0x0522, Bytes(280, 0)}})
            image.AddFile(fid, 0, body).AddFile(fid, 1, ToBytes(certkit::Sign(Equipment(), body)));
        // Added last and unsigned, so every earlier file keeps its offset and the image fails on
        // its layout alone.
        if (o.foreignFile)
            image.AddFile(0xC209, 0, Bytes(20, 0x00));
        Bytes bytes = image.Image();
        // Cut first, then the tail goes after whatever is left. With default options the image is
        // returned as built, 2298 bytes long.
        if (o.cutAt)
            bytes.resize(o.cutAt);
        bytes.insert(bytes.end(), o.tail.begin(), o.tail.end());
        return bytes;
    }
};

// With the root key present, the tool checks the member state certificate against the root, then
// the card certificate against it, then each of the ten signed files against the card certificate.
// Files are listed in image order, each at the offset of its data file's header.
TEST_F(InspectVerifyCard, VerifyCardChainAndEverySignature)
{
    const CliRun run = Cli({"verify", Write("card.bin", Card()), "--keys", KeyDir()});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString() << run.err.toStdString();
    EXPECT_EQ(run.Lines(), (QStringList{
                               "member state certificate: valid, chains to root FD45432000544B01",
                               "card certificate: valid, signed by 0F4520200A000301, chains to root FD45432000544B01",
                               "signature of EF_Application_Identification (0501h) at offset 30: valid",
                               "signature of EF_Identification (0520h) at offset 576: valid",
                               "signature of EF_Card_Download (050Eh) at offset 857: valid",
                               "signature of EF_Events_Data (0502h) at offset 999: valid",
                               "signature of EF_Faults_Data (0503h) at offset 1137: valid",
                               "signature of EF_Driver_Activity_Data (0504h) at offset 1275: valid",
                               "signature of EF_Vehicles_Used (0505h) at offset 1417: valid",
                               "signature of EF_Places (0506h) at offset 1557: valid",
                               "signature of EF_Control_Activity_Data (0508h) at offset 1696: valid",
                               "signature of EF_Specific_Conditions (0522h) at offset 1880: valid",
                               "verdict: every certificate and signature is valid",
                           }));
}

// Each row names its setup and says whether KeyDir or the empty key directory is passed. It also
// gives a line the output must contain and how the last line must start. Rows with the same setup
// check different lines of the same output.
TEST_F(InspectVerifyCard, VerifyCardFailures)
{
    const struct {
        const char* what;
        CardOptions options;
        bool withKeys;
        QString line;
        // Default start of the verdict for a bad signature. Rows where something could not be
        // checked at all override it with verdict: not verified.
        QString verdict = "verdict: invalid (";
    } cases[] = {
        {"padding byte wrong", {.spoilIdentificationPad = 5}, true,
         "signature of EF_Identification (0520h) at offset 576: invalid"},
        {"signature missing", {.signDownload = false}, true,
         "signature of EF_Card_Download (050Eh) at offset 857: not checkable (no signature block)",
         "verdict: not verified ("},
        {"no key file", {}, false, "member state certificate: invalid (does not open with the key of FD45432000544B01)"},
        {"no key file", {}, false, "card certificate: not opened (authority 0F4520200A000301 is not known)"},
        {"no key file", {}, false,
         "signature of EF_Identification (0520h) at offset 576: not checkable (no valid card certificate)"},
        {"foreign file", {.foreignFile = true}, true,
         "card image: not in the EU card layout (unknown file C209h): cannot be verified", "verdict: not verified ("},
        {"cut inside the member state certificate", {.cutAt = 450}, true,
         "member state certificate: malformed (194 bytes announced, 0 present; a certificate is 194)",
         "verdict: not verified ("},
        {"cut between two files", {.cutAt = 857}, true,
         "card image: incomplete (no EF_Events_Data, EF_Faults_Data, EF_Driver_Activity_Data, EF_Vehicles_Used, "
         "EF_Places, EF_Control_Activity_Data, EF_Specific_Conditions)",
         "verdict: not verified ("},
        {"bytes after the last file", {.tail = {1, 2, 3}}, true,
         "card image: data no signature covers (3 bytes after the last file, at offset 2298)", "verdict: not verified ("},
    };
    // Worked offsets for the cut rows. EF_Card_Certificate takes 199 bytes from 178, so the member
    // state certificate's body starts at 382 and a cut at 450 falls inside it. A cut at 857 is
    // exactly where EF_Card_Download's header begins, so every earlier file is whole. The three
    // tail bytes sit at 2298, the end of the built image.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // card.bin is rewritten for every row, so each run reads only that row's image.
        const CliRun run = Cli({"verify", Write("card.bin", Card(c.options)), "--keys", c.withKeys ? KeyDir() : EmptyDir()});
        // Every failing row ends with the data exit status, whether the verdict is invalid or not
        // verified.
        EXPECT_EQ(run.exitCode, cli::kData);
        EXPECT_TRUE(run.Lines().contains(c.line)) << run.out.toStdString();
        EXPECT_TRUE(run.Lines().last().startsWith(c.verdict)) << run.out.toStdString();
    }
}

TEST_F(InspectVerifyCard, InspectCardIdentityAndTree)
{
    const Bytes card = Card();
    // With the 76 06 prefix in front, the card must read the same as bare. FilesThatAreNoImage
    // shows the prefix alone, with no card behind it, is rejected.
    Bytes viaVu = {0x76, 0x06};
    viaVu.insert(viaVu.end(), card.begin(), card.end());
    for (const Bytes& bytes : {card, viaVu}) {
        // Named without an extension, so the tool must tell the kind from the bytes.
        const CliRun run = Cli({"inspect", "--identity", Write("no-extension", bytes)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        // Nation 0F prints as E, and the surname byte D1 comes back as U+00D1.
        EXPECT_EQ(run.Lines(), (QStringList{"nation: 0F (E)", "card number: E0000012345678",
                                            QString::fromUtf8("surname: MU\u00D1OZ"), "first names: ANA",
                                            "last download: 2020-07-04 04:05:20", "generation: 1 (DF Tachograph)"}));
    }

    // A card that holds only identification still gives identity lines, with none in place of a
    // last download.
    const CliRun noDownload = Cli({"inspect", "--identity",
                                Write("c", MakeCardImage().AddIdentification(0x0D, "D1", "A", "B").Image())});
    // Index 1 is the card number and index 4 the last download, in the order checked above.
    EXPECT_EQ(noDownload.Lines().value(1), "card number: D1");
    EXPECT_EQ(noDownload.Lines().value(4), "last download: none");

    const CliRun tree = Cli({"inspect", Write("c", card)});
    EXPECT_EQ(tree.exitCode, 0);
    const QStringList lines = tree.Lines();
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), "EF_ICC");
    const auto at = lines.indexOf("EF_Card_Download");
    ASSERT_GE(at, 0);
    // The line after the EF_Card_Download heading is indented exactly two spaces, one level under
    // its file. Its data field is expected at four spaces.
    EXPECT_TRUE(lines.value(at + 1).startsWith("  ") && !lines.value(at + 1).startsWith("   "));
    EXPECT_TRUE(lines.contains("    data : 5F000000")) << tree.out.toStdString();
}

// Checks identity output for three VU times: the epoch, one day later (86400 seconds) and a later
// value, each paired with the UTC text the test expects.
TEST_F(InspectVerify, InspectOverview)
{
    using pellkit::test::MakeOverview;
    using pellkit::test::SignedPart;
    const struct {
        std::uint32_t time;
        const char* text;
    } times[] = {{0, "1970-01-01 00:00:00"}, {86400, "1970-01-02 00:00:00"}, {0x644BA861, "2023-04-28 11:05:05"}};
    for (const auto& t : times) {
        // 76 01 is the tag of an overview block; MakeOverview builds only what follows it.
        Bytes bytes = {0x76, 0x01};
        // SignedPart's third argument carries the time under test. Certificates and signature are
        // passed empty.
        const Bytes block = MakeOverview({}, {}, SignedPart(0, 1, t.time), {});
        bytes.insert(bytes.end(), block.begin(), block.end());
        // Named vu.txt: the extension does not decide the kind.
        const CliRun run = Cli({"inspect", "--identity", Write("vu.txt", bytes)});
        EXPECT_EQ(run.exitCode, 0) << run.err.toStdString();
        EXPECT_EQ(run.Lines(), (QStringList{"nation: 0D (D)", "registration: AB 123 CD", "VIN: WDB9634031L123456",
                                            QString("current date-time: ") + t.text, "generation: 1"}));
    }

    Bytes bytes = {0x76, 0x01};
    // MakeOverview(1, 1) gives a tree of 25 lines. The checks below pick lines by index, so every
    // earlier line's layout matters.
    const Bytes block = MakeOverview(1, 1);
    bytes.insert(bytes.end(), block.begin(), block.end());
    const CliRun tree = Cli({"inspect", Write("vu.txt", bytes)});
    EXPECT_EQ(tree.exitCode, 0);
    const QStringList lines = tree.Lines();
    ASSERT_EQ(lines.size(), 25);
    EXPECT_EQ(lines.last(), "generation: 1");
    // The registration number is shown byte by byte in hex, trailing padding included.
    EXPECT_EQ(lines.mid(5, 3), (QStringList{"VehicleRegistrationIdentification", "  vehicleRegistrationNation : 0D",
                                            "  vehicleRegistrationNumber : 01 41 42 20 31 32 33 20 43 44 20 20 20 20 "}));
    EXPECT_EQ(lines.mid(13, 6), (QStringList{"VuDownloadActivityData", "  downloadingTime : 33333333",
                                             "  fullCardNumber", "    cardType : 04", "    cardIssuingMemberState : 0D",
                                             "    cardNumber : 43 30 30 30 30 30 30 30 30 30 30 30 30 31 20 20 "}));
    EXPECT_EQ(lines.mid(20, 3), (QStringList{"VuControlActivityData", "  noOfControls : 01", "  VuControlActivityRecord"}));
}

// Each case builds an overview from the member state certificate, a VU certificate, the signed
// part and a signature, and compares every output line. The exit status is expected to follow from
// whether the verdict says all is valid.
TEST_F(InspectVerify, VerifyOverview)
{
    using pellkit::test::MakeOverview;
    // The same signed part is used in every case, so only the VU certificate or the signature
    // differs.
    const Bytes part = pellkit::test::SignedPart(1, 2);
    const struct {
        const char* what;
        certkit::Raw vu;
        certkit::Block signature;
        QStringList lines;
    } cases[] = {
        {"valid", EquipmentCert(), certkit::Sign(Equipment(), part),
         {"member state certificate: valid, chains to root FD45432000544B01",
          "VU certificate: valid, signed by 0F4520200A000301, chains to root FD45432000544B01",
          "block 76 01 (overview) at offset 0: valid", "verdict: every certificate and signature is valid"}},
        {"padding byte wrong", EquipmentCert(), certkit::Sign(Equipment(), part, 3),
         {"member state certificate: valid, chains to root FD45432000544B01",
          "VU certificate: valid, signed by 0F4520200A000301, chains to root FD45432000544B01",
          "block 76 01 (overview) at offset 0: invalid", "verdict: invalid (1 invalid)"}},
        {"VU certificate names an unknown authority", EquipmentCert("0102030405060708"), certkit::Sign(Equipment(), part),
         {"member state certificate: valid, chains to root FD45432000544B01",
          "VU certificate: not opened (authority 0102030405060708 is not known)",
          "block 76 01 (overview) at offset 0: not checkable (no valid VU certificate)",
          "verdict: not verified (2 not checkable)"}},
    };
    // The file is written anew for each case, tag 76 01 first.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes bytes = {0x76, 0x01};
        const Bytes block = MakeOverview(MsCert(), c.vu, part, c.signature);
        bytes.insert(bytes.end(), block.begin(), block.end());
        const CliRun run = Cli({"verify", Write("vu.ddd", bytes), "--keys", KeyDir()});
        // kOk only when the expected verdict is all valid, kData otherwise.
        EXPECT_EQ(run.exitCode, c.lines.last().startsWith("verdict: every") ? cli::kOk : cli::kData);
        EXPECT_EQ(run.Lines(), c.lines);
    }

    // Zeros read past the end are not a signature to blame on the keys.
    Bytes cut = {0x76, 0x01};
    // The block as built carries a correct signature. Its first 498 bytes (500 with the tag) end
    // inside the company locks, so the tool must call the block unreadable and name the shortfall,
    // not blame the signature.
    const Bytes block = MakeOverview(MsCert(), EquipmentCert(), part, certkit::Sign(Equipment(), part));
    cut.insert(cut.end(), block.begin(), block.begin() + 498);
    const CliRun run = Cli({"verify", Write("vu.ddd", cut), "--keys", KeyDir()});
    EXPECT_EQ(run.exitCode, cli::kData);
    EXPECT_TRUE(run.Lines().contains("block 76 01 (overview) at offset 0: not checkable (cannot be read: "
                                     "VuCompanyLocksData of 1 locks: the block needs 591 bytes, 498 left at offset 500)"))
        << run.out.toStdString();
}

// A VU download signed block by block: the overview, two days, events and
// faults, speed, technical data.
struct SignedVu {
    // Each of overview, day1 and day2 is a whole block with its tag. download joins them with the
    // events, speed and technical blocks in that order, so tests can compute offsets inside
    // download.
    Bytes overview, day1, day2, download;
};

// Every block is signed with key over its own data, and ms and vu go into the overview, so a test
// can swap certificates while the blocks stay the same. day1 holds one change to driving at minute
// 60 of kDay. day2 is the next day, kDay + 86400, with a card holder whose surname holds byte DC,
// later expected back as U+00DC.
SignedVu SignedVuDownload(const certkit::TestKey& key, const certkit::Raw& ms, const certkit::Raw& vu)
{
    using namespace pellkit::test;
    const auto sign = [&](const Bytes& data) { return certkit::Sign(key, data); };
    // The first argument is the byte after 76: 0x02 activities, 0x03 events and faults, 0x04
    // detailed speed, 0x05 technical data, as the verify lines name them.
    const auto response = [&](std::uint8_t trep, const Bytes& data) { return MakeTransferResponse(trep, data, sign(data)); };
    const Bytes part = SignedPart(0, 0);
    SignedVu d;
    d.overview = Concat({Bytes{0x76, 0x01}, MakeOverview(ms, vu, part, sign(part))});
    d.day1 = response(0x02, ActivitiesData({.changes = {ActivityChange(0, false, false, kDriving, 60)}}));
    d.day2 = response(0x02, ActivitiesData({.day = kDay + 86400, .cards = {CardIWFields{.surname = "M\xDCLLER"}}}));
    d.download = MakeVuDownload({d.overview, d.day1, d.day2, response(0x03, EventsFaultsData(1, 1, 0, 1)),
                                 response(0x04, DetailedSpeedData(kDay, 2)), response(0x05, TechnicalData(1))});
    return d;
}

// One byte changed in a day's block makes it invalid and names that block.
// Cut after its overview, in a day's activities: no whole download, with or
// without --identity, and nothing shown of it.
TEST_F(InspectVerify, InspectOfAVuDownloadCutAfterItsOverview)
{
    const SignedVu vu = SignedVuDownload(Equipment(), MsCert(), EquipmentCert());
    // Keeps the whole overview and only the first 20 bytes of day1, so the cut falls inside the
    // first 76 02 block, which starts at offset overview.size().
    const Bytes cut(vu.download.begin(), vu.download.begin() + static_cast<std::ptrdiff_t>(vu.overview.size() + 20));
    // Runs once with --identity and once without; the empty option adds no argument.
    for (const char* option : {"--identity", ""}) {
        SCOPED_TRACE(option);
        QStringList args{"inspect", Write("cut.ddd", cut)};
        if (*option)
            args << option;
        const CliRun run = Cli(args);
        EXPECT_EQ(run.exitCode, cli::kData);
        // Nothing reaches standard output even though the overview is whole, and the error gives
        // exactly one offset.
        EXPECT_TRUE(run.out.isEmpty()) << run.out.toStdString();
        EXPECT_TRUE(run.err.contains(QString("cannot read the VU download: the download cannot be read from offset %1 on "
                                             "(76 02 activities): ")
                                         .arg(vu.overview.size())))
            << run.err.toStdString();
        EXPECT_EQ(run.err.count(" at offset "), 1) << run.err.toStdString();
    }
}

TEST_F(InspectVerify, VerifyVuDownloadBlockByBlock)
{
    const SignedVu vu = SignedVuDownload(Equipment(), MsCert(), EquipmentCert());
    const Bytes& overview = vu.overview;
    const Bytes& download = vu.download;
    // day1 follows the overview directly, so day 2 starts where their two sizes add up to.
    const std::size_t day2At = overview.size() + vu.day1.size();
    const Bytes& day2 = vu.day2;
    const std::size_t eventsAt = day2At + day2.size();

    const CliRun run = Cli({"verify", Write("vu.ddd", download), "--keys", KeyDir()});
    EXPECT_EQ(run.exitCode, 0) << run.out.toStdString();
    // The first two lines are the certificates and are not compared. The detailed speed offset is
    // counted by hand from eventsAt: 2 bytes for the 76 03 tag, 276 bytes of records from
    // EventsFaultsData(1, 1, 0, 1), and 128 for the signature.
    EXPECT_EQ(run.Lines().mid(2), (QStringList{
                                       "block 76 01 (overview) at offset 0: valid",
                                       QString("block 76 02 (activities of 2020-07-04) at offset %1: valid").arg(overview.size()),
                                       QString("block 76 02 (activities of 2020-07-05) at offset %1: valid").arg(day2At),
                                       QString("block 76 03 (events and faults) at offset %1: valid").arg(eventsAt),
                                       QString("block 76 04 (detailed speed) at offset %1: valid").arg(eventsAt + 2 + 1 + 82 + 1 + 83 + 9 + 1 + 1 + 98 + 128),
                                       run.Lines().value(7),
                                       "verdict: every certificate and signature is valid",
                                   }));
    // The technical data offset is not computed; the expected list takes that line from the run
    // itself, and only its start is checked here.
    EXPECT_TRUE(run.Lines().value(7).startsWith("block 76 05 (technical data) at offset "));

    Bytes tampered = download;
    // XOR with 0x20 switches an ASCII letter's case, for example 0x4D M to 0x6D m, so the block
    // still reads but its signature no longer matches.
    tampered[day2At + 2 + 7 + 2 + 40] ^= 0x20; // a letter of the card holder's name
    const CliRun bad = Cli({"verify", Write("vu.ddd", tampered), "--keys", KeyDir()});
    EXPECT_EQ(bad.exitCode, cli::kData);
    EXPECT_TRUE(bad.Lines().contains(QString("block 76 02 (activities of 2020-07-05) at offset %1: invalid").arg(day2At)))
        << bad.out.toStdString();
    // Exactly one line ends in invalid: every other block and both certificates must stay valid.
    EXPECT_EQ(bad.Lines().filter(QRegularExpression(": invalid$")).size(), 1);
    EXPECT_EQ(bad.Lines().last(), "verdict: invalid (1 invalid)");
}

// Parses the run's standard output as one JSON document. A parse error fails the check but the
// test goes on with the object returned, which is empty when the output is not an object.
QJsonObject Json(const CliRun& run)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(run.out.toUtf8(), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << error.errorString().toStdString();
    return document.object();
}

// Several files in one document: what each holds, decoded and verified, and
// what is no tachograph data named as such.
TEST_F(InspectVerifyCard, InspectJson)
{
    const SignedVu vu = SignedVuDownload(Equipment(), MsCert(), EquipmentCert());
    const QString card = Write("card.ddd", Card());
    const QString download = Write("vu.ddd", vu.download);
    // MakeResponse(0x31, 40) gives a response the tool takes as a generation 2.2 VU download but
    // cannot read to its end.
    const QString gen2 = Write("gen2.ddd", pellkit::test::MakeResponse(0x31, 40));
    const QString text = Write("text.txt", Bytes{'h', 'i'});

    const CliRun run = Cli({"inspect", "--json", card, download, gen2, text, "--keys", KeyDir()});
    // kData because the smart response fails to read and text.txt is no tachograph data. With only
    // the card and the download, the same command must exit 0.
    EXPECT_EQ(run.exitCode, cli::kData);
    const QJsonObject document = Json(run);
    // Written file by file, the document is still laid out as one.
    EXPECT_EQ(QJsonDocument(document).toJson(QJsonDocument::Indented), run.out.toUtf8());
    EXPECT_EQ(document["format"].toString(), "pellkit-inspect");
    EXPECT_EQ(document["version"].toInt(), 1);
    const QJsonArray files = document["files"].toArray();
    ASSERT_EQ(files.size(), 4);

    const QJsonObject c = files[0].toObject();
    EXPECT_EQ(c["path"].toString(), card);
    EXPECT_EQ(c["kind"].toString(), "driver-card");
    EXPECT_EQ(c["generation"].toString(), "1");
    const QJsonObject identification = c["card"]["identification"].toObject();
    EXPECT_EQ(identification["cardNumber"].toString(), "E0000012345678");
    EXPECT_EQ(identification["issuingNation"]["alpha"].toString(), "E");
    EXPECT_EQ(identification["holder"]["surname"].toString(), QString::fromUtf8("MU\u00D1OZ"));
    EXPECT_EQ(c["card"]["lastCardDownload"].toString(), "2020-07-04T04:05:20Z");
    // Card() adds no driving licence, so the member is present and null.
    EXPECT_TRUE(c["card"]["drivingLicence"].isNull());
    EXPECT_EQ(c["verification"]["verdict"].toString(), "valid");
    // Ten signed parts: application identification, identification, card download and the seven
    // record files.
    EXPECT_EQ(c["verification"]["signedParts"].toArray().size(), 10);
    EXPECT_TRUE(c["card"]["incomplete"].toArray().isEmpty());

    const QJsonObject v = files[1].toObject();
    EXPECT_EQ(v["kind"].toString(), "vu-download");
    EXPECT_EQ(v["generation"].toString(), "1");
    EXPECT_TRUE(v["vu"]["borderCrossings"].toArray().isEmpty());
    EXPECT_EQ(v["vu"]["vehicle"]["vin"].toString(), "WDB9634031L123456");
    EXPECT_EQ(v["vu"]["vehicle"]["registration"]["number"].toString(), "AB 123 CD");
    EXPECT_TRUE(v["vu"]["readStop"].isNull());
    const QJsonObject day = v["vu"]["activities"][0].toObject();
    EXPECT_EQ(day["date"].toString(), "2020-07-04");
    const QJsonObject driver = day["slots"][0].toObject();
    EXPECT_EQ(driver["slot"].toString(), "driver");
    // Driving from minute 60 to midnight: 24 × 60 − 60 = 1380 minutes.
    EXPECT_EQ(driver["totals"]["drivingMinutes"].toInt(), 1380);
    EXPECT_EQ(driver["spans"][0]["start"].toString(), "2020-07-04T01:00:00Z");
    EXPECT_EQ(driver["spans"][0]["end"].toString(), "2020-07-05T00:00:00Z");
    EXPECT_EQ(driver["spans"][0]["activity"].toString(), "driving");
    EXPECT_EQ(v["vu"]["cardInsertions"][0]["surname"].toString(), QString::fromUtf8("M\u00DCLLER"));
    // Index 1 is the second detailed speed record, which must list 60 speeds.
    EXPECT_EQ(v["vu"]["detailedSpeed"][1]["speedsKmh"].toArray().size(), 60);
    EXPECT_EQ(v["vu"]["technicalData"]["calibrations"].toArray().size(), 1);
    // Six blocks: overview, two days, events and faults, detailed speed, technical data.
    EXPECT_EQ(v["vu"]["blocks"].toArray().size(), 6);
    EXPECT_EQ(v["verification"]["verdict"].toString(), "valid");
    // Signed parts follow block order, so index 2 is the second day.
    EXPECT_EQ(v["verification"]["signedParts"][2]["day"].toString(), "2020-07-05");

    // A smart response of made-up bytes is read as far as it goes.
    EXPECT_EQ(files[2]["kind"].toString(), "vu-download");
    EXPECT_EQ(files[2]["generation"].toString(), "2.2");
    EXPECT_TRUE(files[2]["error"].toString().contains("cannot be read")) << files[2]["error"].toString().toStdString();
    EXPECT_EQ(files[3]["kind"].toString(), "unknown");

    EXPECT_EQ(Cli({"inspect", "--json", card, download, "--keys", KeyDir()}).exitCode, 0);
    // --identity together with --json is refused with exit status 2.
    EXPECT_EQ(Cli({"inspect", "--json", "--identity", card}).exitCode, 2);
    const CliRun several = Cli({"inspect", "--identity", card, download});
    EXPECT_EQ(several.exitCode, cli::kOk) << several.err.toStdString();
    // With several files, the text output heads each file's lines with its path and a colon.
    EXPECT_TRUE(several.Lines().contains(card + ":") && several.Lines().contains(download + ":")) << several.out.toStdString();
}

// verify --json: for scripts, the verdict of each file as inspect --json gives it.
TEST_F(InspectVerifyCard, VerifyJson)
{
    const QString whole = Write("card.ddd", Card());
    // Cut at 857, where EF_Card_Download starts, as in VerifyCardFailures.
    const QString cut = Write("cut.ddd", Card({.cutAt = 857}));
    const QString text = Write("text.txt", Bytes{'h', 'i'});

    const CliRun run = Cli({"verify", "--json", whole, cut, text, "--keys", KeyDir()});
    EXPECT_EQ(run.exitCode, cli::kData);
    const QJsonObject document = Json(run);
    EXPECT_EQ(document["format"].toString(), "pellkit-verify");
    // The document's exitStatus equals the process exit status; each file also carries its own.
    EXPECT_EQ(document["exitStatus"].toInt(), cli::kData);
    const QJsonArray files = document["files"].toArray();
    ASSERT_EQ(files.size(), 3);
    // The verification object of each card must equal what inspect --json gives for the same file.
    const QJsonArray inspected = Json(Cli({"inspect", "--json", whole, cut, "--keys", KeyDir()}))["files"].toArray();
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(files[i]["kind"].toString(), "driver-card");
        EXPECT_EQ(files[i]["verification"].toObject(), inspected[i]["verification"].toObject());
    }
    EXPECT_EQ(files[0]["exitStatus"].toInt(), 0);
    EXPECT_EQ(files[0]["verification"]["verdict"].toString(), "valid");
    EXPECT_EQ(files[1]["exitStatus"].toInt(), cli::kData);
    EXPECT_EQ(files[1]["verification"]["problems"][0]["kind"].toString(), "incomplete");
    EXPECT_EQ(files[2]["kind"].toString(), "unknown");
    // A file that is no tachograph data has no verification member at all; its error goes to
    // standard error.
    EXPECT_TRUE(files[2]["verification"].isUndefined());
    EXPECT_TRUE(run.err.contains("is neither a driver card image nor a VU download")) << run.err.toStdString();

    EXPECT_EQ(Cli({"verify", "--json", whole, "--keys", KeyDir()}).exitCode, cli::kOk);
}

TEST_F(InspectVerifyCard, Activities)
{
    using namespace pellkit::test;
    // One daily record with work from minute 0 and driving from minute 90, followed by 20 zero
    // bytes in the ring.
    const Bytes ring = Concat({DailyRecord(0, 16, kDay, {ActivityChange(0, false, false, kWork, 0),
                                                          ActivityChange(0, false, false, kDriving, 90)}),
                               Bytes(20, 0)});
    // Application identification, identification and driver activity get signatures here;
    // AddOtherRequiredFiles adds the remaining files, and the card reads with exit 0.
    const QString card = Write("card.ddd", MakeCardImage()
                                               .AddApplicationIdentification({.activityStructureLength = 36})
                                               .AddSignature(0x0501)
                                               .AddIdentification(0x0F, "E0000012345678", "A", "B")
                                               .AddSignature(0x0520)
                                               .AddDriverActivity(0, 0, ring)
                                               .AddSignature(0x0504)
                                               .AddOtherRequiredFiles()
                                               .Image());
    // The comma in the file name makes the CSV quote the path.
    const QString vu = Write("vu,1.ddd", SignedVuDownload(Equipment(), MsCert(), EquipmentCert()).download);

    // Never downloaded: nothing is known after the last change, the driving begun at 01:30.
    const CliRun text = Cli({"activities", card});
    EXPECT_EQ(text.exitCode, 0) << text.err.toStdString();
    // Work from 00:00 to 01:30 is 90 minutes; the rest of the day, 1440 − 90 = 1350 minutes, is
    // not recorded.
    EXPECT_EQ(text.Lines(), (QStringList{
                                "2020-07-04T00:00:00Z  2020-07-04T01:30:00Z    90  work          driver     single  card",
                                "2020-07-04T01:30:00Z  2020-07-05T00:00:00Z  1350  not recorded",
                            }));

    const CliRun csv = Cli({"activities", "--csv", card, vu});
    EXPECT_EQ(csv.exitCode, 0) << csv.err.toStdString();
    const QStringList lines = csv.Lines();
    // Three lines: the header, the card's work span and the VU's driving span of 1380 minutes. The
    // card's not recorded span gives no CSV row.
    ASSERT_EQ(lines.size(), 1 + 1 + 1);
    EXPECT_EQ(lines[0], "file,source,date,slot,start,end,minutes,activity,crew,card_inserted,manual_entry");
    EXPECT_EQ(lines[1], card + ",card,2020-07-04,driver,2020-07-04T00:00:00Z,2020-07-04T01:30:00Z,90,work,single,yes,no");
    EXPECT_EQ(lines[2], "\"" + vu + "\",vu,2020-07-04,driver,2020-07-04T01:00:00Z,2020-07-05T00:00:00Z,1380,driving,single,yes,no");

    // A card without the files every download holds: what is there is printed, and the gap named.
    const CliRun cut = Cli({"activities", Write("cut.ddd", MakeCardImage()
                                                               .AddApplicationIdentification({.activityStructureLength = 36})
                                                               .AddDriverActivity(0, 0, ring)
                                                               .Image())});
    EXPECT_EQ(cut.exitCode, cli::kData);
    // Standard output equals that of the whole card, while standard error lists the missing files
    // and the files without signatures. The exit status reports the data problem.
    EXPECT_EQ(cut.Lines(), text.Lines());
    EXPECT_TRUE(cut.err.contains(": the card image is incomplete: no EF_Card_Certificate, EF_CA_Certificate, "
                                 "EF_Identification, EF_Events_Data"))
        << cut.err.toStdString();
    EXPECT_TRUE(cut.err.contains("EF_Application_Identification, EF_Driver_Activity_Data without their signatures"))
        << cut.err.toStdString();

    // One unreadable file among several gives kData, while the card is still printed under its
    // heading.
    const CliRun several = Cli({"activities", card, Write("gen2.ddd", pellkit::test::MakeResponse(0x21, 10))});
    EXPECT_EQ(several.exitCode, cli::kData);
    EXPECT_TRUE(several.Lines().contains(card + ":"));
    EXPECT_TRUE(several.err.contains("gen2.ddd: the download cannot be read")) << several.err.toStdString();
    // No file at all is a usage error with exit status 2.
    EXPECT_EQ(Cli({"activities"}).exitCode, 2);
}

TEST_F(InspectVerify, FilesThatAreNoImage)
{
    const struct {
        const char* what;
        Bytes bytes;
    } cases[] = {
        {"empty", {}},
        {"text", Bytes{'h', 'e', 'l', 'l', 'o', '\n'}},
        {"76 06 without a card behind it", Bytes{0x76, 0x06, 0xC2, 0x09, 0x00, 0x00, 0x00}},
        {"unknown file first", Bytes{0xC2, 0x09, 0x00, 0x00, 0x01, 0x00}},
        {"known file of kind 81h", Bytes{0x05, 0x01, 0x81, 0x00, 0x00}},
    };
    // Cases: nothing; text; the 76 06 prefix before a file C209h; an unknown fid first; and fid
    // 0501h with kind byte 81h, where Card() only ever writes 0 or 1.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const QString path = Write("x.ddd", c.bytes);
        for (const char* command : {"inspect", "verify"}) {
            // Both commands reject each case the same way, with nothing on standard output.
            const CliRun run = Cli({command, path});
            EXPECT_EQ(run.exitCode, cli::kData);
            EXPECT_TRUE(run.out.isEmpty());
            EXPECT_TRUE(run.err.contains("is neither a driver card image nor a VU download")) << run.err.toStdString();
        }
    }
    // A path that does not exist gives cannot open and kData.
    const CliRun missing = Cli({"inspect", dir_.filePath("absent.ddd")});
    EXPECT_EQ(missing.exitCode, cli::kData);
    EXPECT_TRUE(missing.err.contains("cannot open")) << missing.err.toStdString();
    // verify with no file exits 2; naming standard input twice is the usage error below.
    EXPECT_EQ(Cli({"verify"}).exitCode, 2);
    EXPECT_EQ(Cli({"inspect", "-", "-"}).exitCode, cli::kUsage);
}

// Real downloads: outcomes only; nothing of their content reaches the log.
TEST(InspectVerifySamples, VerifyRealDownloads)
{
    const struct {
        const char* name;
        int exitCode;
        const char* line;
    } cases[] = {
        {"card-es-2023.ddd", 0, "verdict: every certificate and signature is valid"},
        {"card-es-2007.ddd", 0, "verdict: every certificate and signature is valid"},
        {"vu-de-locks.ddd", 0, "verdict: every certificate and signature is valid"},
        {"vu-de-activities.ddd", 0, "verdict: every certificate and signature is valid"},
        {"card-ru-national.ddd", cli::kData, "card image: not in the EU card layout (unknown file C209h, blocks of kind 81h): cannot be verified"},
    };
    // GTEST_SKIP returns from the test body, so a missing sample also ends the test for the
    // samples listed after it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!pellkit::test::HaveSample(c.name))
            GTEST_SKIP() << "sample " << c.name << " not found (set PELLKIT_SAMPLES)";
        const QString path = QString::fromStdString((pellkit::test::SamplesDir() / c.name).string());
        // Only exit status and chosen lines are checked, and no failure message streams the
        // output, so sample content stays out of the log.
        const CliRun run = Cli({"verify", path});
        EXPECT_EQ(run.exitCode, c.exitCode);
        EXPECT_TRUE(run.Lines().contains(c.line));
        if (QString(c.name).startsWith("vu")) {
            // Each VU sample must have exactly 34 blocks tagged 76 01 to 76 05 reported valid.
            EXPECT_EQ(run.Lines().filter(QRegularExpression("^block 76 0[1-5] .*: valid$")).size(), 34);
        }
        const CliRun tree = Cli({"inspect", path});
        // The national variant holds none of the EU signature blocks: not a whole EU card download.
        EXPECT_EQ(tree.exitCode, c.exitCode);
        // Only the tree's line count is checked, never its text.
        EXPECT_GT(tree.Lines().size(), 20);
    }
}

// The real card cut where one of its files ends: "head -c 870". Its files
// there are whole and their signatures hold, but the card is not whole.
TEST(InspectVerifySamples, ARealCardCutBetweenTwoFiles)
{
    PELLKIT_REQUIRE_SAMPLE(bytes, "card-es-2023.ddd");
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cut.ddd"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), 870);
    file.close();
    // The seven files the cut leaves out, shared by every check below.
    const QString missing = "no EF_Events_Data, EF_Faults_Data, EF_Driver_Activity_Data, EF_Vehicles_Used, EF_Places, "
                            "EF_Control_Activity_Data, EF_Specific_Conditions";

    const CliRun verify = Cli({"verify", path});
    EXPECT_EQ(verify.exitCode, cli::kData);
    EXPECT_TRUE(verify.Lines().contains("card image: incomplete (" + missing + ")")) << verify.out.toStdString();
    // The incomplete image counts as one item not checkable, which makes the verdict not verified.
    EXPECT_EQ(verify.Lines().last(), "verdict: not verified (1 not checkable)");

    const CliRun json = Cli({"inspect", "--json", path});
    EXPECT_EQ(json.exitCode, cli::kData);
    const QJsonObject card = Json(json)["files"][0].toObject();
    EXPECT_EQ(card["error"].toString(), "the card image is incomplete: " + missing);
    // One entry per missing file, in the order of the message. A missing file has neither an
    // announced nor a present length, so both are null.
    EXPECT_EQ(card["card"]["incomplete"].toArray().size(), 7);
    EXPECT_EQ(card["card"]["incomplete"][0].toObject(),
              (QJsonObject{{"file", "EF_Events_Data"}, {"fid", "0502h"}, {"gap", "missing"}, {"announced", QJsonValue()},
                           {"present", QJsonValue()}}));
    EXPECT_EQ(card["verification"]["verdict"].toString(), "not checkable");

    // inspect and activities both fail with kData and give the path with the same list on standard
    // error.
    for (const char* command : {"inspect", "activities"}) {
        SCOPED_TRACE(command);
        const CliRun run = Cli({command, path});
        EXPECT_EQ(run.exitCode, cli::kData);
        EXPECT_TRUE(run.err.contains(path + ": the card image is incomplete: " + missing)) << run.err.toStdString();
    }
}

// Real downloads through inspect --json and activities: outcomes and shapes only.
TEST(InspectVerifySamples, JsonAndActivitiesOfRealDownloads)
{
    for (const char* name : {"card-es-2023.ddd", "card-es-2007.ddd", "vu-de-locks.ddd", "vu-de-activities.ddd",
                             "card-pl-gen2-a.ddd", "card-pl-gen2-b.ddd", "vu-pl-gen2v2.ddd"}) {
        SCOPED_TRACE(name);
        if (!pellkit::test::HaveSample(name))
            GTEST_SKIP() << "sample " << name << " not found (set PELLKIT_SAMPLES)";
        const QString path = QString::fromStdString((pellkit::test::SamplesDir() / name).string());
        const CliRun run = Cli({"inspect", "--json", path});
        // Every sample must read with exit 0 and no error member.
        EXPECT_EQ(run.exitCode, 0);
        const QJsonObject file = Json(run)["files"][0].toObject();
        const bool vu = QString(name).startsWith("vu");
        const bool smart = QString(name).contains("gen2");
        EXPECT_EQ(file["kind"].toString(), vu ? "vu-download" : "driver-card");
        // Generation is 2.2 for the smart VU sample, 2 for the smart cards and 1 for the rest. The
        // verdict is checked only for generation 1.
        EXPECT_EQ(file["generation"].toString(), smart ? (vu ? "2.2" : "2") : "1");
        EXPECT_FALSE(file.contains("error")) << file["error"].toString().toStdString();
        if (!smart) {
            EXPECT_EQ(file["verification"]["verdict"].toString(), "valid");
        }
        const QJsonArray days = (vu ? file["vu"] : file["card"])["activities"].toArray();
        EXPECT_GT(days.size(), 20);
        // "Not set" is never a date or a distance.
        EXPECT_FALSE(run.out.contains("2106-02-07"));
        EXPECT_FALSE(run.out.contains("16777215"));
        // Nothing after the data's end: the newest day ends at its last change, 12:16.
        if (QString(name) == "card-es-2023.ddd") {
            const QJsonObject last = days.last().toObject();
            // The newest day ends at its last change, 12:16, so the text shows the rest of the
            // day, 24:00 − 12:16 = 704 minutes, as not recorded.
            EXPECT_EQ(last["notRecordedAfter"].toString(), "2023-04-28T12:16:00Z");
            EXPECT_EQ(last["totals"]["drivingMinutes"].toInt(), 24);
            EXPECT_EQ(last["spans"].toArray().last()["end"].toString(), "2023-04-28T12:16:00Z");
            const QStringList text = Cli({"activities", path}).Lines();
            EXPECT_TRUE(text.contains("2023-04-28T12:16:00Z  2023-04-29T00:00:00Z   704  not recorded"));
        }
        const CliRun spans = Cli({"activities", "--csv", path});
        EXPECT_EQ(spans.exitCode, 0) << spans.err.toStdString();
        if (smart) {
            const QJsonObject data = vu ? file["vu"].toObject() : file["card"].toObject();
            EXPECT_FALSE(data["gnssAccumulatedDriving"].toArray().isEmpty());
            if (!vu) {
                EXPECT_FALSE(data["vehicleUnitsUsed"].toArray().isEmpty());
                EXPECT_EQ(data["vehiclesUsed"][0]["vin"].toString().size(), 17);
            }
            // The text says which generation it read.
            EXPECT_TRUE(Cli({"activities", path}).Lines().value(0).startsWith("generation 2")) << name;
        }
        // The days of the VU with the company locks hold no activity change.
        if (QString(name) != "vu-de-locks.ddd") {
            // Except for the locks sample, each file must give more than 100 CSV lines.
            EXPECT_GT(spans.Lines().size(), 100);
        }
    }
}

TEST(InspectVerifySamples, RealIdentities)
{
    const struct {
        const char* name;
        QString nation;
        QString timeLine;
        QString generation;
    } cases[] = {
        {"card-es-2023.ddd", "nation: 0F (E)", "last download: 2023-04-28 11:35:04", "generation: 1 (DF Tachograph)"},
        {"card-es-2007.ddd", "nation: 0F (E)", "last download: none", "generation: 1 (DF Tachograph)"},
        {"vu-de-locks.ddd", "nation: 0F (E)", "current date-time: 2023-04-28 11:05:05", "generation: 1"},
        // Named, as its archive is, from its generation-1 identification.
        {"card-pl-gen2-a.ddd", "nation: 28 (PL)", "last download: ", "generation: 1 (DF Tachograph)"},
        {"vu-pl-gen2v2.ddd", "nation: 28 (PL)", "current date-time: ", "generation: 2.2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!pellkit::test::HaveSample(c.name))
            GTEST_SKIP() << "sample " << c.name << " not found (set PELLKIT_SAMPLES)";
        const CliRun run = Cli({"inspect", "--identity", QString::fromStdString((pellkit::test::SamplesDir() / c.name).string())});
        EXPECT_EQ(run.exitCode, 0);
        const QStringList lines = run.Lines();
        EXPECT_TRUE(lines.contains(c.nation));
        // Time lines are matched by prefix, so the two generation-2 samples' times are not fixed
        // here.
        EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const QString& l) { return l.startsWith(c.timeLine); }))
            << run.out.toStdString();
        // Every line is "key: value" with a value (the names and numbers are not shown).
        EXPECT_EQ(lines.size(), c.timeLine.startsWith("last") ? 6 : 5);
        EXPECT_EQ(lines.last(), c.generation);
        for (const QString& line : lines)
            EXPECT_GT(line.indexOf(": "), 0);
        // The second line, card number or registration, must carry a value after its colon.
        EXPECT_FALSE(lines.value(1).endsWith(": "));
    }
}

// What generation 2 adds, on made-up smart tachograph data of both versions.
TEST_F(InspectVerify, InspectJsonOfSmartTachographData)
{
    using namespace pellkit::test;
    // Version 2 with a generation-1 part must read as 2.2. The smart-only card, built without
    // .version = 2, reads as 2 and has no border crossings.
    const QString card2 = Write("card2.ddd", MakeSmartCardImage({.version = 2, .generation1 = true, .counts = {}}));
    const QString smartOnly = Write("smart-only.ddd", MakeSmartCardImage({.generation1 = false, .counts = {}}));
    const QString vu2 = Write("vu2.ddd", MakeSmartVuDownload(2));
    const QString vu1 = Write("vu1.ddd", MakeSmartVuDownload(1));
    const CliRun run = Cli({"inspect", "--json", card2, smartOnly, vu2, vu1});
    EXPECT_EQ(run.exitCode, cli::kOk) << run.err.toStdString();
    const QJsonArray files = Json(run)["files"].toArray();
    ASSERT_EQ(files.size(), 4);

    const QJsonObject c = files[0].toObject();
    EXPECT_EQ(c["kind"].toString(), "driver-card");
    EXPECT_EQ(c["generation"].toString(), "2.2");
    EXPECT_FALSE(c.contains("error")) << c["error"].toString().toStdString();
    const QJsonObject card = c["card"].toObject();
    EXPECT_EQ(card["identification"]["cardNumber"].toString(), "G2000000000001");
    EXPECT_TRUE(card["vehiclesUsed"][0]["vin"].toString().startsWith("VIN000000000000"));
    bool known = false, unknown = false;
    // Places must include both kinds. A known position is 48° 30.5' and −(3° 15.2') in degrees and
    // minutes, that is about 48.50833 and −3.25333 in decimal degrees, with accuracy 12. An
    // unknown one has both coordinates null but still a time and an accuracy.
    for (const QJsonValue place : card["places"].toArray()) {
        const QJsonObject gnss = place["gnss"].toObject();
        ASSERT_FALSE(gnss.isEmpty());
        EXPECT_TRUE(gnss.contains("time") && gnss.contains("accuracy"));
        if (gnss["latitude"].isNull()) {
            unknown = true;
            EXPECT_TRUE(gnss["longitude"].isNull());
        } else {
            known = true;
            EXPECT_NEAR(gnss["latitude"].toDouble(), 48 + 30.5 / 60, 1e-6);
            EXPECT_NEAR(gnss["longitude"].toDouble(), -(3 + 15.2 / 60), 1e-6);
            EXPECT_EQ(gnss["accuracy"].toInt(), 12);
        }
    }
    EXPECT_TRUE(known && unknown);
    // Each of these five lists holds three entries on the version-2 card.
    for (const char* list : {"gnssAccumulatedDriving", "vehicleUnitsUsed", "borderCrossings", "loadUnloadOperations",
                             "loadTypeEntries"})
        EXPECT_EQ(card[list].toArray().size(), 3) << list;
    EXPECT_TRUE(card["borderCrossings"][0]["gnss"].isObject());
    EXPECT_TRUE(card["incomplete"].toArray().isEmpty());

    const QJsonObject only = files[1].toObject();
    EXPECT_EQ(only["generation"].toString(), "2");
    EXPECT_EQ(only["card"]["identification"]["cardNumber"].toString(), "G2000000000001");
    EXPECT_TRUE(only["card"]["borderCrossings"].toArray().isEmpty());

    const QJsonObject v = files[2].toObject();
    EXPECT_EQ(v["kind"].toString(), "vu-download");
    EXPECT_EQ(v["generation"].toString(), "2.2");
    EXPECT_FALSE(v.contains("error")) << v["error"].toString().toStdString();
    const QJsonObject vu = v["vu"].toObject();
    EXPECT_EQ(vu["vehicle"]["vin"].toString(), "WDB9634031L123456");
    // The VU only has to present these lists as arrays, which may be empty.
    for (const char* list : {"gnssAccumulatedDriving", "borderCrossings", "loadUnloadOperations",
                             "powerSupplyInterruptions", "readNotes"})
        EXPECT_TRUE(vu[list].isArray()) << list;
    EXPECT_FALSE(vu["technicalData"]["sensorsPaired"].toArray().isEmpty());
    // MakeSmartVuDownload(1) reads as generation 2, and its version-2 counterpart as 2.2.
    EXPECT_EQ(files[3]["generation"].toString(), "2");
    EXPECT_EQ(files[3]["vu"]["vehicle"]["registration"]["number"].toString(), "AB 123 CD");

    // The text says what it read.
    EXPECT_TRUE(Cli({"inspect", "--identity", smartOnly}).Lines().contains("generation: 2 (DF Tachograph_G2)"));
    EXPECT_TRUE(Cli({"inspect", vu2}).Lines().contains("generation: 2.2"));
}
