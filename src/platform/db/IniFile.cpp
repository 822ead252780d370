#include "platform/db/IniFile.h"

#include <QFile>
#include <QStringDecoder>

namespace valto::db {

namespace {

bool isIniBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One logical line as QSettings cuts them: a quoted text runs over line ends, a backslash
// joins the next line, an unquoted ';' starts a comment. `equals` is the first unquoted '='
// (relative to the line), -1 when there is none.
struct IniLine {
    QByteArrayView text;
    qsizetype equals = -1;
};

bool nextIniLine(QByteArrayView data, qsizetype& pos, IniLine& line)
{
    const qsizetype n = data.size();
    qsizetype start = pos;
    while (start < n && isIniBlank(data[start]))
        ++start;
    qsizetype i = start;
    qsizetype equals = -1;
    bool quoted = false;
    while (i < n) {
        const char c = data[i++];
        if (c == '=') {
            if (!quoted && equals < 0)
                equals = i - 1;
        } else if (c == '\n' || c == '\r') {
            if (!quoted) {
                --i;
                break;
            }
        } else if (c == '\\') {
            if (i < n) {
                const char next = data[i++];
                if (i < n && ((next == '\n' && data[i] == '\r') || (next == '\r' && data[i] == '\n')))
                    ++i;
            }
        } else if (c == '"') {
            quoted = !quoted;
        } else if (c == ';') {
            if (i == start + 1) {
                while (i < n && data[i] != '\n' && data[i] != '\r')
                    ++i;
                while (i < n && isIniBlank(data[i]))
                    ++i;
                start = i;
            } else if (!quoted) {
                --i;
                break;
            }
        }
    }
    pos = i;
    line.text = data.sliced(start, i - start);
    line.equals = equals < 0 ? -1 : equals - start;
    return !line.text.isEmpty();
}

int hexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

bool isOctal(char c)
{
    return c >= '0' && c <= '7';
}

// The character after a backslash at v[i - 1]; false when the value ends inside the escape.
bool appendEscape(QByteArrayView v, qsizetype& i, QString& out)
{
    static constexpr char kSimple[][2] = {{'a', '\a'}, {'b', '\b'}, {'f', '\f'}, {'n', '\n'}, {'r', '\r'}, {'t', '\t'},
                                          {'v', '\v'}, {'"', '"'},  {'?', '?'},  {'\'', '\''}, {'\\', '\\'}};
    const qsizetype n = v.size();
    const char e = v[i++];
    for (const auto& s : kSimple) {
        if (e == s[0]) {
            out += QLatin1Char(s[1]);
            return true;
        }
    }
    if (e == 'x') {
        if (i >= n)
            return false;
        if (hexValue(v[i]) < 0)
            return true;
        char16_t code = 0;
        while (i < n && hexValue(v[i]) >= 0)
            code = char16_t((code << 4) + hexValue(v[i++]));
        out += QChar(code);
    } else if (isOctal(e)) {
        char16_t code = char16_t(e - '0');
        while (i < n && isOctal(v[i]))
            code = char16_t((code << 3) + (v[i++] - '0'));
        out += QChar(code);
    } else if (e == '\n' || e == '\r') {
        if (i < n && (v[i] == '\n' || v[i] == '\r') && v[i] != e)
            ++i;
    }
    return true;
}

// QSettings' reading of a value, with a comma an ordinary character: blanks around an
// unquoted value are dropped, quotes group and vanish, backslash escapes as QSettings writes them.
QString unescapedValue(QByteArrayView v)
{
    const qsizetype n = v.size();
    qsizetype i = 0;
    const auto skipBlanks = [&] {
        while (i < n && (v[i] == ' ' || v[i] == '\t'))
            ++i;
    };
    skipBlanks();
    QString out;
    bool quoted = false;
    bool inQuotes = false;
    qsizetype kept = 0;   // trailing blanks before this length are part of the value
    while (i < n) {
        const char c = v[i];
        if (c == '\\') {
            if (++i >= n || !appendEscape(v, i, out))
                return out;
            kept = out.size();
        } else if (c == '"') {
            ++i;
            quoted = true;
            inQuotes = !inQuotes;
            if (!inQuotes) {
                skipBlanks();
                kept = out.size();
            }
        } else {
            qsizetype j = i + 1;
            while (j < n && v[j] != '\\' && v[j] != '"')
                ++j;
            // Not QString::fromUtf8, which drops a byte-order mark that begins its bytes: a
            // value keeps every character it was written with.
            QStringDecoder decode(QStringConverter::Utf8, QStringConverter::Flag::ConvertInitialBom);
            out += decode(v.sliced(i, j - i));
            i = j;
        }
    }
    if (!quoted) {
        while (out.size() > kept && (out.back() == u' ' || out.back() == u'\t'))
            out.chop(1);
    }
    return out;
}

// A text that starts with '@' is written "@@…"; QSettings also reads "@String(…)" and
// "@Invalid()". Other '@' forms stand for non-text values and are kept as written.
QString textOfValue(const QString& s)
{
    if (!s.startsWith(u'@'))
        return s;
    if (s.startsWith(QLatin1String("@@")))
        return s.mid(1);
    if (s == QLatin1String("@Invalid()"))
        return {};
    if (s.startsWith(QLatin1String("@String(")) && s.endsWith(u')'))
        return s.mid(8).chopped(1);
    return s;
}

// Keys and section names as QSettings escapes them: %XX, %UXXXX, and '\' for '/'.
QString unescapedKey(QByteArrayView key)
{
    const QString text = QString::fromUtf8(key);
    QString out;
    for (qsizetype i = 0; i < text.size();) {
        const QChar c = text[i];
        if (c == u'\\') {
            out += u'/';
            ++i;
            continue;
        }
        if (c == u'%' && i + 1 < text.size()) {
            const bool wide = text[i + 1] == u'U';
            const qsizetype first = i + (wide ? 2 : 1);
            const qsizetype digits = wide ? 4 : 2;
            bool ok = false;
            const ushort code = first + digits <= text.size()
                                    ? QStringView(text).sliced(first, digits).toUShort(&ok, 16)
                                    : ushort(0);
            if (ok) {
                out += QChar(code);
                i = first + digits;
                continue;
            }
        }
        out += c;
        ++i;
    }
    return out;
}

QString sectionName(QByteArrayView line)
{
    qsizetype end = line.indexOf(']');
    if (end < 0)
        end = line.size();
    const QByteArrayView name = line.sliced(1, end - 1).trimmed();
    if (name.compare("general", Qt::CaseInsensitive) == 0)
        return {};
    if (name.compare("%general", Qt::CaseInsensitive) == 0)
        return QString::fromLatin1(name.sliced(1));
    return unescapedKey(name);
}

QString fullKey(const QString& section, const QString& key)
{
    return section.isEmpty() ? key : section + u'/' + key;
}

} // namespace

std::optional<IniFile> IniFile::read(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray data = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return parse(data);
}

IniFile IniFile::parse(QByteArrayView data)
{
    if (data.startsWith("\xef\xbb\xbf"))
        data = data.sliced(3);
    IniFile ini;
    QString section;
    qsizetype pos = 0;
    IniLine line;
    while (nextIniLine(data, pos, line)) {
        if (line.text.startsWith('[')) {
            section = sectionName(line.text);
        } else if (line.equals >= 0) {
            const QString key = unescapedKey(line.text.first(line.equals).trimmed());
            ini.m_values.insert(fullKey(section, key), textOfValue(unescapedValue(line.text.sliced(line.equals + 1))));
        }
    }
    return ini;
}

std::optional<QString> IniFile::value(const QString& section, const QString& key) const
{
    const auto it = m_values.constFind(fullKey(section, key));
    if (it == m_values.cend())
        return std::nullopt;
    return *it;
}

} // namespace valto::db
