/*
 * Answers lookups of interface texts from a built-in table, with replacements taken from a
 * translation file. A Localizer parses the file into languages, and activating it copies the
 * chosen language's texts into a state shared by the whole module, where text() looks first. One
 * localizer at a time owns those replacements, and the last one activated wins. The shared state
 * has no lock, so its users must not change it from several threads at once.
 */
#include "platform/gridpack/GridPack.h"

#include "platform/core/Exception.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace valto::gridpack {

namespace {

// Both strings are read as Latin-1, so entries must stay within that character set.
struct TextEntry {
    const char* id;
    const char* text;
};

// The layer's texts that the module's windows can show.
constexpr TextEntry kBuiltIn[] = {
    {"DateEdit.Today", "Today"},
    {"DateEdit.Clear", "Clear"},
    {"DateEdit.Now", "Now"},
    {"DateEdit.OK", "OK"},
    {"DateEdit.Cancel", "Cancel"},
    {"DateEdit.InvalidDate", "Invalid date"},
    {"Editor.InvalidInput", "Invalid input value"},
    {"Editor.ValueRequired", "A value is required"},
    {"Lookup.NullItem", "(None)"},
    {"Grid.NoDataToDisplay", "<No data to display>"},
    {"Grid.GroupByBox", "Drag a column header here to group by that column"},
    {"Grid.Filter.All", "(All)"},
    {"Grid.Filter.Custom", "(Custom...)"},
    {"Grid.Filter.Blanks", "(Blanks)"},
    {"Grid.Filter.NonBlanks", "(NonBlanks)"},
    {"Grid.Sort.Ascending", "Sort Ascending"},
    {"Grid.Sort.Descending", "Sort Descending"},
    {"Grid.Sort.Clear", "Clear Sorting"},
    {"Grid.Footer.Count", "Count"},
    {"Grid.Footer.Sum", "Sum"},
};

// activeLocalizer is compared with other pointers but not followed, and it owns nothing. The
// overrides belong to the localizer it names.
struct State {
    bool initialized = false;
    const Localizer* activeLocalizer = nullptr;
    QHash<QString, QString> overrides;
};

// The state is created on first use, so it is ready even when called while other static objects
// are being set up.
State& state()
{
    static State s;
    return s;
}

} // namespace

// This is a flag and not a counter: after two calls, a single finalize() resets it.
void initialize()
{
    state().initialized = true;
}

void finalize()
{
    state().initialized = false;
}

bool initialized()
{
    return state().initialized;
}

// The list is built on the first call, in table order, and later calls return the same object.
const QStringList& textIds()
{
    static const QStringList ids = [] {
        QStringList list;
        for (const TextEntry& e : kBuiltIn)
            list << QString::fromLatin1(e.id);
        return list;
    }();
    return ids;
}

// An unknown id gives a null string, not just an empty one; activate() relies on that to recognise
// ids the table lacks.
QString builtInText(const QString& id)
{
    for (const TextEntry& e : kBuiltIn) {
        if (id == QLatin1String(e.id))
            return QString::fromLatin1(e.text);
    }
    return {};
}

// An empty replacement still counts: the line "DateEdit.OK=" makes the button text empty instead
// of falling back to "OK".
QString text(const QString& id)
{
    const auto it = state().overrides.constFind(id);
    if (it != state().overrides.constEnd())
        return *it;
    return builtInText(id);
}

// Without this the shared state would keep a pointer to a destroyed object and go on showing its
// texts.
Localizer::~Localizer()
{
    deactivate();
}

void Localizer::loadFromFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw valto::Exception(QStringLiteral("Cannot open file \"%1\". %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        throw valto::Exception(QStringLiteral("Cannot read file \"%1\". %2").arg(path, file.errorString()));
    // Stateless makes a character cut off at the end of the file an error instead of leaving it
    // pending. Any error switches the whole file to Latin-1: a lone byte E7 before a plain letter
    // is invalid UTF-8 but reads as "ç".
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (utf8.hasError()) {
        // Older translation files are written in the Windows Latin-1 code page.
        text = QString::fromLatin1(bytes);
    }
    loadFromText(text, path);
}

