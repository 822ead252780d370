#pragma once

// Big-endian reads of TrueType data, for the font reader and the subsetter alike. A read past
// the end is a damaged font, never a crash: valto::Exception "The font data is truncated".

#include <QByteArray>
#include <cstdint>

namespace valto::report::fontdata {

std::uint16_t u16(const QByteArray& d, qsizetype at);
std::int16_t s16(const QByteArray& d, qsizetype at);
std::uint32_t u32(const QByteArray& d, qsizetype at);

// Where a table lies in the font file; offset -1 when the file has none by that tag.
struct TableRef {
    qsizetype offset = -1;
    qsizetype length = 0;
};
// Finds a table in the file's directory; one that lies outside the file is a damaged font.
TableRef findTable(const QByteArray& d, const char tag[4]);

} // namespace valto::report::fontdata
