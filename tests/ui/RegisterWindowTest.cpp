// The register window over a folder built here: read on its worker while
// the event loop runs on, sorted, its due rows marked in words and colour,
// the files it leaves out listed apart, a row opening the viewer, and the
// main window's button and its refresh after a download's account.

#include "UiTestSupport.h"

#include "CardImageBuilder.h"
#include "VuBlockBuilder.h"
#include "uFormRegister.h"
#include "uFormViewer.h"
#include "uMessageCodes.h"
#include "uRegisterTexts.h"
#include "uTranslation.h"

#include <QClipboard>
#include <QComboBox>
#include <QFile>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QLocale>
#include <QFileInfo>
#include <QPushButton>
#include <QSortFilterProxyModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QTreeWidget>

#include <filesystem>
#include <fstream>

using namespace pellkit::test;

namespace {

constexpr int kGerman = 5;

constexpr std::uint32_t kToday = 1717243200; // 2024-06-01 12:00 UTC
constexpr std::uint32_t kDays = 86400;

void Write(const QString& path, const Bytes& bytes)
{
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<qint64>(bytes.size()));
}

Bytes Card(const char* number, const char* surname, std::uint32_t lastDownload)
{
    return MakeCardImage(TCardFields().Number(number).Holder(surname, "A").LastDownload(lastDownload));
}

class RegisterWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ClearSettings();
        SetCurrentLanguage(lang::English);
        // Overdue (40 days ago), due within the week (25 days ago), up to
        // date (yesterday); a VU downloaded 10 days ago; and a text file.
        Write(dir.filePath(QStringLiteral("late.ddd")), Card("ES00000000000001", "LATE", kToday - 40 * kDays));
        Write(dir.filePath(QStringLiteral("soon.bin")), Card("ES00000000000002", "SOON", kToday - 25 * kDays));
        Write(dir.filePath(QStringLiteral("fresh")), Card("ES00000000000003", "FRESH", kToday - kDays));
        Write(dir.filePath(QStringLiteral("truck.ddd")),
              MakeOverviewResponse(0x0D, "AB 123 CD", "WDB9634031L123456", kToday - 10 * kDays));
        Write(dir.filePath(QStringLiteral("notes.txt")), Bytes{'n', 'o', 't', 'e', 's'});
    }

    // Qt cannot remove names that are not UTF-8; the system's own calls can.
    void TearDown() override
    {
        std::error_code ec;
        std::filesystem::remove_all(dir.path().toStdString(), ec);
    }

    void Prepare(TFormRegister& form)
    {
        form.Today = [] { return kToday; };
        form.CacheFile = std::filesystem::path(cache.filePath(QStringLiteral("register.db")).toStdString());
        form.SetFolders({std::filesystem::path(dir.path().toStdString())});
        form.ApplyLanguage(lang::English);
    }

    // The row of the table (as sorted) whose holder or registration is text.
    static int RowOf(const TFormRegister& form, const QString& text)
    {
        for (int r = 0; r < form.sorted->rowCount(); ++r)
            for (const int c : {TRegisterModel::Holder, TRegisterModel::Registration})
                if (form.sorted->index(r, c).data().toString() == text)
                    return r;
        return -1;
    }

    TBoxRecorder boxes;
    QTemporaryDir dir;
    QTemporaryDir cache;
};

