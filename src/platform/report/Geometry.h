#pragma once

#include <QRectF>
#include <cstdint>

namespace valto::report {

// Layout is designed in millimetres. Generated pages store hundredths of a millimetre in
// 16 bits, which keeps a cached page small and is far below any printer's resolution.
inline constexpr double kUnitsPerMm = 100.0;
inline constexpr double kMmPerPoint = 25.4 / 72.0;
inline constexpr double kMaxPageMm = 655.0; // largest side a page may have (16-bit units)

// Position and size of an element inside its band, in millimetres.
struct Box {
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0; // 0: the element's natural height (one text line for texts)

    constexpr double right() const { return left + width; }
    constexpr double bottom() const { return top + height; }
    QRectF toRectF() const { return {left, top, width, height}; }
};

enum class Align : std::uint8_t { Left, Right, Center };

inline std::uint16_t toUnits(double mm)
{
    const double u = mm * kUnitsPerMm + 0.5;
    return u <= 0 ? 0 : u >= 65535 ? 65535 : static_cast<std::uint16_t>(u);
}
inline constexpr double fromUnits(std::uint16_t u) { return u / kUnitsPerMm; }

} // namespace valto::report
