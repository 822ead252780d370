#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QVariant>

#include <vector>

namespace valto::db {

// Texts of a result's columns as a driver reads them row by row. A sorted result repeats a
// column's text over many rows (a group's names, a warehouse, a user); a text equal to the one
// just above it in its column shares that one's storage, so it is neither converted nor
// allocated again.
class RepeatedTexts {
public:
    explicit RepeatedTexts(std::size_t columns) : m_last(columns) {}

    // The column's text from these UTF-8 bytes.
    QVariant value(std::size_t column, QByteArrayView utf8);

private:
    struct Last {
        QByteArray bytes;
        QVariant text;
        bool set = false;
    };
    std::vector<Last> m_last;
};

} // namespace valto::db
