#pragma once

#include <QByteArray>
#include <cstdint>
#include <map>
#include <set>
#include <vector>

namespace valto::report {

class FontFace;

// A TrueType program holding only the glyphs a document uses (with the parts of composite
// glyphs), renumbered densely. Its character map covers exactly the characters given
// (Unicode -> original glyph), so a reader finds glyphs by character, never by number.
// `glyphs` adds glyphs reached by number rather than by character.
struct FontSubsetResult {
    QByteArray program;
    std::vector<int> newGlyph; // original glyph -> glyph in the subset, -1 when left out
};
FontSubsetResult subsetTrueType(const FontFace& face, const std::map<char32_t, std::uint16_t>& chars,
                                const std::set<std::uint16_t>& glyphs = {});

} // namespace valto::report
