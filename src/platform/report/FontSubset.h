#pragma once

#include <QByteArray>
#include <cstdint>
#include <map>
#include <set>

namespace valto::report {

class FontFace;

// A TrueType program holding only the glyphs a document uses. Glyph numbers stay as in the
// original face; unused glyphs are left empty, so widths and positions need no renumbering.
// The character map covers exactly the characters given (Unicode -> glyph).
QByteArray subsetTrueType(const FontFace& face, const std::map<char32_t, std::uint16_t>& chars);

} // namespace valto::report
