#include "platform/db/LetterCase.h"

namespace valto::db {

namespace {

// QChar leaves a letter alone when Unicode's full mapping spells it with two; these few have a
// one-letter simple mapping all the same, which the servers use (checked against glibc's).
char32_t simpleUpper(char32_t c) noexcept
{
    if ((c >= 0x1F80 && c <= 0x1F87) || (c >= 0x1F90 && c <= 0x1F97) || (c >= 0x1FA0 && c <= 0x1FA7))
        return c + 8;   // ᾀ → ᾈ: the capital with the iota below
    if (c == 0x1FB3 || c == 0x1FC3 || c == 0x1FF3)
        return c + 9;   // ᾳ → ᾼ
    return QChar::toUpper(c);
}

char32_t simpleLower(char32_t c) noexcept
{
    return c == 0x130 ? U'i' : QChar::toLower(c);   // İ
}

template <char32_t (*Map)(char32_t) noexcept>
QString eachLetterMapped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size();) {
        char32_t c = text[i].unicode();
        qsizetype n = 1;
        if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text[i + 1].isLowSurrogate()) {
            c = QChar::surrogateToUcs4(text[i], text[i + 1]);
            n = 2;
        }
        const char32_t m = QChar::isSurrogate(c) ? c : Map(c);   // a lone surrogate stays as it is
        if (QChar::requiresSurrogates(m)) {
            out += QChar(QChar::highSurrogate(m));
            out += QChar(QChar::lowSurrogate(m));
        } else {
            out += QChar(char16_t(m));
        }
        i += n;
    }
    return out;
}

} // namespace

QString upperLetters(QStringView text)
{
    return eachLetterMapped<simpleUpper>(text);
}

QString lowerLetters(QStringView text)
{
    return eachLetterMapped<simpleLower>(text);
}

} // namespace valto::db
