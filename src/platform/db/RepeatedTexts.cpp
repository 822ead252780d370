/*
 * Remembers the last bytes of each column with their text, and converts only when they differ.
 */
#include "platform/db/RepeatedTexts.h"

#include <QString>

namespace valto::db {

QVariant RepeatedTexts::value(std::size_t column, QByteArrayView utf8)
{
    Last& last = m_last[column];
    // Without set, an empty first text would equal the empty default bytes and return an invalid
    // QVariant.
    if (!last.set || last.bytes != utf8) {
        last.bytes = utf8.toByteArray();
        last.text = QString::fromUtf8(utf8);
        last.set = true;
    }
    return last.text;
}

} // namespace valto::db
