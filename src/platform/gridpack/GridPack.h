#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace valto::gridpack {

// The grid and editor layer's own state for one loaded module: its built-in texts (captions of
// the date pop-up, grid hints, filter entries) and the start-up/finalisation pair a library
// must call around its life. Texts are looked up by id; a localizer may replace them.

// The layer's deferred start-up, run by the module at load. Calling it twice changes nothing.
void initialize();
// The counterpart of initialize(); the library must call it before it is unloaded.
void finalize();
bool initialized();

// Error the layer raises when the library goes away without finalize().
inline const QString kNeedFinalizeMessage = QStringLiteral("Need call dxFinalize before free library!");

// Ids of the layer's texts, in a fixed order.
const QStringList& textIds();
// Built-in (English) text of an id; empty for an unknown id.
QString builtInText(const QString& id);
// Text in force: the localizer's when active and it has one, otherwise the built-in one.
QString text(const QString& id);

// Localizer of the layer's texts. Its file has one section per language, in file order
// ("[Portuguese (Brazil)]"), each with id=text lines; ';' or '#' start comments.
// Ids the layer does not know are kept but never shown.
class Localizer {
public:
    struct Language {
        QString name;
        QHash<QString, QString> texts;
    };

    Localizer() = default;
    ~Localizer();
    Localizer(const Localizer&) = delete;
    Localizer& operator=(const Localizer&) = delete;

    // Reads the file (shared reading: other processes may go on reading and writing it).
    // Throws valto::Exception naming the file and the line on any fault; nothing changes then.
    void loadFromFile(const QString& path);
    // Same, from text already read; sourceName appears in error messages.
    void loadFromText(const QString& text, const QString& sourceName);

    int languageCount() const { return static_cast<int>(m_languages.size()); }
    QStringList languageNames() const;
    // Selects a language by number, counted from 0, limited to the languages defined.
    void setLanguageIndex(int index);
    int languageIndex() const { return m_index; }

    // Applies the selected language's texts to the layer (and keeps them applied until
    // deactivate() or destruction). With no language defined it applies nothing.
    void activate();
    void deactivate();
    bool active() const { return m_active; }

private:
    std::vector<Language> m_languages;
    int m_index = 0;
    bool m_active = false;
};

} // namespace valto::gridpack
