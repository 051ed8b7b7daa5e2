// pellkit: the desktop program.
#include "uBoxes.h"
#include "uFicDownloadVexa.h"
#include "uFlags.h"
#include "uLocalization.h"
#include "uScreenshots.h"
#include "uSingleInstance.h"
#include "uTranslation.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QTimer>

#include <exception>

// Parses the command line, hands the files to a program already running if there is one, then
// builds the main window. It either saves screenshots and returns, or runs the event loop; an
// exception from building or running the window ends in an error box and status 1.
int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QCoreApplication::setOrganizationName(QStringLiteral("Morvane"));
    QCoreApplication::setApplicationName(QStringLiteral("Pellkit"));
    QCoreApplication::setApplicationVersion(QStringLiteral(PELLKIT_VERSION));
    QGuiApplication::setDesktopFileName(QStringLiteral("pellkit"));

    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Empties a Vexa and stores its downloads; shows what an archive holds."));
    parser.addHelpOption();
    parser.addVersionOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"),
                                  QStringLiteral("Save pictures of the windows into DIR and quit."),
                                  QStringLiteral("DIR"));
    // The screenshot options work but are left out of --help.
    screenshot.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption screenshotLanguages(QStringLiteral("screenshot-languages"),
                                           QStringLiteral("Interface languages of the pictures (codes)."),
                                           QStringLiteral("CODES"), QStringLiteral("2,3,11"));
    screenshotLanguages.setFlags(QCommandLineOption::HiddenFromHelp);
    QCommandLineOption screenshotVexa(QStringLiteral("screenshot-vexa"),
                                      QStringLiteral("A (simulated) Vexa to download from for the pictures."),
                                      QStringLiteral("DEVICE"));
    screenshotVexa.setFlags(QCommandLineOption::HiddenFromHelp);
    parser.addOption(screenshot);
    parser.addOption(screenshotLanguages);
    parser.addOption(screenshotVexa);
    parser.addPositionalArgument(QStringLiteral("FILE"),
                                 QStringLiteral("A driver card image or VU download to open in the viewer."),
                                 QStringLiteral("[FILE...]"));
    // QCommandLineParser::process handles --help and --version and quits on unknown options before
    // anything else starts.
    parser.process(app);

    // A program already runs for this user: it opens the files, this one ends.
    TSingleInstance instance(TSingleInstance::DefaultName());
    const bool screenshots = parser.isSet(screenshot);
    // A screenshot run neither hands over nor listens, so it can run beside an open program and
    // never receives its files.
    if (!screenshots) {
        // True when a running instance took the files; this process then ends at once with 0.
        if (instance.HandOver(parser.positionalArguments()))
            return 0;
        // Only the first program listens, for the files that later starts hand over.
        instance.Listen();
    }

    // Resources and the icon are set up before any window is built.
    InitUiResources();
    QApplication::setWindowIcon(ApplicationIcon());

    try {
        TFicheDownloadVexa window;
        window.LoadLanguage();
        window.LoadDestination();
        window.CreateDialogs();

        if (screenshots) {
            QList<int> languages;
            // Codes are split on commas, and a code that is not a number becomes 0; a list with no
            // codes falls back to French.
            for (const QString& c : parser.value(screenshotLanguages).split(QLatin1Char(','), Qt::SkipEmptyParts))
                languages << c.trimmed().toInt();
            if (languages.isEmpty())
                languages << lang::French;
            // A screenshot run returns the status of SaveScreenshots without showing the window or
            // entering the event loop.
            return SaveScreenshots(window, parser.value(screenshot), languages, parser.value(screenshotVexa),
                                   parser.positionalArguments());
        }

        window.show();
        // Files from later starts bring this window forward and open in it.
        QObject::connect(&instance, &TSingleInstance::FilesReceived, &window, [&window](const QStringList& files) {
            window.BringToFront();
            window.OpenFiles(files);
        });
        // The files named on the command line, once the window is up.
        if (const QStringList files = parser.positionalArguments(); !files.isEmpty())
            QTimer::singleShot(0, &window, [&window, files] { window.OpenFiles(files); });
        // The spool report is also deferred to the running loop.
        QTimer::singleShot(0, &window, &TFicheDownloadVexa::ReportSpoolLeftovers);
        return QApplication::exec();
    } catch (const ESQLite& e) {
        // Without its catalogue the program has nothing to say: name the file at least.
        TMessageBoxes().ErrorBox(QString::fromLocal8Bit(e.what()) + QLatin1Char('\n') + CataloguePath());
        return 1;
    } catch (const std::exception& e) {
        TMessageBoxes().ErrorBox(QString::fromLocal8Bit(e.what()));
        return 1;
    }
}
