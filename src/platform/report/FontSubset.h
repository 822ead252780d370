#pragma once

#include <QByteArray>
#include <cstdint>
#include <map>
#include <set>

namespace valto::report {

class FontFace;

// A TrueType program holding only the glyphs a document uses (with the parts of composite
// glyphs), renumbered densely. Its character map covers exactly the characters given
// (Unicode -> original glyph), so a reader finds glyphs by character, never by number.
QByteArray subsetTrueType(const FontFace& face, const std::map<char32_t, std::uint16_t>& chars);

} // namespace valto::report
