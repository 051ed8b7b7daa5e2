/*
 * Keeps the process-wide interface language code and maps language codes to charsets and locale
 * names to codes. Loads and stores are relaxed because only the code itself is shared, with no
 * other data ordered by it. SystemLanguage takes the first Windows UI language, or elsewhere the
 * first set variable of LC_ALL, LC_MESSAGES and LANG, and passes it to LanguageOfLocale.
 */
#include "uLocalization.h"

#include <QByteArray>
#include <QLocale>
#include <QStringList>
#include <QtGlobal>

#include <atomic>

namespace {
std::atomic<int> gCurrentLanguage{0};
}

int CurrentLanguage()
{
    return gCurrentLanguage.load(std::memory_order_relaxed);
}

void SetCurrentLanguage(int code)
{
    gCurrentLanguage.store(code, std::memory_order_relaxed);
}

std::uint8_t LanguageCharset(int code)
{
    switch (code) {
    case 11: return lang::GreekCharset;
    case 17:
    case 18:
    case 20: return lang::BalticCharset;
    case 19: return lang::RussianCharset;
    default: return lang::DefaultCharset;
    }
}

int LanguageOfLocale(std::string_view locale)
{
    // The language is cut at the first of _ . @ -, so "de_DE.UTF-8" gives "de".
    const std::size_t end = locale.find_first_of("_.@-");
    const std::string_view language = locale.substr(0, end);
    // Norwegian Nynorsk and the bare macro-language read Bokmål best.
    if (language == "no" || language == "nn")
        return 15;
    for (const lang::TLanguage& l : lang::kLanguages) {
        const std::string_view own(l.locale);
        // Only a two-letter language matches, against the first two characters of each table
        // locale; the first match wins, and "C" matches nothing.
        if (language.size() == 2 && own.substr(0, 2) == language)
            return l.code;
    }
    // 0 stands for no language found.
    return 0;
}

int SystemLanguage()
{
#ifdef Q_OS_WIN
    const QStringList languages = QLocale::system().uiLanguages();
    return languages.isEmpty() ? 0 : LanguageOfLocale(languages.front().toStdString());
#else
    // The first of these that is set decides, as for any program's messages.
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const QByteArray value = qgetenv(name);
        if (!value.isEmpty())
            return LanguageOfLocale(value.toStdString());
    }
    return 0;
#endif
}
