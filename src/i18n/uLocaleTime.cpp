/*
 * Writes and reads dates and times in the interface language's short numeric formats. Each
 * language's Qt short date and time formats are compiled once into lists of pieces: literal text,
 * or a numeric field with a minimum width. A format holding names or an AM/PM marker falls back to
 * yyyy-MM-dd or HH:mm. Write turns the pieces into digits for LocaleDateText and
 * LocaleDateTimeText, which puts a space between the date and the time. Read walks the same pieces
 * back over text, so LocaleTimeSortKey parses what those two write into a number ordered as time
 * is.
 */
#include "uLocaleTime.h"

#include "uLocalization.h"

#include <QLocale>

#include <algorithm>
#include <array>
#include <vector>

namespace {

enum class TField { Literal, Day, Month, Year, Hour, Minute };

// One step of a format: literal text, or a field written with at least width digits.
struct TPiece {
    TField field;
    int width = 0;   // digits at least; the year always has four
    QString literal;
};

using TPieces = std::vector<TPiece>;

// A language's date pieces and time pieces.
struct TPattern {
    TPieces date;
    TPieces time;
};

// A Qt date or time format as pieces; none where it holds anything but
// numbers (a day's or month's name, an AM/PM marker).
std::optional<TPieces> Compile(const QString& format)
{
    TPieces pieces;
    // Neighbouring literals are merged into one piece, so Read compares them as a single run.
    const auto literal = [&](const QString& text) {
        if (!pieces.empty() && pieces.back().field == TField::Literal)
            pieces.back().literal += text;
        else
            pieces.push_back({TField::Literal, 0, text});
    };
    for (qsizetype i = 0; i < format.size();) {
        const QChar c = format[i];
        // '' gives one quote, 'text' gives text as it stands, and an unterminated quote takes the
        // rest of the format.
        if (c == QLatin1Char('\'')) {
            const qsizetype end = format.indexOf(QLatin1Char('\''), i + 1);
            if (end == i + 1)
                literal(QStringLiteral("'"));
            else
                literal(format.mid(i + 1, end < 0 ? -1 : end - i - 1));
            i = end < 0 ? format.size() : end + 1;
            continue;
        }
        if (!c.isLetter()) {
            literal(QString(c));
            ++i;
            continue;
        }
        // Counts the run of one letter: "yyyy" gives n = 4.
        qsizetype n = 1;
        while (i + n < format.size() && format[i + n] == c)
            ++n;
        i += n;
        const int count = static_cast<int>(n);
        switch (c.unicode()) {
        case 'd':
            // ddd and dddd are day names, which cannot be written as numbers.
            if (count > 2)
                return std::nullopt;
            pieces.push_back({TField::Day, count, {}});
            break;
        case 'M':
            if (count > 2)
                return std::nullopt;
            pieces.push_back({TField::Month, count, {}});
            break;
        // Any run of y, even yy, becomes a four-digit year.
        case 'y': pieces.push_back({TField::Year, 4, {}}); break;
        // Only H is accepted for hours; h is left to the default, so a 12-hour format does not
        // compile.
        case 'H': pieces.push_back({TField::Hour, count, {}}); break;
        case 'm': pieces.push_back({TField::Minute, 2, {}}); break;
        default: return std::nullopt;
        }
    }
    return pieces;
}

TPattern MakePattern(const QLocale& locale)
{
    TPattern p;
    const std::optional<TPieces> date = Compile(locale.dateFormat(QLocale::ShortFormat));
    // The fallback formats are numeric only, so their Compile always returns a value.
    p.date = date ? *date : *Compile(QStringLiteral("yyyy-MM-dd"));
    // A 12-hour clock ('h' with an AM/PM marker) does not compile: 24 hours then.
    const std::optional<TPieces> time = Compile(locale.timeFormat(QLocale::ShortFormat));
    p.time = time ? *time : *Compile(QStringLiteral("HH:mm"));
    return p;
}

const TPattern& PatternOf(int language)
{
    // Built at once for every language: safe from any thread, and no lookup
    // of a locale while a list is being filled.
    static const std::array<TPattern, lang::Count + 1> patterns = [] {
        std::array<TPattern, lang::Count + 1> all;
        // Slot 0 holds the fallback, and language l is stored at l.code - lang::First + 1.
        all[0] = MakePattern(QLocale(QLocale::English, QLocale::UnitedKingdom));
        for (const lang::TLanguage& l : lang::kLanguages)
            all[static_cast<std::size_t>(l.code - lang::First + 1)] = MakePattern(QLocale(QString::fromLatin1(l.locale)));
        return all;
    }();
    // A code that FindLanguage does not know gets the fallback in slot 0.
    return lang::FindLanguage(language) ? patterns[static_cast<std::size_t>(language - lang::First + 1)] : patterns[0];
}

int FieldValue(TField field, const TCivilTime& t)
{
    switch (field) {
    case TField::Day: return t.day;
    case TField::Month: return t.month;
    case TField::Year: return t.year;
    case TField::Hour: return t.hour;
    case TField::Minute: return t.minute;
    case TField::Literal: break;
    }
    return 0;
}

void Write(QString& out, const TPieces& pieces, const TCivilTime& t)
{
    for (const TPiece& piece : pieces) {
        if (piece.field == TField::Literal) {
            out += piece.literal;
            continue;
        }
        // Digit by digit: no number-to-text conversion for each of thousands of rows.
        int value = std::max(0, FieldValue(piece.field, t));
        char digits[12];
        int count = 0;
        // Digits are gathered lowest first and then written in reverse after zero padding: width 2
        // and value 5 give "05", width 4 and year 26 give "0026".
        do {
            digits[count++] = static_cast<char>('0' + value % 10);
            value /= 10;
        } while (value > 0 && count < 11);
        for (int pad = piece.width - count; pad > 0; --pad)
            out += QLatin1Char('0');
        while (count > 0)
            out += QLatin1Char(digits[--count]);
    }
}

// Reads pieces from text at pos; false where the text differs.
bool Read(QStringView text, qsizetype& pos, const TPieces& pieces, TCivilTime& t)
{
    for (const TPiece& piece : pieces) {
        if (piece.field == TField::Literal) {
            if (!text.mid(pos).startsWith(piece.literal))
                return false;
            pos += piece.literal.size();
            continue;
        }
        // A year takes up to four digits and needs exactly four; other fields take one or two, so
        // "5.3.2026" reads under d.M.yyyy as day 5, month 3 and year 2026.
        const int most = piece.field == TField::Year ? 4 : 2;
        int value = 0;
        int digits = 0;
        while (digits < most && pos < text.size() && text[pos].isDigit()) {
            value = value * 10 + text[pos].digitValue();
            ++pos;
            ++digits;
        }
        if (digits < (piece.field == TField::Year ? 4 : 1))
            return false;
        switch (piece.field) {
        case TField::Day: t.day = value; break;
        case TField::Month: t.month = value; break;
        case TField::Year: t.year = value; break;
        case TField::Hour: t.hour = value; break;
        case TField::Minute: t.minute = value; break;
        case TField::Literal: break;
        }
    }
    return true;
}

} // namespace

QString LocaleDateText(int language, const TCivilTime& t)
{
    QString out;
    out.reserve(12);
    Write(out, PatternOf(language).date, t);
    return out;
}

QString LocaleDateTimeText(int language, const TCivilTime& t)
{
    const TPattern& p = PatternOf(language);
    QString out;
    out.reserve(18);
    Write(out, p.date, t);
    out += QLatin1Char(' ');
    Write(out, p.time, t);
    return out;
}

std::optional<std::int64_t> LocaleTimeSortKey(int language, QStringView text)
{
    const TPattern& p = PatternOf(language);
    TCivilTime t;
    qsizetype pos = 0;
    // Only the month and day ranges are checked; day 31 passes in any month.
    if (!Read(text, pos, p.date, t) || t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31)
        return std::nullopt;
    // The time, where one follows.
    qsizetype at = pos + 1;
    TCivilTime withTime = t;
    if (pos < text.size() && text[pos] == QLatin1Char(' ') && Read(text, at, p.time, withTime))
        t = withTime;
    // "13.12.2026 14:05" gives 202612131405; the date alone gives 202612130000.
    return (((static_cast<std::int64_t>(t.year) * 100 + t.month) * 100 + t.day) * 100 + t.hour) * 100 + t.minute;
}
