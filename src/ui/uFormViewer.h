#pragma once
// The viewer of one archive (a driver card image or a VU download) of either
// generation, told by its content: the identification, the generation shown
// and the signature verdict at the top, then tabs with the chart of the
// driver's days, the lists, each signed part's verdict and the display tree
// of the records. A smart tachograph's positions open in the system's map
// application. It follows the interface language.

#include "uCardView.h"
#include "uImageKind.h"
#include "uVerifyView.h"
#include "uVuView.h"

#include <QList>
#include <QString>
#include <QUrl>
#include <QWidget>

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

class QAbstractScrollArea;
class QLabel;
class QPushButton;
class QTabWidget;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;
class TDriverCardImage;
class TActivityPanel;
class TVuDownload;
namespace report {
struct TComplianceReport;
}

// The cells of one column of a viewer's list that open positions: urls[i]
// for row i, empty for none.
struct TListLinks {
    int column = -1;
    QList<QUrl> urls;
};

class TFormViewer : public QWidget {
    Q_OBJECT
public:
    explicit TFormViewer(QWidget* parent = nullptr);
    ~TFormViewer() override;

    // Reads the file and shows what it holds; false, with Problem() saying
    // why, when it holds nothing this viewer reads.
    bool OpenFile(const QString& path);
    bool OpenBytes(std::vector<std::uint8_t> bytes, const QString& path);
    // Why the last opening failed, or what of the file could not be read.
    const QString& Problem() const { return problem_; }
    const QString& FilePath() const { return path_; }
    TImageKind Kind() const { return image_.kind; }

    void ApplyLanguage(int code);

    // Rebuilt with every language: valid until the next ApplyLanguage.
    QLabel* lbIdentity = nullptr;
    QLabel* lbVerdict = nullptr;
    QLabel* lbProblem = nullptr;
    QTabWidget* pcTabs = nullptr;
    QList<TActivityPanel*> activityPanels; // one per slot (a card has one)
    QTreeWidget* lvSignatures = nullptr;
    QTreeWidget* tvRecords = nullptr;      // filled as its items are opened
    QTreeWidget* lvNotes = nullptr;        // what the reader met off the layout; none when nothing
    // The compliance tab of a card: none for a VU download.
    QTreeWidget* lvInfringements = nullptr;
    QTreeWidget* lvWeeks = nullptr;
    QLabel* lbCompliance = nullptr;
    QPushButton* btnSavePdf = nullptr;
    QPushButton* btnPrint = nullptr;
    QLabel* lbCalibration = nullptr;       // a VU's last calibration and the next due; none for a card

    // The text of the generation the window shows, as the identity says it.
    QString GenerationText() const;

    // The display tree's items below item, made when it is first opened.
    void ExpandRecord(QTreeWidgetItem* item);
    // Hands a position's geo: address to the system; an error box, with
    // the position to copy, when nothing there opens it.
    void OpenPosition(const QUrl& url, const QString& shown);
    // The scrolling page of the tab shown: a list, or the chart of a day panel.
    QAbstractScrollArea* CurrentScrollArea() const;
    // A page down (1) or up (-1) in it; 0 back to its top.
    void ScrollBy(int pages);

    // The card's driving and rest rules checked, as the printed report
    // gives them; null for a VU download.
    const report::TComplianceReport* Compliance() const { return compliance_.get(); }
    // The report as a PDF at path, through a temporary file: false, with
    // error, when it could not be written.
    bool SaveCompliancePdf(const QString& path, QString& error) const;
    // Brings the day of the infringement in the list's item into view in the chart.
    void ShowInfringement(QTreeWidgetItem* item);

private:
    void Fill();
    // In uFormViewerCompliance.cpp.
    void AnalyseCompliance();
    void AddComplianceTab();
    void ChooseAndSavePdf();
    void PrintCompliance();
    QWidget* IdentityBox();
    void AddCardTabs();
    void AddVuTabs();
    // Generation-2 lists, in uFormViewerSmart.cpp.
    void AddCardGnssTabs();
    void AddVuGnssTabs();
    void AddNotes(const QList<QStringList>& notes);
    QTabWidget* PositionsGroup();
    void IntoGroup(QTabWidget* group, QTreeWidget* list);
    // Before the items join the list: one change each after would re-sort it.
    void MakeLinks(QTreeWidget* list, const QList<QTreeWidgetItem*>& items, const TListLinks& links);
    void AddCalibrations(const views::TVuTechnicalView& technical);
    void AddSignatures();
    void AddRecords();
    // An empty list with the viewer's look and the columns' headings.
    static QTreeWidget* NewList(const char* name, const QList<int>& columns);
    QTreeWidget* AddList(const char* name, int caption, const QList<int>& columns,
                         const QList<QStringList>& rows, const TListLinks& links = {});

    std::vector<std::uint8_t> bytes_;
    TImage image_;
    QString path_;
    QString problem_;
    std::unique_ptr<TDriverCardImage> card_;
    std::unique_ptr<TVuDownload> download_;
    std::optional<views::TCardView> cardView_;
    std::optional<views::TVuView> vuView_;
    views::TVerification verification_;
    std::unique_ptr<report::TComplianceReport> compliance_;
    int language_ = 0;
    QWidget* content_ = nullptr;
    QVBoxLayout* layout_ = nullptr;
};

// A new viewer window of path, shown, deleted when closed; none, the reason
// told in an error box, when the file holds nothing the viewer reads.
TFormViewer* OpenViewer(const QString& path, int languageCode, QWidget* parent = nullptr);
