/*
 * Keeps the active language and supplies the texts and locales that go with it. One dispatcher can
 * be registered as current; lookups without an explicit language ask it and fall back to
 * Portuguese when there is none. A change of language is announced by a signal, which
 * followSessionLocale uses to keep a window's locale in step. LanguageTable does not listen to the
 * signal: it picks the column at each lookup, so text already on screen has to be fetched again.
 */
#include "platform/ui/Language.h"

#include <QWidget>

namespace valto::ui {

namespace {
// Not owned: the dispatcher's creator destroys it, and the destructor clears this pointer.
LanguageDispatcher* g_current = nullptr;
}

LanguageDispatcher::LanguageDispatcher(QObject* parent)
    : QObject(parent)
{
}

LanguageDispatcher::~LanguageDispatcher()
{
    // Destroying a dispatcher that is not the current one must leave the registration alone.
    if (g_current == this)
        g_current = nullptr;
}

LanguageDispatcher* LanguageDispatcher::current()
{
    return g_current;
}

void LanguageDispatcher::setCurrent(LanguageDispatcher* dispatcher)
{
    // Emits nothing; windows that already follow a dispatcher stay connected to that one.
    g_current = dispatcher;
}

int LanguageDispatcher::currentLanguage()
{
    return g_current ? g_current->activeLanguage() : Portuguese;
}

QString LanguageDispatcher::languageName(int language)
{
    switch (language) {
    case Portuguese: return QStringLiteral("Portuguese");
    case Spanish: return QStringLiteral("Spanish");
    case English: return QStringLiteral("English");
    }
    return {};
}

void LanguageDispatcher::setActiveLanguage(int language)
{
    if (language == m_active)
        return;
    // Stored before the signal goes out, so slots that ask for the active language already get the
    // new one.
    m_active = language;
    emit activeLanguageChanged(language);
}

LanguageTable::LanguageTable(std::initializer_list<Entry> entries)
{
    // For a repeated key the later entry replaces the earlier one.
    for (const Entry& e : entries)
        m_entries.insert(e.key, e.texts);
}

void LanguageTable::add(const QString& key, const QString& portuguese, const QString& spanish,
                        const QString& english)
{
    m_entries.insert(key, {portuguese, spanish, english});
}

QString LanguageTable::text(const QString& key, int language) const
{
    const auto it = m_entries.constFind(key);
    if (it == m_entries.constEnd())
        return key;
    // Languages count from 1 and columns from 0: Spanish, 2, reads column 1, and a number such as
    // 7 reads column 0.
    const int column = (language >= Portuguese && language <= English) ? language - 1 : 0;
    return (*it)[column];
}

QLocale languageLocale(int language)
{
    switch (language) {
    case Spanish: return QLocale(QLocale::Spanish, QLocale::Spain);
    case English: return QLocale(QLocale::English, QLocale::UnitedStates);
    default: return QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
}

void followSessionLocale(QWidget& window)
{
    window.setLocale(languageLocale(LanguageDispatcher::currentLanguage()));
    // The window is the connection's context object, so the connection ends with it and the
    // captured reference is not used afterwards.
    if (auto* dispatcher = LanguageDispatcher::current())
        QObject::connect(dispatcher, &LanguageDispatcher::activeLanguageChanged, &window,
                         [&window](int language) { window.setLocale(languageLocale(language)); });
}

const LanguageTable& standardDialogTexts()
{
    // The Portuguese column carries the English texts, as the suite ships them.
    static const LanguageTable table = [] {
        LanguageTable t;
        const struct { const char* en; const char* es; } rows[] = {
            {"Warning", "Advertencia"},
            {"Error", "Error"},
            {"Information", "Información"},
            {"Confirm", "Confirmar"},
            {"&Yes", "&Sí"},
            {"&No", "&No"},
            {"OK", "OK"},
            {"Cancel", "Cancelar"},
            {"&Abort", "&Abortar"},
            {"&Retry", "&Reintente"},
            {"&Ignore", "&Pasar por alto"},
            {"&All", "&Todo"},
            {"N&o to All", "N&o a todo"},
            {"Yes to &All", "Sí &a todo"},
            {"&Help", "&Ayudar"},
        };
        // The English text serves as key, first column and third column; only the second column
        // differs.
        for (const auto& r : rows) {
            const QString en = QString::fromUtf8(r.en);
            t.add(en, en, QString::fromUtf8(r.es), en);
        }
        return t;
    }();
    return table;
}

} // namespace valto::ui