TEST_F(RegisterWindow, ReadsOnItsWorkerSortsAndMarksWhatIsDue)
{
    TFormRegister form;
    Prepare(form);
    form.show();
    int ticks = 0;
    QTimer ticker;
    QObject::connect(&ticker, &QTimer::timeout, [&] { ++ticks; });
    ticker.start(0);

    form.Refresh();
    // Refresh returns at once: the rows can only come through the event loop.
    EXPECT_TRUE(form.Loading());
    EXPECT_EQ(form.model->rowCount(), 0);
    ASSERT_TRUE(WaitFor([&] { return !form.Loading(); }, std::chrono::seconds(30)));
    EXPECT_GT(ticks, 0);
    ASSERT_EQ(form.model->rowCount(), 4);
    EXPECT_EQ(form.lbStatus->text(), MessageText(msg::RegisterCounts).arg(3).arg(1));

    // The most urgent first; each state said in words, the due ones coloured.
    const struct {
        const char* who;
        int daysLeft;
        int state;
        bool coloured;
    } expected[] = {
        {"LATE, A", -12, msg::RegisterOverdue, true},
        {"SOON, A", 3, msg::RegisterDueSoon, true},
        {"FRESH, A", 27, msg::RegisterDueOk, false},
        {"AB 123 CD", 80, msg::RegisterDueOk, false},
    };
    for (int i = 0; i < 4; ++i) {
        const auto& e = expected[i];
        const int row = RowOf(form, QString::fromLatin1(e.who));
        ASSERT_EQ(row, i) << e.who;
        EXPECT_EQ(form.sorted->index(row, TRegisterModel::DaysLeft).data(TRegisterModel::kSortRole).toInt(),
                  e.daysLeft)
            << e.who;
        // Overdue in words, not as a negative number.
        EXPECT_EQ(form.sorted->index(row, TRegisterModel::DaysLeft).data().toString(),
                  e.daysLeft < 0 ? MessageText(msg::RegisterDaysOverdue).arg(-e.daysLeft) : QString::number(e.daysLeft))
            << e.who;
        EXPECT_EQ(form.sorted->index(row, TRegisterModel::State).data().toString(), MessageText(e.state)) << e.who;
        EXPECT_EQ(form.sorted->index(row, TRegisterModel::State).data(Qt::BackgroundRole).isValid(), e.coloured)
            << e.who;
    }

    // Sorted by a column's values, not its text: -12 before 3 before 27 ...
    form.tvRegister->sortByColumn(TRegisterModel::DaysLeft, Qt::DescendingOrder);
    EXPECT_EQ(RowOf(form, QStringLiteral("AB 123 CD")), 0);
    EXPECT_EQ(RowOf(form, QStringLiteral("LATE, A")), 3);
    form.tvRegister->sortByColumn(TRegisterModel::Holder, Qt::AscendingOrder);
    EXPECT_LT(RowOf(form, QStringLiteral("FRESH, A")), RowOf(form, QStringLiteral("LATE, A")));

    // The text file is listed apart, with what it is.
    ASSERT_EQ(form.lvOthers->topLevelItemCount(), 1);
    EXPECT_TRUE(form.lvOthers->topLevelItem(0)->text(0).endsWith(QStringLiteral("notes.txt")));
    EXPECT_EQ(form.lvOthers->topLevelItem(0)->text(1), MessageText(msg::RegisterNotTachograph));

    // A double click opens the viewer on the row's latest archive.
    TFormViewer* opened = nullptr;
    QObject::connect(&form, &TFormRegister::ViewerOpened, [&](TFormViewer* v) { opened = v; });
    const int soon = RowOf(form, QStringLiteral("SOON, A"));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    const QRect cell = form.tvRegister->visualRect(form.sorted->index(soon, TRegisterModel::Holder));
    ASSERT_TRUE(form.tvRegister->viewport()->rect().contains(cell.center()));
    // A double click is a press and release, then a second press as a double click.
    QTest::mouseClick(form.tvRegister->viewport(), Qt::LeftButton, {}, cell.center());
    QTest::mouseDClick(form.tvRegister->viewport(), Qt::LeftButton, {}, cell.center());
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->FilePath().endsWith(QStringLiteral("soon.bin")));
    EXPECT_TRUE(opened->lbIdentity->text().contains(QStringLiteral("ES00000000000002")));
    delete opened;
}

