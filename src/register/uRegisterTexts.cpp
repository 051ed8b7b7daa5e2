/*
 * Turns the register's states, verdicts, dates and unreadable-file reasons into text in the
 * interface language, using the message catalogue. A reason kept in English is matched against the
 * register's own forms. Each form is turned once into an anchored regular expression whose groups
 * recover the parts that were filled in, and the reason is then said again through the catalogue
 * with those parts. Any reason that matches no form comes back unchanged. Dates come out either as
 * ISO 8601 from views::IsoDate or in the interface language's own form, chosen by each caller's
 * flag.
 */
#include "uRegisterTexts.h"

#include "uLocaleTime.h"
#include "uLocalization.h"
#include "uMessageCodes.h"
#include "uTranslation.h"
#include "uViewText.h"

#include "uRegisterReasons.h"

#include <QDate>
#include <QRegularExpression>
#include <QStringList>
#include <QDateTime>
#include <QTimeZone>

#include <iterator>
#include <vector>

namespace {

// The register's reasons and the words that say them. A reason of another
// source (a reader's, or one a cache of an older program kept) stays as
// it was said, in English, as everywhere the readers' details are shown.
struct TReasonText {
    // The form exactly as uRegisterReasons declares it, %1 and %2 included. It must be the same
    // string that Fill started from, or a kept reason no longer matches its pattern.
    const char* english;
    int code;
};
// Tried in this order and the first match wins. Each entry's catalogue text takes the same number
// of parts as its English form.
constexpr TReasonText kReasonTexts[] = {
    {reg::reason::kCardUnreadable, msg::RegisterReasonCardUnreadable},
    {reg::reason::kForeignLayout, msg::RegisterReasonForeignLayout},
    {reg::reason::kNoIdentification, msg::RegisterReasonNoIdentification},
    {reg::reason::kCutShort, msg::RegisterReasonCutShort},
    {reg::reason::kNoCardNumber, msg::RegisterReasonNoCardNumber},
    {reg::reason::kNoOverview, msg::RegisterReasonNoOverview},
    {reg::reason::kTooLarge, msg::RegisterReasonTooLarge},
    {reg::reason::kCannotOpen, msg::RegisterReasonCannotOpen},
    {reg::reason::kCannotRead, msg::RegisterReasonCannotRead},
};

// The English form with its parts as groups: "%1 is cut short: %2 ..."
QRegularExpression ReasonPattern(const char* english)
{
    // Cuts the form at each "%" plus one digit. For example, "%1 is cut short: %2 bytes announced"
    // becomes "", " is cut short: ", " bytes announced". After escaping, these pieces are joined
    // with "(.*)" into ^(.*) is cut short: (.*) bytes announced$.
    QStringList pieces = QString::fromLatin1(english).split(QRegularExpression(QStringLiteral("%\\d")));
    for (QString& piece : pieces)
        piece = QRegularExpression::escape(piece);
    // Anchored at both ends, so the whole reason must fit the form. DotMatchesEverything lets a
    // part that holds a line break still be captured.
    return QRegularExpression(QLatin1Char('^') + pieces.join(QStringLiteral("(.*)")) + QLatin1Char('$'),
                              QRegularExpression::DotMatchesEverythingOption);
}

QString ReasonText(const std::string& reason)
{
    // Made once: a refresh asks this of every file the register could not read.
    static const std::vector<QRegularExpression> patterns = [] {
        std::vector<QRegularExpression> all;
        for (const TReasonText& form : kReasonTexts)
            all.push_back(ReasonPattern(form.english));
        return all;
    }();
    const QString text = QString::fromStdString(reason);
    for (std::size_t i = 0; i < std::size(kReasonTexts); ++i) {
        const TReasonText& form = kReasonTexts[i];
        // The groups are greedy. So "the card image cannot be read: bad tag at offset 12" gives
        // "bad tag" and "12", and a detail that itself contains " at offset " keeps all but the
        // last one in the first part.
        const QRegularExpressionMatch match = patterns[i].match(text);
        if (!match.hasMatch())
            continue;
        // Both parts at once: a part that holds "%1" itself is not filled again.
        const QString said = MessageText(form.code);
        // lastCapturedIndex counts the form's groups: 2 for a two-part form, 1 for a one-part
        // form, 0 for a fixed sentence such as kNoOverview.
        return match.lastCapturedIndex() >= 2 ? said.arg(match.captured(1), match.captured(2))
               : match.lastCapturedIndex() == 1 ? said.arg(match.captured(1))
                                                : said;
    }
    // A reader's detail, or a reason no form describes, is shown in English as it was kept.
    return text;
}

// The interface language's own date, whatever the machine's locale; its
// year always whole: a two-digit one is ambiguous for an expiry or a deadline.
QString ShortDate(QDate date)
{
    // The hour and minute are zero because only the date is written. The format follows
    // CurrentLanguage, not the machine's locale.
    return LocaleDateText(CurrentLanguage(), {date.year(), date.month(), date.day(), 0, 0});
}

} // namespace

