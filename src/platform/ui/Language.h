#pragma once

#include <QHash>
#include <QLocale>
#include <QObject>
#include <QString>

#include <array>
#include <initializer_list>

class QWidget;

namespace valto::ui {

enum Language : int { Portuguese = 1, Spanish = 2, English = 3 };

// The module's language dispatcher: translated windows show the column of its active language.
class LanguageDispatcher : public QObject {
    Q_OBJECT
public:
    explicit LanguageDispatcher(QObject* parent = nullptr);
    ~LanguageDispatcher() override;

    // The module's dispatcher (set by its owner, the data module), or nullptr.
    static LanguageDispatcher* current();
    static void setCurrent(LanguageDispatcher* dispatcher);
    // Active language of the current dispatcher, Portuguese without one.
    static int currentLanguage();

    static QString languageName(int language); // "Portuguese", "Spanish", "English"; empty otherwise

    int activeLanguage() const { return m_active; }
    // Values outside 1..3 are kept as handed over; tables show Portuguese for them.
    void setActiveLanguage(int language);

signals:
    void activeLanguageChanged(int language);

private:
    int m_active = Portuguese;
};

// The locale of a session language (Portuguese of Brazil for a number outside 1..3): month
// and day names of the module's calendars.
QLocale languageLocale(int language);

// Gives a module window or dialog the locale of the session's language (dates, numbers and Qt's
// own texts in it), now and whenever the module's language changes. The process's default
// locale is the host's and stays untouched.
void followSessionLocale(QWidget& window);

// Per-window translations: key -> Portuguese, Spanish, English text.
class LanguageTable {
public:
    struct Entry {
        QString key;
        std::array<QString, 3> texts;
    };

    LanguageTable() = default;
    LanguageTable(std::initializer_list<Entry> entries);

    void add(const QString& key, const QString& portuguese, const QString& spanish, const QString& english);
    bool contains(const QString& key) const { return m_entries.contains(key); }
    // Text for the given language (Portuguese for an unknown number); the key itself when absent.
    QString text(const QString& key, int language) const;
    // Text for the current dispatcher's active language.
    QString text(const QString& key) const { return text(key, LanguageDispatcher::currentLanguage()); }

private:
    QHash<QString, std::array<QString, 3>> m_entries;
};

// Titles and button captions of the module's standard message boxes, keyed by their English
// text ("Warning", "Error", "Information", "Confirm", "&Yes", "&No", "OK", "Cancel", ...).
const LanguageTable& standardDialogTexts();

} // namespace valto::ui