// A driver's infringements of the last days of the card counted on the
// worker, the serious ones apart; no count for a VU nor a card without days.
TEST_F(RegisterWindow, CountsEachDriversRecentInfringements)
{
    const auto change = [](int activity, int minute) { return ActivityChange(0, false, false, activity, minute); };
    const std::uint32_t day = kToday - kToday % kDays - 2 * kDays;
    // Twelve hours' driving without a break.
    Write(dir.filePath(QStringLiteral("long.ddd")),
          MakeCardImage()
              .AddApplicationIdentification({.activityStructureLength = 18})
              .AddIdentification({.nation = 0x0D, .cardNumber = "DF000012345678", .surname = "LONG", .firstNames = "A"})
              .AddCardDownload(day + kDays + 3600)
              .AddDriverActivity(0, 0, DailyRecord(0, 18, day, {change(kBreakRest, 0), change(kDriving, 360),
                                                                 change(kBreakRest, 1080)}))
              .Image());
    TFormRegister form;
    Prepare(form);
    form.Refresh();
    ASSERT_TRUE(WaitFor([&] { return !form.Loading(); }, std::chrono::seconds(30)));
    const int row = RowOf(form, QStringLiteral("LONG, A"));
    ASSERT_GE(row, 0);
    const auto& counted = form.model->Rows()[static_cast<std::size_t>(form.sorted->mapToSource(form.sorted->index(row, 0)).row())];
    ASSERT_TRUE(counted.recentInfringements);
    EXPECT_GT(counted.recentInfringements->all, 0);
    EXPECT_EQ(form.sorted->index(row, TRegisterModel::Infringements).data().toString(),
              MessageText(msg::InfringementCount)
                  .arg(counted.recentInfringements->all)
                  .arg(counted.recentInfringements->vsi)
                  .arg(counted.recentInfringements->msi));
    EXPECT_FALSE(form.tvRegister->isColumnHidden(TRegisterModel::Infringements));
    for (const char* other : {"FRESH, A", "AB 123 CD"})
        EXPECT_TRUE(form.sorted->index(RowOf(form, QString::fromLatin1(other)), TRegisterModel::Infringements)
                        .data()
                        .toString()
                        .isEmpty())
            << other;
}

// A fleet's register narrowed by a search and the filters, its sort and
// current row kept through a refresh, a row opened with Enter, its folder
// shown and the row copied from the context menu's actions.
TEST_F(RegisterWindow, SearchFiltersSortAndRowActions)
{
    TFormRegister form;
    Prepare(form);
    form.show();
    form.Refresh();
    ASSERT_TRUE(WaitFor([&] { return !form.Loading(); }, std::chrono::seconds(30)));
    ASSERT_EQ(form.sorted->rowCount(), 4);

    const auto shown = [&] {
        QStringList who;
        for (int r = 0; r < form.sorted->rowCount(); ++r) {
            const QString holder = form.sorted->index(r, TRegisterModel::Holder).data().toString();
            who << (holder.isEmpty() ? form.sorted->index(r, TRegisterModel::Registration).data().toString() : holder);
        }
        return who;
    };
    const struct {
        const char* search;
        int state, kind;
        QStringList expected;
    } cases[] = {
        {"late", 0, 0, {"LATE, A"}},
        {"es00000000000002", 0, 0, {"SOON, A"}},      // card number, any case
        {"ab123", 0, 0, {"AB 123 CD"}},               // registration without its blanks
        {"wdb9634", 0, 0, {"AB 123 CD"}},             // VIN
        {"  a   fresh ", 0, 0, {"FRESH, A"}},         // every word, blanks ignored
        {"nobody", 0, 0, {}},
        {"", 1, 0, {"LATE, A"}},                      // overdue
        {"", 2, 0, {"SOON, A"}},                      // due within 7 days
        {"", 0, 1, {"LATE, A", "SOON, A", "FRESH, A"}},
        {"", 0, 2, {"AB 123 CD"}},
        {"a", 1, 2, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.search);
        form.edSearch->setText(QString::fromLatin1(c.search));
        form.cbState->setCurrentIndex(c.state);
        form.cbKind->setCurrentIndex(c.kind);
        EXPECT_EQ(shown(), c.expected);
        // The status line says the table is narrowed.
        const bool narrowed = c.expected.size() != 4;
        EXPECT_EQ(form.lbStatus->text().contains(MessageText(msg::RegisterShown).arg(c.expected.size()).arg(4)),
                  narrowed)
            << form.lbStatus->text().toStdString();
    }
    form.edSearch->clear();
    form.cbState->setCurrentIndex(0);
    form.cbKind->setCurrentIndex(1);

    // Sorted by holder, downwards, on SOON: so it stays after a refresh.
    form.tvRegister->sortByColumn(TRegisterModel::Holder, Qt::DescendingOrder);
    const QStringList sortedByHolder = {"SOON, A", "LATE, A", "FRESH, A"};
    ASSERT_EQ(shown(), sortedByHolder);
    form.tvRegister->setCurrentIndex(form.sorted->index(0, TRegisterModel::Holder));
    form.Refresh();
    ASSERT_TRUE(WaitFor([&] { return !form.Loading(); }, std::chrono::seconds(30)));
    EXPECT_EQ(shown(), sortedByHolder);
    EXPECT_EQ(form.tvRegister->horizontalHeader()->sortIndicatorSection(), int(TRegisterModel::Holder));
    EXPECT_EQ(form.tvRegister->currentIndex().row(), 0);

    // Enter opens the current row.
    TFormViewer* opened = nullptr;
    QObject::connect(&form, &TFormRegister::ViewerOpened, [&](TFormViewer* v) { opened = v; });
    form.tvRegister->setFocus();
    QTest::keyClick(form.tvRegister, Qt::Key_Return);
    ASSERT_NE(opened, nullptr);
    EXPECT_TRUE(opened->FilePath().endsWith(QStringLiteral("soon.bin")));
    delete opened;

    QList<QUrl> urls;
    const auto before = OpenUrlHook;
    OpenUrlHook = [&](const QUrl& url) {
        urls << url;
        return true;
    };
    form.OpenCurrentFolder();
    OpenUrlHook = before;
    ASSERT_EQ(urls.size(), 1);
    EXPECT_EQ(QDir(urls[0].toLocalFile()), QDir(dir.path()));

    form.CopyCurrent();
    const QStringList copied = QGuiApplication::clipboard()->text().split(QLatin1Char('\t'));
    EXPECT_TRUE(copied.contains(QStringLiteral("SOON, A")));
    EXPECT_TRUE(copied.contains(QStringLiteral("ES00000000000002")));
}

