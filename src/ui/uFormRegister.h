#pragma once
// The register window: one row per driver card and vehicle unit of the
// archive folders, with its last download, when the next is due and how
// many days are left; overdue rows and rows due within 7 days marked in
// colour and in words. The register is read on a worker thread, so that a
// large folder never holds the main window; closing the window stops it.
// A search field and two filters narrow the rows of a large fleet; Enter or
// a double click opens the viewer on a row's latest archive, and its context
// menu opens it, shows its folder or copies the row.

#include "uRegister.h"

#include <QAbstractTableModel>
#include <QSortFilterProxyModel>
#include <QStringList>
#include <QString>
#include <QWidget>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QTableView;
class QThread;
class QTreeWidget;
class TFormViewer;

class TRegisterModel : public QAbstractTableModel {
    Q_OBJECT
public:
    enum Column { State, Kind, CardNumber, Holder, Registration, Vin, Nation, CardExpiry, Validity, LastDownload,
                  NextDue, DaysLeft, Calibration, Signature, Archives, Infringements, ColumnCount };
    // What sorting compares: numbers and times, not their texts.
    static constexpr int kSortRole = Qt::UserRole + 1;

    explicit TRegisterModel(QObject* parent = nullptr);
    void SetRows(std::vector<reg::TRegisterRow> rows);
    const std::vector<reg::TRegisterRow>& Rows() const { return rows_; }
    // Captions anew in the interface language.
    void Retranslate();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

    static QString StateText(reg::TDueState due);
    // "3 (1 VSI, 0 MSI)"; empty when not counted.
    static QString InfringementText(const std::optional<reg::TInfringementCount>& count);

private:
    std::vector<reg::TRegisterRow> rows_;
};

// The rows a search and the filters let through. It reads the rows, not
// the columns, so that a column added to the table needs nothing here.
class TRegisterFilter : public QSortFilterProxyModel {
    Q_OBJECT
public:
    enum class TState { All, Overdue, DueSoon };
    enum class TKind { All, DriverCards, VehicleUnits };

    explicit TRegisterFilter(QObject* parent = nullptr);
    // Words found, in any case, in the holder, card number, registration or VIN.
    void SetSearch(const QString& text);
    void SetState(TState state);
    void SetKind(TKind kind);
    bool Accepts(const reg::TRegisterRow& row) const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex& sourceParent) const override;

private:
    QStringList words_;
    TState state_ = TState::All;
    TKind kind_ = TKind::All;
};

class TFormRegister : public QWidget {
    Q_OBJECT
public:
    explicit TFormRegister(QWidget* parent = nullptr);
    ~TFormRegister() override;

    // The folders the register reads (the main window's destination).
    void SetFolders(std::vector<std::filesystem::path> folders);
    // Reads the register anew on the worker thread; a reading under way is
    // stopped and started again.
    void Refresh();
    bool Loading() const { return worker_ != nullptr; }
    void ApplyLanguage(int code);

    // The register last read.
    const reg::TRegister& Register() const { return register_; }
    // The viewer on the archive of a row of the table (as shown, sorted).
    TFormViewer* OpenRow(int row);

    // Seams for the tests: today's time and the cache.
    std::function<std::uint32_t()> Today;
    std::filesystem::path CacheFile;

    QLabel* lbStatus;
    QProgressBar* pbReading;
    QPushButton* btnRefresh;
    QLineEdit* edSearch;
    QLabel* lbState;
    QComboBox* cbState; // all, overdue, due within 7 days
    QLabel* lbKind;
    QComboBox* cbKind;  // all, driver cards, vehicle units
    QTableView* tvRegister;
    TRegisterModel* model;
    TRegisterFilter* sorted;
    QLabel* lbOthers;
    QTreeWidget* lvOthers;

signals:
    // Each reading's end, also a stopped one.
    void Loaded();
    void ViewerOpened(TFormViewer* viewer);

public slots:
    // The context menu's actions on the current row.
    void OpenCurrentFolder();
    void CopyCurrent();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void ShowContextMenu(const QPoint& at);
    void ApplyFilters();
    // counting: the drivers' infringements, after the files.
    void ShowProgress(std::size_t done, std::size_t total, bool counting = false);
    void ShowRegister();
    void ShowStatus();
    void Stop();

    std::vector<std::filesystem::path> folders_;
    reg::TRegister register_;
    QString error_;
    bool loaded_ = false;
    int language_ = 0;
    QThread* worker_ = nullptr;
    std::shared_ptr<std::atomic<bool>> cancel_;
    bool again_ = false;
};