// Everything is parsed into a local list first, so an exception leaves the current languages,
// index and active texts as they were.
void Localizer::loadFromText(const QString& text, const QString& sourceName)
{
    std::vector<Language> languages;
    // The pair must be replaced before the single carriage return, or each Windows line end would
    // count as two lines and error messages would give wrong numbers.
    const QStringList lines = QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n"))
                                  .replace(QLatin1Char('\r'), QLatin1Char('\n'))
                                  .split(QLatin1Char('\n'));
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i].trimmed();
        if (i == 0 && line.startsWith(QChar(0xFEFF)))
            line = line.mid(1).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        const auto fail = [&](const QString& why) {
            return valto::Exception(QStringLiteral("Error in translation file \"%1\", line %2: %3")
                                        .arg(sourceName)
                                        .arg(i + 1)
                                        .arg(why));
        };
        if (line.startsWith(QLatin1Char('['))) {
            // The length test rejects "[]"; "[ ]" passes it and is caught below as an empty name.
            if (!line.endsWith(QLatin1Char(']')) || line.size() < 3)
                throw fail(QStringLiteral("malformed section header"));
            const QString name = line.mid(1, line.size() - 2).trimmed();
            if (name.isEmpty())
                throw fail(QStringLiteral("empty language name"));
            const bool duplicate = std::any_of(languages.begin(), languages.end(),
                                               [&](const Language& l) { return l.name == name; });
            if (duplicate)
                throw fail(QStringLiteral("language \"%1\" defined twice").arg(name));
            languages.push_back(Language{name, {}});
            continue;
        }
        // The first equals sign splits the line, so "a=b=c" gives id "a" and text "b=c". The test
        // below rejects both a missing sign (-1) and an empty id (0).
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq <= 0)
            throw fail(QStringLiteral("expected id=text"));
        if (languages.empty())
            throw fail(QStringLiteral("text outside a language section"));
        const QString id = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        // Quotes preserve outer spaces that trimming would remove. The length test keeps a single
        // quote character from serving as both ends.
        if (value.size() >= 2 && value.startsWith(QLatin1Char('"')) && value.endsWith(QLatin1Char('"')))
            value = value.mid(1, value.size() - 2);
        // A repeated id within a section replaces the earlier text.
        languages.back().texts.insert(id, value);
    }
    // The old texts are withdrawn before the list is swapped and then applied again from the new
    // one. The index is kept where possible: index 3 becomes 1 when the new file has two
    // languages.
    const bool wasActive = m_active;
    deactivate();
    m_languages = std::move(languages);
    m_index = std::clamp(m_index, 0, std::max(0, languageCount() - 1));
    if (wasActive)
        activate();
}

QStringList Localizer::languageNames() const
{
    QStringList names;
    for (const Language& l : m_languages)
        names << l.name;
    return names;
}

void Localizer::setLanguageIndex(int index)
{
    // The inner max keeps the upper limit at 0 when no language is loaded, since clamp needs a
    // range that is not reversed.
    const int limited = std::clamp(index, 0, std::max(0, languageCount() - 1));
    if (limited == m_index)
        return;
    m_index = limited;
    if (m_active)
        activate();
}

// Marks itself active even with no languages, so that a later load applies its texts at once.
void Localizer::activate()
{
    State& s = state();
    s.overrides.clear();
    m_active = true;
    s.activeLocalizer = this;
    if (m_languages.empty())
        return;
    const Language& language = m_languages[static_cast<std::size_t>(m_index)];
    for (auto it = language.texts.constBegin(); it != language.texts.constEnd(); ++it) {
        if (!builtInText(it.key()).isNull())
            s.overrides.insert(it.key(), it.value());
    }
}

// If another localizer has taken over since, this one clears its own flag and leaves the other's
// texts in place.
void Localizer::deactivate()
{
    if (!m_active)
        return;
    m_active = false;
    State& s = state();
    if (s.activeLocalizer == this) {
        s.activeLocalizer = nullptr;
        s.overrides.clear();
    }
}

} // namespace valto::gridpack