// Dates in the windows as the interface language writes them, with the year
// whole, whatever the machine's locale.
TEST_F(RegisterWindow, DatesInTheInterfaceLanguage)
{
    TFormRegister form;
    Prepare(form);
    form.Refresh();
    ASSERT_TRUE(WaitFor([&] { return !form.Loading(); }, std::chrono::seconds(30)));
    const QLocale before;
    QLocale::setDefault(QLocale(QLocale::Japanese, QLocale::Japan));
    const struct {
        int language;
        const char* expected;
    } cases[] = {
        {kGerman, "22.04.2024"},
        {lang::English, "22/04/2024"},
        {11, "22/4/2024"},      // Greek
        {16, "2024. 04. 22."},  // Hungarian
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expected);
        SetCurrentLanguage(c.language);
        const int late = RowOf(form, QStringLiteral("LATE, A"));
        EXPECT_EQ(form.sorted->index(late, TRegisterModel::LastDownload).data().toString(),
                  QString::fromLatin1(c.expected));
        // Sorted by the time, not by its text.
        EXPECT_EQ(form.sorted->index(late, TRegisterModel::LastDownload).data(TRegisterModel::kSortRole).toLongLong(),
                  kToday - 40 * kDays);
    }
    SetCurrentLanguage(lang::English);
    QLocale::setDefault(before);
}

// The register's own reasons in the interface language, the details filled
// in kept as they were said; a reason from elsewhere stays as it is.
TEST(RegisterTexts, ReasonsInTheInterfaceLanguage)
{
    const struct {
        std::string reason;
        int code;
        QStringList parts;
    } cases[] = {
        {"the card image cannot be read: EF_Places ends early at offset 1200", msg::RegisterReasonCardUnreadable,
         {QStringLiteral("EF_Places ends early"), QStringLiteral("1200")}},
        {"EF_Identification is cut short: 143 bytes announced", msg::RegisterReasonCutShort,
         {QStringLiteral("EF_Identification"), QStringLiteral("143")}},
        {"the file has 20000000 bytes, more than a tachograph download holds", msg::RegisterReasonTooLarge,
         {QStringLiteral("20000000")}},
        {"the file cannot be opened: Permission denied (%1)", msg::RegisterReasonCannotOpen,
         {QStringLiteral("Permission denied (%1)")}},
        {"the VU download holds no overview", msg::RegisterReasonNoOverview, {}},
        {"a stop the register never words", 0, {}},
    };
    SetCurrentLanguage(kGerman);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.reason);
        reg::TRegisterOther other;
        other.kind = reg::TOtherKind::Unreadable;
        other.reason = c.reason;
        QString expected = c.code ? MessageText(c.code) : QString::fromStdString(c.reason);
        if (c.parts.size() == 2)
            expected = expected.arg(c.parts[0], c.parts[1]);
        else if (c.parts.size() == 1)
            expected = expected.arg(c.parts[0]);
        EXPECT_EQ(reg::OtherText(other), MessageText(msg::RegisterUnreadable) + QStringLiteral(": ") + expected);
        if (c.code) {
            EXPECT_NE(MessageText(c.code), MessageTextIn(lang::English, c.code));
        }
    }
    SetCurrentLanguage(lang::English);
}