namespace reg {

QString KindText(TEntityKind kind)
{
    // Every kind other than DriverCard is named a vehicle unit.
    return MessageText(kind == TEntityKind::DriverCard ? msg::RegisterKindDriverCard : msg::RegisterKindVehicleUnit);
}

QString DueText(TDueState due)
{
    switch (due) {
    case TDueState::Overdue: return MessageText(msg::RegisterOverdue);
    case TDueState::DueSoon: return MessageText(msg::RegisterDueSoon);
    case TDueState::Ok: break;
    }
    // Ok, and any value outside the named cases, say up to date.
    return MessageText(msg::RegisterDueOk);
}

QString VerdictText(views::TVerdict verdict)
{
    switch (verdict) {
    case views::TVerdict::Valid: return MessageText(msg::RegisterVerdictValid);
    case views::TVerdict::Invalid: return MessageText(msg::RegisterVerdictInvalid);
    case views::TVerdict::NotCheckable: break;
    }
    // NotCheckable and any unnamed value fall through to "not checkable".
    return MessageText(msg::RegisterVerdictNotCheckable);
}

QString OtherText(const TRegisterOther& other, bool localeDates)
{
    switch (other.kind) {
    case TOtherKind::Unreadable: {
        QString text = MessageText(msg::RegisterUnreadable);
        // With no reason kept, only the word for unreadable is shown, without a trailing colon.
        if (!other.reason.empty())
            text += QStringLiteral(": ") + ReasonText(other.reason);
        return text;
    }
    case TOtherKind::InvalidSignature: return MessageText(msg::RegisterInvalidSignature);
    case TOtherKind::FutureDownload:
        // The flag chooses between the windows' locale date and the CLI's ISO date for the same
        // time.
        return MessageText(msg::RegisterFutureDownload)
            .arg(localeDates ? LocaleDownloadDateText(other.download)
                             : QString::fromStdString(views::IsoDate(other.download)));
    case TOtherKind::NotTachograph: break;
    }
    return MessageText(msg::RegisterNotTachograph);
}

QString DownloadDateText(std::uint32_t time)
{
    // 0 is the "none recorded" value that TFileFacts uses for lastDownload.
    if (time == 0)
        return MessageText(msg::RegisterNoDownload);
    return QString::fromStdString(views::IsoDate(time));
}

QString LocaleDownloadDateText(std::uint32_t time)
{
    if (time == 0)
        return MessageText(msg::RegisterNoDownload);
    // The seconds are read as UTC, so the day shown is the same UTC day that DownloadDateText
    // writes in ISO form.
    return ShortDate(QDateTime::fromSecsSinceEpoch(time, QTimeZone::utc()).date());
}

QString LocaleDateText(const std::string& isoDate)
{
    const QString text = QString::fromStdString(isoDate);
    const QDate date = QDate::fromString(text, Qt::ISODate);
    // A string that is not a valid ISO date, an empty one included, is returned unchanged.
    return date.isValid() ? ShortDate(date) : text;
}

QString DaysLeftText(int daysLeft)
{
    // The value is widened before negation, so even the lowest int gives a positive count. For
    // example, -12 becomes "Days overdue: 12".
    return daysLeft < 0 ? MessageText(msg::RegisterDaysOverdue).arg(-static_cast<qint64>(daysLeft))
                        : QString::number(daysLeft);
}

QString LastDownloadText(const TRegisterRow& row, bool inLocale)
{
    const QString date = inLocale ? LocaleDownloadDateText(row.lastDownload) : DownloadDateText(row.lastDownload);
    // When the date is only its archive's file time, the catalogue message wraps it so the user
    // can tell.
    return row.lastDownloadSource == TDateSource::FileTime ? MessageText(msg::RegisterDownloadFileTime).arg(date) : date;
}

QString ExpiryText(const TDeadline& expiry)
{
    // No state means the card holds no expiry date, and the cell stays empty.
    if (!expiry.state)
        return {};
    switch (*expiry.state) {
    case TDueState::Overdue: return MessageText(msg::RegisterExpired);
    case TDueState::DueSoon: return MessageText(msg::RegisterExpiresSoon);
    case TDueState::Ok: break;
    }
    return MessageText(msg::RegisterValid);
}

QString CalibrationText(const TDeadline& calibration, bool inLocale)
{
    if (!calibration.state)
        return {};
    // The date is formed once, before the state is chosen. The locale form parses this ISO string
    // back, so both forms name the same day.
    const std::string iso = views::IsoDate(calibration.time);
    const QString date = inLocale ? LocaleDateText(iso) : QString::fromStdString(iso);
    switch (*calibration.state) {
    case TDueState::Overdue: return MessageText(msg::RegisterCalibrationOverdue).arg(date);
    case TDueState::DueSoon: return MessageText(msg::RegisterCalibrationDueSoon).arg(date);
    case TDueState::Ok: break;
    }
    return MessageText(msg::RegisterCalibrationOk).arg(date);
}

} // namespace reg
