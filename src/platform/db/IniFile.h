#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QString>

#include <optional>

namespace valto::db {

// The values of an INI file as QSettings writes them (sections, quoting, backslash escapes,
// "; comments", "@@" for a leading '@'), each kept as one text: QSettings' own reader splits a
// value at its unquoted commas into a list, which read as a string is empty, so a hand-written
// password or host list with a comma would silently change.
class IniFile {
public:
    // Nothing when the file cannot be read.
    static std::optional<IniFile> read(const QString& path);
    static IniFile parse(QByteArrayView data);

    // The value of `key` in `section` (names compared exactly, as QSettings does on this
    // platform); the last one written wins; nothing when absent.
    std::optional<QString> value(const QString& section, const QString& key) const;

private:
    QHash<QString, QString> m_values;   // "section/key"
};

} // namespace valto::db