TEST_F(RegisterWindow, NamesThatAreNotUtf8AreListedAndOpened)
{
    // Named in Latin-1, as files copied from an older system are.
    const std::filesystem::path folder(dir.path().toStdString());
    std::ofstream(folder / "bad\xFFname.txt") << "hi";
    const Bytes card = Card("ES00000000000004", "MULLER", kToday - kDays);
    std::ofstream(folder / "M\xDCLLER.ddd", std::ios::binary)
        .write(reinterpret_cast<const char*>(card.data()), static_cast<std::streamsize>(card.size()));

    TFormRegister form;
    Prepare(form);
    form.Refresh();
    ASSERT_TRUE(WaitFor([&] { return !form.Loading(); }, std::chrono::seconds(30)));
    EXPECT_EQ(form.model->rowCount(), 5);
    QStringList others;
    for (int i = 0; i < form.lvOthers->topLevelItemCount(); ++i)
        others << QFileInfo(form.lvOthers->topLevelItem(i)->text(0)).fileName();
    EXPECT_EQ(others, (QStringList{QString::fromUtf8("bad\uFFFDname.txt"), QStringLiteral("notes.txt")}));

    TFormViewer* viewer = form.OpenRow(RowOf(form, QStringLiteral("MULLER, A")));
    ASSERT_NE(viewer, nullptr);
    EXPECT_TRUE(viewer->lbIdentity->text().contains(QStringLiteral("ES00000000000004")));
    EXPECT_TRUE(viewer->windowTitle().contains(QString::fromUtf8("M\uFFFDLLER.ddd")));
    delete viewer;
}

TEST_F(RegisterWindow, ClosingStopsTheReadingAndTheLanguageFollows)
{
    {
        TFormRegister form;
        Prepare(form);
        form.show();
        form.Refresh();
        form.close();
        EXPECT_FALSE(form.Loading());
    }

    TStartedWindow started(dir.path());
    TFicheDownloadVexa& window = started.window;
    window.show();
    window.btnRegister->click();
    ASSERT_TRUE(window.Register);
    TFormRegister& form = *window.Register;
    EXPECT_TRUE(form.isVisible());
    ASSERT_TRUE(WaitFor([&] { return !form.Loading(); }, std::chrono::seconds(30)));
    EXPECT_EQ(form.model->rowCount(), 4);

    // A new archive: the button reads the register again.
    Write(dir.filePath(QStringLiteral("new.ddd")), Card("ES00000000000009", "NEW", kToday));
    window.btnRegister->click();
    ASSERT_TRUE(WaitFor([&] { return !form.Loading(); }, std::chrono::seconds(30)));
    EXPECT_EQ(form.model->rowCount(), 5);

    window.cbLanguage->setCurrentIndex(kGerman - lang::First);
    window.cbLanguageChange();
    EXPECT_EQ(form.btnRefresh->text(), MessageTextIn(kGerman, msg::RegisterRefresh));
    EXPECT_EQ(form.model->headerData(TRegisterModel::DaysLeft, Qt::Horizontal, Qt::DisplayRole).toString(),
              MessageTextIn(kGerman, msg::RegisterColumnDaysLeft));
    SetCurrentLanguage(lang::English);
}

} // namespace
