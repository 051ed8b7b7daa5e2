/*
 * Shows what one download or store produced in a dialog. Each archive report becomes a row with
 * its name, its size and its outcome, plus the kind and the holder or vehicle read back from its
 * file in the destination. The rows sit under the account's summary and above its notes.
 * Activating a row that has a file accepts the dialog with that path for the caller to open, and
 * the folder button shows the destination.
 */
#include "uFormArchives.h"

#include "uFormSupport.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uPathQt.h"
#include "uRegisterFile.h"
#include "uRegisterTexts.h"
#include "uTranslation.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

QStringList TDownloadAccount::NoteTexts() const
{
    // Calls each stored function in order, so the texts are rebuilt on every call; an account with
    // no notes gives an empty list.
    QStringList texts;
    for (const auto& note : notes)
        texts << note();
    return texts;
}

TFormArchives::TFormArchives(const TDownloadAccount& account, int languageCode, QWidget* parent)
    : QDialog(parent), destination_(account.destination)
{
    setObjectName(QStringLiteral("FormArchives"));
    ApplyCharset(*this, TahomaFont(), LanguageCharset(languageCode));
    setWindowTitle(MessageText(msg::ArchivesTitle));
    resize(820, 380);

    Label1 = new QLabel(account.summary, this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setWordWrap(true);

    lvArchives = new QTreeWidget(this);
    lvArchives->setObjectName(QStringLiteral("lvArchives"));
    lvArchives->setRootIsDecorated(false);
    lvArchives->setSelectionMode(QAbstractItemView::ExtendedSelection);
    lvArchives->setHeaderLabels({MessageText(msg::ColumnName), MessageText(msg::RegisterColumnKind),
                                 MessageText(msg::ColumnHolderOrVehicle), MessageText(msg::ColumnSize),
                                 MessageText(msg::ColumnOutcome)});
    for (const TArchiveReport& report : account.archives) {
        const QStringList texts = RowTexts(report);
        // A report without a file name gets no path. Its row shows report.name, leaves the kind
        // and holder columns empty, and cannot be opened.
        const QString path = report.fileName.isEmpty() ? QString() : QDir(destination_).filePath(report.fileName);
        QStringList identity = path.isEmpty() ? QStringList() : IdentityTexts(path);
        // Padding to two entries lets identity[0] and identity[1] be read even when IdentityTexts
        // returns an empty list.
        identity.resize(2);
        auto* row = new QTreeWidgetItem(lvArchives, {texts[0], identity[0], identity[1], texts[1], texts[2]});
        row->setTextAlignment(ColSize, Qt::AlignRight | Qt::AlignVCenter);
        row->setToolTip(ColName, QDir::toNativeSeparators(QDir(destination_).filePath(row->text(ColName))));
        // The full path is kept in the row's user data, empty for rows without a file.
        row->setData(ColName, Qt::UserRole, path);
    }
    lvArchives->header()->setStretchLastSection(true);
    for (const int c : {ColName, ColKind, ColWho, ColSize})
        lvArchives->resizeColumnToContents(c);
    // Activating a row without a path does nothing and the dialog stays open.
    connect(lvArchives, &QTreeWidget::itemActivated, this, [this](QTreeWidgetItem* item) {
        chosen_ = item->data(ColName, Qt::UserRole).toString();
        if (!chosen_.isEmpty())
            accept();
    });

    Label2 = new QLabel(account.NoteTexts().join(QLatin1Char('\n')), this);
    Label2->setObjectName(QStringLiteral("Label2"));
    Label2->setWordWrap(true);
    Label2->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The notes label is hidden when the account has no notes.
    Label2->setVisible(!account.notes.isEmpty());

    btnOpenFolder = new QPushButton(MessageText(msg::OpenFolder), this);
    btnOpenFolder->setObjectName(QStringLiteral("btnOpenFolder"));
    // Without a destination there is no folder to open.
    btnOpenFolder->setEnabled(!destination_.isEmpty());
    connect(btnOpenFolder, &QPushButton::clicked, this, &TFormArchives::btnOpenFolderClick);
    btnClose = new QPushButton(MessageText(msg::Ok), this);
    btnClose->setObjectName(QStringLiteral("btnClose"));
    btnClose->setDefault(true);
    connect(btnClose, &QPushButton::clicked, this, &QDialog::accept);

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnOpenFolder);
    buttons->addStretch(1);
    buttons->addWidget(btnClose);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(lvArchives, 1);
    layout->addWidget(Label2);
    layout->addLayout(buttons);
}

QStringList TFormArchives::RowTexts(const TArchiveReport& report)
{
    // Falls back to report.name when there is no file name.
    const QString name = report.fileName.isEmpty() ? report.name : report.fileName;
    QString outcome;
    switch (report.outcome) {
    case TArchiveOutcome::Written: outcome = MessageText(msg::OutcomeWritten); break;
    case TArchiveOutcome::SkippedIdentical: outcome = MessageText(msg::OutcomeAlreadyThere); break;
    case TArchiveOutcome::WrittenUnderOtherName: outcome = MessageText(msg::OutcomeOtherName).arg(report.name); break;
    case TArchiveOutcome::Failed: outcome = MessageText(msg::OutcomeFailed); break;
    }
    // The size is formatted by the current locale, for example 2048 bytes shows as "2.00 KiB" in
    // an English locale.
    return {name, QLocale().formattedDataSize(report.bytes), outcome};
}

QStringList TFormArchives::IdentityTexts(const QString& path)
{
    // No certificates: only who the archive is of, not whether it is sound.
    const reg::TFileFacts facts = reg::ReadRegisterFile(PathOfQString(path), {});
    const auto utf8 = [](const std::string& text) { return QString::fromStdString(text); };
    switch (facts.kind) {
    case reg::TFileKind::DriverCard:
        return {reg::KindText(reg::TEntityKind::DriverCard),
                facts.holder.empty() ? utf8(facts.cardNumber) : utf8(facts.holder)};
    case reg::TFileKind::VehicleUnit:
        return {reg::KindText(reg::TEntityKind::VehicleUnit),
                facts.registration.empty() ? utf8(facts.vin) : utf8(facts.registration)};
    default: break;
    }
    return {};
}

void TFormArchives::btnOpenFolderClick() { ShowFolder(destination_); }
