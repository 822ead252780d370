#include "platform/report/FontData.h"

#include "platform/core/Exception.h"

namespace valto::report::fontdata {

std::uint16_t u16(const QByteArray& d, qsizetype at)
{
    if (at < 0 || at + 2 > d.size())
        throw Exception(QStringLiteral("The font data is truncated"));
    const auto* p = reinterpret_cast<const unsigned char*>(d.constData() + at);
    return static_cast<std::uint16_t>(p[0] << 8 | p[1]);
}

std::int16_t s16(const QByteArray& d, qsizetype at) { return static_cast<std::int16_t>(u16(d, at)); }

std::uint32_t u32(const QByteArray& d, qsizetype at)
{
    return static_cast<std::uint32_t>(u16(d, at)) << 16 | u16(d, at + 2);
}

} // namespace valto::report::fontdata
