#pragma once

// Big-endian reads of TrueType data, for the font reader and the subsetter alike. A read past
// the end is a damaged font, never a crash: valto::Exception "The font data is truncated".

#include <QByteArray>
#include <cstdint>

namespace valto::report::fontdata {

std::uint16_t u16(const QByteArray& d, qsizetype at);
std::int16_t s16(const QByteArray& d, qsizetype at);
std::uint32_t u32(const QByteArray& d, qsizetype at);

} // namespace valto::report::fontdata
