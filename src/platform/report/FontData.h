#pragma once

// Big-endian reads of TrueType data, for the font reader and the subsetter alike. A read past
// the end is a damaged font, never a crash: valto::Exception "The font data is truncated".

#include <QByteArray>
#include <cstdint>

namespace valto::report::fontdata {

// What a damaged or hostile font file cannot make the reader exceed. A real face stays far
// below each: Unicode has 0x110000 code points, and composite glyphs nest a few levels deep.
inline constexpr qsizetype kMaxMapEntries = 0x110000;
inline constexpr int kMaxCompositeDepth = 16;
inline constexpr int kMaxComponents = 1024;

std::uint16_t u16(const QByteArray& d, qsizetype at);
std::int16_t s16(const QByteArray& d, qsizetype at);
std::uint32_t u32(const QByteArray& d, qsizetype at);

// Bytes [from, to) of d; a range outside d is a damaged font.
QByteArray slice(const QByteArray& d, qsizetype from, qsizetype to);

// Where a table lies in the font file; offset -1 when the file has none by that tag.
struct TableRef {
    qsizetype offset = -1;
    qsizetype length = 0;
};
// Finds a table in the file's directory; one that lies outside the file is a damaged font.
TableRef findTable(const QByteArray& d, const char tag[4]);

// One table of a font file, read only within the length its directory states: a field past
// it is a damaged font naming the table, even where the file goes on.
class Table {
public:
    Table() = default;
    Table(const QByteArray& file, const char tag[4]);

    bool exists() const { return m_exists; }
    qsizetype size() const { return m_data.size(); }
    const QByteArray& bytes() const { return m_data; }

    std::uint16_t u16(qsizetype at) const;
    std::int16_t s16(qsizetype at) const { return static_cast<std::int16_t>(u16(at)); }
    std::uint32_t u32(qsizetype at) const;

private:
    [[noreturn]] void truncated(qsizetype at) const;

    QByteArray m_data;
    char m_tag[5] = {};
    bool m_exists = false;
};

} // namespace valto::report::fontdata
