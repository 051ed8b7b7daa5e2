#include "uRegisterTexts.h"

#include "uMessageCodes.h"
#include "uTranslation.h"
#include "uViewText.h"

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <QTimeZone>

namespace {

QString ShortDate(QDate date)
{
    // Some locales write two-digit years: ambiguous for an expiry or a deadline.
    QString format = QLocale().dateFormat(QLocale::ShortFormat);
    if (!format.contains(QStringLiteral("yyyy")))
        format.replace(QStringLiteral("yy"), QStringLiteral("yyyy"));
    return QLocale().toString(date, format);
}

} // namespace

namespace reg {

QString KindText(TEntityKind kind)
{
    return MessageText(kind == TEntityKind::DriverCard ? msg::RegisterKindDriverCard : msg::RegisterKindVehicleUnit);
}

QString DueText(TDueState due)
{
    switch (due) {
    case TDueState::Overdue: return MessageText(msg::RegisterOverdue);
    case TDueState::DueSoon: return MessageText(msg::RegisterDueSoon);
    case TDueState::Ok: break;
    }
    return MessageText(msg::RegisterDueOk);
}

QString VerdictText(views::TVerdict verdict)
{
    switch (verdict) {
    case views::TVerdict::Valid: return MessageText(msg::RegisterVerdictValid);
    case views::TVerdict::Invalid: return MessageText(msg::RegisterVerdictInvalid);
    case views::TVerdict::NotCheckable: break;
    }
    return MessageText(msg::RegisterVerdictNotCheckable);
}

QString OtherText(const TRegisterOther& other)
{
    switch (other.kind) {
    case TOtherKind::Generation2: return MessageText(msg::RegisterGeneration2);
    case TOtherKind::Unreadable: {
        QString text = MessageText(msg::RegisterUnreadable);
        // The reader's reason stays English, as everywhere it is shown.
        if (!other.reason.empty())
            text += QStringLiteral(": ") + QString::fromStdString(other.reason);
        return text;
    }
    case TOtherKind::InvalidSignature: return MessageText(msg::RegisterInvalidSignature);
    case TOtherKind::FutureDownload:
        return MessageText(msg::RegisterFutureDownload).arg(QString::fromStdString(views::IsoDate(other.download)));
    case TOtherKind::NotTachograph: break;
    }
    return MessageText(msg::RegisterNotTachograph);
}

QString DownloadDateText(std::uint32_t time)
{
    if (time == 0)
        return MessageText(msg::RegisterNoDownload);
    return QString::fromStdString(views::IsoDate(time));
}

QString LocaleDownloadDateText(std::uint32_t time)
{
    if (time == 0)
        return MessageText(msg::RegisterNoDownload);
    return ShortDate(QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc()).date());
}

QString LocaleDateText(const std::string& isoDate)
{
    const QString text = QString::fromStdString(isoDate);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    return date.isValid() ? ShortDate(date) : text;
}

QString DaysLeftText(int daysLeft)
{
    return daysLeft < 0 ? MessageText(msg::RegisterDaysOverdue).arg(-static_cast<qint64>(daysLeft))
                        : QString::number(daysLeft);
}

} // namespace reg
