/*
 * Drives the download window through each given language and writes a PNG of each window, dialog
 * and drop-down list as it appears, printing each written path on standard output and each failure
 * on standard error. While it runs, every message box goes to a printer that answers no, so no
 * step waits for a click. Modal dialogs are caught by a polling timer armed before the call that
 * opens them, which grabs and then rejects the dialog. With a Vexa port it also runs a download
 * and pictures the archives, register and viewer; with viewer files it pictures each file in the
 * viewer. Each step folds its result into one flag, so one failed picture does not stop the rest
 * but makes the result 1.
 */
#include "uScreenshots.h"

#include "uBoxes.h"
#include "uDayChart.h"
#include "uFicConfigVexa.h"
#include "uFicConfigVexaDateTime.h"
#include "uFicDownloadVexa.h"
#include "uFlags.h"
#include "uFormExtension.h"
#include "uFormArchives.h"
#include "uFormRegister.h"
#include "uFormViewer.h"
#include "uLocalization.h"
#include "uRadioGroup.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTabWidget>
#include <QThread>
#include <QTimer>
#include <QTreeWidget>

#include <cstdio>
#include <functional>

namespace {

// Ten rounds of events with a 20 ms pause after each, about 200 ms in all; every picture below is
// taken only after this.
void Settle()
{
    // Let the window system map and paint what was just shown.
    for (int i = 0; i < 10; ++i) {
        QApplication::processEvents();
        QThread::msleep(20);
    }
}

// The file names' language: fr, en, de, el, ...
QString LanguageTag(int code)
{
    // The first two letters of the language's locale, so a locale "fr_FR" gives "fr"; a code with
    // no known language falls back to its number, which keeps file names apart.
    const lang::TLanguage* language = lang::FindLanguage(code);
    return language ? QString::fromLatin1(language->locale).left(2) : QString::number(code);
}

// True on success, so callers can write "Save(...) && ok": Save runs first and always, and one
// failure still leaves ok false.
bool Save(const QPixmap& picture, const QString& path)
{
    if (picture.save(path, "PNG")) {
        std::printf("%s\n", qPrintable(QDir::toNativeSeparators(path)));
        return true;
    }
    std::fprintf(stderr, "cannot write %s\n", qPrintable(QDir::toNativeSeparators(path)));
    return false;
}

// No box may wait for a click here: each is printed and answered no.
class TPrintedBoxes : public IBoxes {
public:
    void MessageBox(const QString& text, QWidget*) override { Print(text); }
    void InformationBox(const QString& text) override { Print(text); }
    void ErrorBox(const QString& text) override { Print(text); }
    // False takes the negative choice of every question, so nothing blocks the unattended run.
    bool QuestionBox(const QString& text, const QString&, const QString&) override
    {
        Print(text);
        return false;
    }
    // Set by any box and never reset; the download step reads it as a failed download.
    bool shown = false;

private:
    void Print(const QString& text)
    {
        shown = true;
        std::fprintf(stderr, "box: %s\n", qPrintable(text));
    }
};

// The window with what pops up over it (a list that drops down).
QPixmap WithPopup(QWidget& window, QWidget& popup)
{
    // A drop-down list is a top-level window of its own, so grabbing the window leaves it out.
    QPixmap picture = window.grab();
    QPainter painter(&picture);
    // Both corners are taken in global coordinates, so the difference is the popup's place in the
    // window: a window at (100,100) and a popup at (150,180) paint the popup at (50,80).
    painter.drawPixmap(popup.mapToGlobal(QPoint()) - window.mapToGlobal(QPoint()), popup.grab());
    return picture;
}

// The next modal dialog of type D, once it is up: act on it, then close it.
template <class D> void WhenModal(std::function<void(D&)> act)
{
    // Must be armed before the call that opens the dialog, since that call blocks in the dialog's
    // own event loop, where this timer keeps firing every 50 ms. Timer and clock live on the heap
    // because the lambda outlives this function.
    auto* timer = new QTimer;
    auto* waited = new QElapsedTimer;
    waited->start();
    QObject::connect(timer, &QTimer::timeout, [timer, waited, act] {
        auto* dialog = qobject_cast<D*>(QApplication::activeModalWidget());
        // No such dialog yet and under 10 s: try again on the next tick; after 10 s the timer is
        // freed without saving anything.
        if (!dialog && waited->elapsed() < 10000)
            return;
        timer->stop();
        // deleteLater, because the timer is emitting this very timeout.
        timer->deleteLater();
        delete waited;
        if (dialog) {
            Settle();
            act(*dialog);
            // Rejecting closes the dialog as Cancel would, which returns control to the call that
            // opened it.
            dialog->reject();
        }
    });
    timer->start(50);
}

// The register of the destination after the download, and the viewer on
// the archive with the most days, its chart and its records.
bool SaveRegisterAndViewer(TFicheDownloadVexa& window, const QDir& dir, const QList<int>& languages)
{
    bool ok = true;
    QString best;
    std::size_t bestDays = 0;
    // Each archive of the download is opened in a throwaway viewer to count the days in its first
    // activity panel's chart; ">=" lets a later archive with an equal count win, and one that does
    // not open is passed over. An archive without a file name is looked for under its name.
    for (const TArchiveReport& report : window.Account.archives) {
        const QString path = QDir(window.DestinationDir).filePath(report.fileName.isEmpty() ? report.name : report.fileName);
        TFormViewer probe;
        if (probe.OpenFile(path) && !probe.activityPanels.isEmpty() &&
            probe.activityPanels.front()->chart->Days().size() >= bestDays) {
            best = path;
            bestDays = probe.activityPanels.front()->chart->Days().size();
        }
    }
    for (int code : languages) {
        const QString tag = LanguageTag(code);
        // The combo's index is the code less lang::First; cbLanguageChange then applies the
        // choice.
        window.cbLanguage->setCurrentIndex(code - lang::First);
        window.cbLanguageChange();
        window.btnRegisterClick();
        QElapsedTimer waited;
        waited.start();
        // Up to 60 s while the register is still loading, 50 ms of events at a time; if it has not
        // finished, it is pictured as it stands.
        while (window.Register && window.Register->Loading() && waited.elapsed() < 60000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        if (window.Register) {
            Settle();
            ok = Save(window.Register->grab(), dir.filePath(QStringLiteral("register-%1.png").arg(tag))) && ok;
            window.Register->close();
        }
        // No archive had activity: only the registers are pictured.
        if (best.isEmpty())
            continue;
        // A viewer that does not open counts as a failure and skips this language's viewer
        // pictures.
        TFormViewer* viewer = OpenViewer(best, code, &window);
        if (!viewer) {
            ok = false;
            continue;
        }
        Settle();
        ok = Save(viewer->grab(), dir.filePath(QStringLiteral("viewer-%1.png").arg(tag))) && ok;
        viewer->pcTabs->setCurrentWidget(viewer->tvRecords);
        // The holder's identification opened to its fields.
        if (QTreeWidgetItem* root = viewer->tvRecords->topLevelItem(0)) {
            // Only children of the first top-level item whose text starts with EF_Identification
            // are expanded, together with each of their own children.
            for (int i = 0; i < root->childCount(); ++i) {
                QTreeWidgetItem* file = root->child(i);
                if (!file->text(0).startsWith(QStringLiteral("EF_Identification")))
                    continue;
                viewer->tvRecords->expandItem(file);
                for (int j = 0; j < file->childCount(); ++j)
                    viewer->tvRecords->expandItem(file->child(j));
            }
        }
        Settle();
        ok = Save(viewer->grab(), dir.filePath(QStringLiteral("viewer-records-%1.png").arg(tag))) && ok;
        viewer->close();
    }
    return ok;
}

// The viewer on each file given, on the first of its tabs that shows
// positions: what smart tachographs add.
bool SaveViewerFiles(TFicheDownloadVexa& window, const QDir& dir, const QList<int>& languages,
                     const QStringList& files)
{
    bool ok = true;
    for (int code : languages) {
        const QString tag = LanguageTag(code);
        window.cbLanguage->setCurrentIndex(code - lang::First);
        window.cbLanguageChange();
        // Every file in every language; a file that does not open marks the failure and the other
        // files still follow.
        for (const QString& file : files) {
            TFormViewer* viewer = OpenViewer(file, code, &window);
            if (!viewer) {
                ok = false;
                continue;
            }
            // A viewer without a pcPositions tab is pictured on the tab it opened on.
            if (auto* positions = viewer->findChild<QTabWidget*>(QStringLiteral("pcPositions"))) {
                viewer->pcTabs->setCurrentWidget(positions);
                // The border crossings, on version 2 data.
                positions->setCurrentIndex(positions->count() > 1 ? 1 : 0);
            }
            Settle();
            // completeBaseName drops only the last suffix, so "a.b.ddd" in English gives
            // viewer-a.b-en.png.
            const QString base = QFileInfo(file).completeBaseName();
            ok = Save(viewer->grab(), dir.filePath(QStringLiteral("viewer-%1-%2.png").arg(base, tag))) && ok;
            // The events and faults: their names and times in the language.
            if (auto* incidents = viewer->findChild<QTreeWidget*>(QStringLiteral("lvIncidents"));
                incidents && incidents->topLevelItemCount() > 0) {
                viewer->pcTabs->setCurrentWidget(incidents);
                Settle();
                ok = Save(viewer->grab(), dir.filePath(QStringLiteral("viewer-%1-events-%2.png").arg(base, tag))) && ok;
            }
            viewer->close();
        }
    }
    return ok;
}

} // namespace

int SaveScreenshots(TFicheDownloadVexa& window, const QString& directory, const QList<int>& languages,
                    const QString& vexaPort, const QStringList& viewerFiles)
{
    TPrintedBoxes boxes;
    // Replaces the boxes before anything can raise one; Restore's destructor hands back null on
    // every return, the early one included.
    SetBoxes(&boxes);
    struct Restore {
        ~Restore() { SetBoxes(nullptr); }
    } restore;
    // mkpath succeeds when the directory already exists.
    if (!QDir().mkpath(directory)) {
        std::fprintf(stderr, "cannot create %s\n", qPrintable(QDir::toNativeSeparators(directory)));
        return 1;
    }
    const QDir dir(directory);
    bool ok = true;
    window.show();
    window.activateWindow();
    if (!vexaPort.isEmpty()) {
        // The simulator's pseudo-terminal is no port the system lists: it
        // joins the list under the simulator's name.
        window.ListPorts = [vexaPort] {
            QList<TDetectedPort> ports = DetectedSerialPorts();
            ports.push_back({vexaPort, QStringLiteral("vexa-sim")});
            return ports;
        };
        window.cbPortDevice->setEditText(vexaPort);
        window.rgPortCom->SetItemIndex(5); // the device entry
        // rgPortComClick applies the chosen entry as a click would.
        window.rgPortComClick();
    }
    // The flag chosen as a user chooses it, then the window as it shows.
    const auto mainWindow = [&](int code, const QString& name) {
        window.cbLanguage->setCurrentIndex(code - lang::First);
        window.cbLanguageChange();
        Settle();
        ok = Save(window.grab(), dir.filePath(QStringLiteral("%1-%2.png").arg(name, LanguageTag(code)))) && ok;
    };
    for (int code : languages) {
        const QString tag = LanguageTag(code);
        mainWindow(code, QStringLiteral("main"));

        // The flag list is pictured once, in the first language, under a name without a language
        // tag.
        if (code == languages.front()) {
            window.cbLanguage->showPopup();
            Settle();
            QWidget* popup = window.cbLanguage->view()->window();
            ok = Save(popup->grab(), dir.filePath(QStringLiteral("main-flags.png"))) && ok;
            window.cbLanguage->hidePopup();
        }

        TFicheConfigVexa& config = *window.FicheConfigVexa;
        config.ApplyLanguage(code);
        config.show();
        Settle();
        ok = Save(config.grab(), dir.filePath(QStringLiteral("configuration-%1.png").arg(tag))) && ok;
        config.hide();

        // A fresh clock dialog each language, on the stack, so it ends with the iteration.
        TFicheConfigVexaDateTime clock;
        clock.ApplyLanguage(code);
        clock.LoadClockSetting();
        clock.show();
        Settle();
        ok = Save(clock.grab(), dir.filePath(QStringLiteral("clock-%1.png").arg(tag))) && ok;
        clock.hide();

        TFormExtension& extension = *window.FormExtension;
        extension.SelectFormats(window.VehicleArchiveFormat, window.CardArchiveFormat);
        extension.show();
        Settle();
        ok = Save(extension.grab(), dir.filePath(QStringLiteral("extensions-%1.png").arg(tag))) && ok;
        extension.hide();

        window.cbPortDevice->showPopup();
        Settle();
        // Grabbed with WithPopup, so the open port list shows over the window.
        ok = Save(WithPopup(window, *window.cbPortDevice->view()->window()),
                  dir.filePath(QStringLiteral("ports-%1.png").arg(tag))) &&
             ok;
        window.cbPortDevice->hidePopup();

        // The chooser as the destination button opens it, left with Cancel.
        WhenModal<QFileDialog>([&](QFileDialog& chooser) {
            ok = Save(chooser.grab(), dir.filePath(QStringLiteral("folder-%1.png").arg(tag))) && ok;
        });
        window.btnDestinationClick();
    }

    if (!vexaPort.isEmpty()) {
        // A download that lets the Vexa delete its data, then its account in
        // each language.
        window.cbLanguage->setCurrentIndex(languages.front() - lang::First);
        window.cbLanguageChange();
        // Cleared, so the download lets the device delete its data.
        window.cbNePasEffacer->setChecked(false);
        window.btnDownloading->click();
        QElapsedTimer waited;
        waited.start();
        // Up to 120 s while a worker exists, 50 ms of events at a time.
        while (window.Worker && waited.elapsed() < 120000)
            QApplication::processEvents(QEventLoop::AllEvents, 50);
        // A worker still running, any box shown, or no archives counts as a failed download; the
        // pictures that follow are still taken.
        if (window.Worker || boxes.shown || window.Account.archives.isEmpty()) {
            std::fprintf(stderr, "the download from %s did not end with archives\n", qPrintable(vexaPort));
            ok = false;
        }
        for (int code : languages) {
            const QString tag = LanguageTag(code);
            mainWindow(code, QStringLiteral("main-done"));
            // Armed before the click, which blocks in the archives dialog until it is grabbed and
            // rejected.
            WhenModal<TFormArchives>([&](TFormArchives& list) {
                ok = Save(list.grab(), dir.filePath(QStringLiteral("archives-%1.png").arg(tag))) && ok;
            });
            window.btnArchives->click();
        }
        // Called before "&& ok", so its pictures are taken even when ok is already false.
        ok = SaveRegisterAndViewer(window, dir, languages) && ok;
    }
    if (!viewerFiles.isEmpty())
        ok = SaveViewerFiles(window, dir, languages, viewerFiles) && ok;
    window.hide();
    // The exit code: 0 only when every picture and the download succeeded.
    return ok ? 0 : 1;
}
