// Loads arbitrary bytes as a TrueType file and subsets what loaded. Either step may refuse the
// file, with a message naming it; the subset of a face that loaded loads again, with the same
// glyphs and advances for the characters it keeps.
#include "FuzzCheck.h"

#include "platform/core/Exception.h"
#include "platform/report/FontSubset.h"
#include "platform/report/TextMetrics.h"

#include <QFile>

using namespace valto::report;
using valto::fuzz::require;

namespace {

QString writeFile(const QString& name, const QByteArray& data)
{
    const QString path = valto::fuzz::scratchDir().filePath(name);
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(data) != data.size())
        std::abort();
    return path;
}

// Characters of the report's texts: Latin letters, accents, digits, the euro sign, a
// ligature and one past the BMP.
const char32_t kChars[] = {U' ', U'A', U'a', U'z', U'0', U'9', U'\u00C1', U'\u00E7', U'\u00D8', U'\u20AC', U'\uFB01',
                           U'\U0001F600'};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = writeFile(QStringLiteral("input.ttf"), QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    std::shared_ptr<const FontFace> face;
    try {
        face = FontFace::load(path);
    } catch (const valto::Exception& e) {
        require(e.message().contains(path), "refused without naming the file", e.message());
        return 0;
    }
    require(face->numGlyphs() > 0 && face->unitsPerEm() > 0, "a face without glyphs or units loaded");
    std::map<char32_t, std::uint16_t> chars;
    for (const char32_t c : kChars) {
        const std::uint16_t g = face->glyph(c);
        require(g < face->numGlyphs(), "a character maps past the glyphs", QString::number(g));
        chars[c] = g;
    }
    const std::set<std::uint16_t> extra{1, static_cast<std::uint16_t>(face->numGlyphs() - 1)};

    FontSubsetResult subset;
    try {
        subset = subsetTrueType(*face, chars, extra);
    } catch (const valto::Exception& e) {
        require(e.message().contains(path), "subset refused without naming the file", e.message());
        return 0;
    }
    std::shared_ptr<const FontFace> again;
    try {
        again = FontFace::load(writeFile(QStringLiteral("subset.ttf"), subset.program));
    } catch (const valto::Exception& e) {
        valto::fuzz::broken("the subset does not load again", e.message());
    }
    for (const auto& [c, g] : chars) {
        if (g == 0 || c >= 0xFFFF)
            continue;
        const std::uint16_t ng = again->glyph(c);
        require(ng != 0 && int(ng) == subset.newGlyph.at(g), "the subset lost a character", QString::number(uint(c)));
        require(again->advance(ng) == face->advance(g), "the subset changed an advance", QString::number(uint(c)));
    }
    return 0;
}
