/*
 * Reads big-endian numbers and tables out of raw font bytes, checking offsets before the bytes are
 * touched. findTable() looks a tag up in the table directory, and Table takes that table's bytes
 * so its readers count from the table's start. Reads past the end throw an Exception.
 */
#include "platform/report/FontData.h"

#include "platform/core/Exception.h"

#include <cstring>

namespace valto::report::fontdata {

std::uint16_t u16(const QByteArray& d, qsizetype at)
{
    if (at < 0 || at + 2 > d.size())
        throw Exception(QStringLiteral("The font data is truncated"));
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData() + at);
    // Unsigned bytes keep values from 0x80 up from turning negative; bytes 01 02 give 258.
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

// Reinterprets the same 16 bits, so FFFE becomes -2.
std::int16_t s16(const QByteArray& d, qsizetype at) { return static_cast<std::int16_t>(u16(d, at)); }

std::uint32_t u32(const QByteArray& d, qsizetype at)
{
    return static_cast<std::uint32_t>(u16(d, at)) << 16 | u16(d, at + 2);
}

QByteArray slice(const QByteArray& d, qsizetype from, qsizetype to)
{
    // The end is exclusive: `to` may equal the size, and from == to gives an empty slice.
    if (from < 0 || to < from || to > d.size())
        throw Exception(QStringLiteral("The font data is truncated"));
    return d.mid(from, to - from);
}

TableRef findTable(const QByteArray& d, const char tag[4])
{
    const int n = u16(d, 4);
    for (int i = 0; i < n; ++i) {
        // Records of 16 bytes follow a 12-byte header, so record 2 starts at byte 44.
        const qsizetype rec = 12 + 16 * i;
        if (rec + 16 > d.size())
            break;
        if (memcmp(d.constData() + rec, tag, 4) == 0) {
            TableRef t{static_cast<qsizetype>(u32(d, rec + 8)), static_cast<qsizetype>(u32(d, rec + 12))};
            if (t.offset + t.length > d.size())
                throw Exception(QStringLiteral("Font table %1 lies outside the file").arg(QLatin1String(tag, 4)));
            return t;
        }
    }
    return {};
}

Table::Table(const QByteArray& file, const char tag[4])
{
    std::memcpy(m_tag, tag, 4);
    const TableRef ref = findTable(file, tag);
    // A missing table does not throw here; m_data stays empty, so the first read fails in
    // truncated(), which names the table.
    m_exists = ref.offset >= 0;
    if (m_exists)
        m_data = file.mid(ref.offset, ref.length);
}

std::uint16_t Table::u16(qsizetype at) const
{
    if (at < 0 || at + 2 > m_data.size())
        truncated(at);
    const auto* p = reinterpret_cast<const unsigned char*>(m_data.constData() + at);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::uint32_t Table::u32(qsizetype at) const
{
    if (at < 0 || at + 4 > m_data.size())
        truncated(at);
    return static_cast<std::uint32_t>(u16(at)) << 16 | u16(at + 2);
}

void Table::truncated(qsizetype at) const
{
    if (!m_exists)
        throw Exception(QStringLiteral("The font has no %1 table").arg(QLatin1String(m_tag, 4)));
    throw Exception(QStringLiteral("Font table %1 is %2 bytes long, too short for a field at byte %3")
                        .arg(QLatin1String(m_tag, 4))
                        .arg(m_data.size())
                        .arg(at));
}

} // namespace valto::report::fontdata
