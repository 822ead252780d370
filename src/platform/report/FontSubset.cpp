#include "platform/report/FontSubset.h"

#include "platform/core/Exception.h"
#include "platform/report/FontData.h"
#include "platform/report/TextMetrics.h"

#include <QtEndian>
#include <vector>

namespace valto::report {

namespace {

using fontdata::u16;
using fontdata::u32;

void put16(QByteArray& d, std::uint16_t v)
{
    char b[2];
    qToBigEndian(v, b);
    d.append(b, 2);
}
void put32(QByteArray& d, std::uint32_t v)
{
    char b[4];
    qToBigEndian(v, b);
    d.append(b, 4);
}

// The binary-search fields that precede n sorted entries of entrySize bytes: searchRange,
// entrySelector and rangeShift.
void putSearchHeader(QByteArray& d, int n, int entrySize)
{
    int pow2 = 1, log2 = 0;
    while (pow2 * 2 <= n) {
        pow2 *= 2;
        ++log2;
    }
    put16(d, static_cast<std::uint16_t>(entrySize * pow2));
    put16(d, static_cast<std::uint16_t>(log2));
    put16(d, static_cast<std::uint16_t>(entrySize * n - entrySize * pow2));
}
void set16(QByteArray& d, qsizetype at, std::uint16_t v) { qToBigEndian(v, d.data() + at); }
void set32(QByteArray& d, qsizetype at, std::uint32_t v) { qToBigEndian(v, d.data() + at); }

std::uint32_t checksum(const QByteArray& t)
{
    std::uint32_t sum = 0;
    QByteArray padded = t;
    while (padded.size() % 4)
        padded.append('\0');
    for (qsizetype i = 0; i < padded.size(); i += 4)
        sum += qFromBigEndian<std::uint32_t>(padded.constData() + i);
    return sum;
}

QByteArray buildCmap(const std::map<char32_t, std::uint16_t>& chars)
{
    // format 4, one segment per character (few characters per document), plus the end mark
    std::vector<std::pair<std::uint16_t, std::uint16_t>> seg;
    for (const auto& [c, g] : chars)
        if (c < 0xFFFF && g != 0)
            seg.emplace_back(static_cast<std::uint16_t>(c), g);
    const int n = static_cast<int>(seg.size()) + 1;
    QByteArray sub;
    put16(sub, 4);
    put16(sub, static_cast<std::uint16_t>(16 + 8 * n)); // length
    put16(sub, 0);
    put16(sub, static_cast<std::uint16_t>(2 * n));
    putSearchHeader(sub, n, 2);
    for (const auto& s : seg)
        put16(sub, s.first);
    put16(sub, 0xFFFF);
    put16(sub, 0); // reserved pad
    for (const auto& s : seg)
        put16(sub, s.first);
    put16(sub, 0xFFFF);
    for (const auto& s : seg)
        put16(sub, static_cast<std::uint16_t>(s.second - s.first));
    put16(sub, 1);
    for (int i = 0; i < n; ++i)
        put16(sub, 0);
    QByteArray t;
    put16(t, 0);
    put16(t, 1);
    put16(t, 3);
    put16(t, 1);
    put32(t, 12);
    t += sub;
    return t;
}

// The outlines of the source face: glyf addressed through loca.
struct SourceOutlines {
    QByteArray loca;
    QByteArray glyf;
    bool longLoca = false;
    int numGlyphs = 0;

    // Byte range of glyph g in glyf; empty for a glyph without outline.
    std::pair<std::uint32_t, std::uint32_t> range(int g) const
    {
        if (longLoca)
            return {u32(loca, 4 * g), u32(loca, 4 * g + 4)};
        return {2u * u16(loca, 2 * g), 2u * u16(loca, 2 * g + 2)};
    }
};

// Bytes of one component record of a composite glyph after its flags and glyph index
// (arguments, then the scale as its flags say).
qsizetype componentSize(std::uint16_t flags)
{
    qsizetype size = 4 + ((flags & 0x1) ? 4 : 2);
    if (flags & 0x8)
        size += 2;
    else if (flags & 0x40)
        size += 4;
    else if (flags & 0x80)
        size += 8;
    return size;
}

// Marks glyph g and, for a composite glyph, its parts. A part past the face's glyphs, a glyph
// that contains itself or nesting past the limit is a damaged font.
class GlyphWalk {
public:
    explicit GlyphWalk(const SourceOutlines& source)
        : m_source(source), m_state(static_cast<size_t>(source.numGlyphs), State::New)
    {
    }

    void keep(int g, int depth = 0)
    {
        if (g < 0 || g >= m_source.numGlyphs)
            throw Exception(QStringLiteral("A composite glyph names glyph %1; the face has %2").arg(g).arg(m_source.numGlyphs));
        State& state = m_state[static_cast<size_t>(g)];
        if (state == State::Done)
            return;
        if (state == State::OnPath)
            throw Exception(QStringLiteral("Glyph %1 contains itself").arg(g));
        if (depth > fontdata::kMaxCompositeDepth)
            throw Exception(QStringLiteral("Composite glyphs nest deeper than %1 levels").arg(fontdata::kMaxCompositeDepth));
        state = State::OnPath;
        const auto [from, to] = m_source.range(g);
        if (to > from) {
            const QByteArray glyph = fontdata::slice(m_source.glyf, from, to);
            if (fontdata::s16(glyph, 0) < 0) {
                qsizetype at = 10;
                for (int parts = 1;; ++parts) {
                    if (parts > fontdata::kMaxComponents)
                        throw Exception(QStringLiteral("Glyph %1 has more than %2 parts").arg(g).arg(fontdata::kMaxComponents));
                    const std::uint16_t flags = u16(glyph, at);
                    keep(u16(glyph, at + 2), depth + 1);
                    at += componentSize(flags);
                    if (!(flags & 0x20))
                        break;
                }
            }
        }
        state = State::Done;
    }

    std::vector<bool> kept() const
    {
        std::vector<bool> out(m_state.size());
        for (size_t g = 0; g < m_state.size(); ++g)
            out[g] = m_state[g] == State::Done;
        return out;
    }

private:
    enum class State : char { New, OnPath, Done };
    const SourceOutlines& m_source;
    std::vector<State> m_state;
};

// The glyphs used (glyph 0, those of the characters and the extra ones), with the parts of
// composite glyphs. Glyphs the face lacks are left out.
std::vector<bool> glyphsToKeep(const SourceOutlines& source, const std::map<char32_t, std::uint16_t>& chars,
                               const std::set<std::uint16_t>& glyphs)
{
    GlyphWalk walk(source);
    walk.keep(0);
    for (const auto& [c, g] : chars)
        if (g < source.numGlyphs)
            walk.keep(g);
    for (const std::uint16_t g : glyphs)
        if (g < source.numGlyphs)
            walk.keep(g);
    return walk.kept();
}

// Appends simple glyph [from, to) of the source without its hinting instructions: PDF
// readers scale outlines freely, and the instructions are a third of a glyph's bytes.
void appendSimpleGlyph(QByteArray& glyf, const QByteArray& source, std::uint32_t from, std::uint32_t to)
{
    const QByteArray glyph = fontdata::slice(source, from, to);
    const int contours = fontdata::s16(glyph, 0);
    const qsizetype lenAt = 10 + 2 * qsizetype(contours);
    const qsizetype rest = lenAt + 2 + u16(glyph, lenAt);
    if (rest > glyph.size())
        throw Exception(QStringLiteral("A glyph's instructions run past its end"));
    glyf += glyph.left(lenAt);
    put16(glyf, 0);
    glyf += glyph.mid(rest);
}

// Appends composite glyph [from, to) of the source with its parts renumbered, and without the
// instructions that may follow the last part (their flag cleared). Its parts were kept.
void appendCompositeGlyph(QByteArray& glyf, const QByteArray& source, std::uint32_t from, std::uint32_t to,
                          const std::vector<int>& newId)
{
    const qsizetype start = glyf.size();
    glyf += fontdata::slice(source, from, to);
    qsizetype at = start + 10;
    for (;;) {
        std::uint16_t flags = u16(glyf, at);
        set16(glyf, at + 2, static_cast<std::uint16_t>(newId.at(u16(glyf, at + 2))));
        const bool more = flags & 0x20;
        if (!more && (flags & 0x100)) {
            flags &= static_cast<std::uint16_t>(~0x100);
            set16(glyf, at, flags);
        }
        at += componentSize(flags);
        if (!more)
            break;
    }
    if (at > glyf.size())
        throw Exception(QStringLiteral("A composite glyph's last part runs past its end"));
    glyf.truncate(at);
}

// Kept glyphs renumbered densely: the new number of each source glyph (-1: left out), and
// the source glyphs in their new order.
std::vector<int> renumber(const std::vector<bool>& keep, std::vector<int>& order)
{
    std::vector<int> newId(keep.size(), -1);
    for (size_t g = 0; g < keep.size(); ++g) {
        if (keep[g]) {
            newId[g] = static_cast<int>(order.size());
            order.push_back(static_cast<int>(g));
        }
    }
    return newId;
}

// The subset's glyf, loca (long) and hmtx tables: the glyphs of `order`, in that order.
struct SubsetOutlines {
    QByteArray glyf, loca, hmtx;
};

SubsetOutlines copyGlyphs(const SourceOutlines& source, const QByteArray& hmtx0, int numberOfHMetrics,
                          const std::vector<int>& order, const std::vector<int>& newId)
{
    SubsetOutlines out;
    const int nhm = numberOfHMetrics;
    for (const int g : order) {
        put32(out.loca, static_cast<std::uint32_t>(out.glyf.size()));
        const auto [from, to] = source.range(g);
        if (to > from) {
            if (static_cast<std::int16_t>(u16(source.glyf, from)) >= 0)
                appendSimpleGlyph(out.glyf, source.glyf, from, to);
            else
                appendCompositeGlyph(out.glyf, source.glyf, from, to, newId);
        }
        while (out.glyf.size() % 4)
            out.glyf.append('\0');
        const int advance = u16(hmtx0, 4 * std::min(g, nhm - 1));
        const int lsb = g < nhm ? u16(hmtx0, 4 * g + 2) : u16(hmtx0, 4 * nhm + 2 * (g - nhm));
        put16(out.hmtx, static_cast<std::uint16_t>(advance));
        put16(out.hmtx, static_cast<std::uint16_t>(lsb));
    }
    put32(out.loca, static_cast<std::uint32_t>(out.glyf.size()));
    return out;
}

// A version 3 post table (no glyph names) with the face's metrics fields.
QByteArray postTable(const FontFace& face)
{
    QByteArray post;
    put32(post, 0x00030000);
    post += face.table("post").left(28).mid(4);
    while (post.size() < 32)
        post.append('\0');
    return post;
}

struct OutputTable {
    const char* tag;
    QByteArray data;
};

// A TrueType file of the given tables (sorted by tag; empty ones left out).
QByteArray fontFile(std::vector<OutputTable> tables)
{
    std::erase_if(tables, [](const OutputTable& t) { return t.data.isEmpty(); });
    const int n = static_cast<int>(tables.size());
    QByteArray out;
    put32(out, 0x00010000);
    put16(out, static_cast<std::uint16_t>(n));
    putSearchHeader(out, n, 16);
    std::uint32_t offset = 12 + 16 * n;
    for (const OutputTable& t : tables) {
        out.append(t.tag, 4);
        put32(out, checksum(t.data));
        put32(out, offset);
        put32(out, static_cast<std::uint32_t>(t.data.size()));
        offset += (t.data.size() + 3) & ~3;
    }
    for (const OutputTable& t : tables) {
        out += t.data;
        while (out.size() % 4)
            out.append('\0');
    }
    return out;
}

FontSubsetResult buildSubset(const FontFace& face, const std::map<char32_t, std::uint16_t>& chars,
                        const std::set<std::uint16_t>& glyphs);

} // namespace

FontSubsetResult subsetTrueType(const FontFace& face, const std::map<char32_t, std::uint16_t>& chars,
                                const std::set<std::uint16_t>& glyphs)
{
    try {
        return buildSubset(face, chars, glyphs);
    } catch (const Exception& e) {
        if (e.message().contains(face.fileName()))
            throw;
        throw Exception(QStringLiteral("The font file %1 is damaged: %2").arg(face.fileName(), e.message()));
    }
}

namespace {

FontSubsetResult buildSubset(const FontFace& face, const std::map<char32_t, std::uint16_t>& chars,
                        const std::set<std::uint16_t>& glyphs)
{
    const QByteArray head0 = face.table("head"), loca0 = face.table("loca"), glyf0 = face.table("glyf"),
                     hmtx0 = face.table("hmtx"), hhea = face.table("hhea"), maxp = face.table("maxp");
    if (head0.isEmpty() || loca0.isEmpty() || glyf0.isEmpty() || hmtx0.isEmpty())
        throw Exception(QStringLiteral("%1 has no TrueType outlines to embed").arg(face.fileName()));
    // The fields written below lie inside each table.
    if (head0.size() < 54 || hhea.size() < 36 || maxp.size() < 6)
        throw Exception(QStringLiteral("The head, hhea or maxp table is too short"));
    const SourceOutlines source{loca0, glyf0, u16(head0, 50) == 1, face.numGlyphs()};

    std::vector<int> order;
    const std::vector<int> newId = renumber(glyphsToKeep(source, chars, glyphs), order);
    const SubsetOutlines outlines = copyGlyphs(source, hmtx0, u16(hhea, 34), order, newId);

    QByteArray hheaOut = hhea;
    set16(hheaOut, 34, static_cast<std::uint16_t>(order.size()));
    QByteArray maxpOut = maxp;
    set16(maxpOut, 4, static_cast<std::uint16_t>(order.size()));
    std::map<char32_t, std::uint16_t> remapped;
    for (const auto& [c, g] : chars)
        if (g < source.numGlyphs && newId[g] > 0)
            remapped[c] = static_cast<std::uint16_t>(newId[g]);
    QByteArray head = head0;
    set32(head, 8, 0);  // checkSumAdjustment: not checked by PDF readers
    set16(head, 50, 1); // long loca

    const QByteArray font = fontFile({{"OS/2", face.table("OS/2")},
                                      {"cmap", buildCmap(remapped)},
                                      {"glyf", outlines.glyf},
                                      {"head", head},
                                      {"hhea", hheaOut},
                                      {"hmtx", outlines.hmtx},
                                      {"loca", outlines.loca},
                                      {"maxp", maxpOut},
                                      {"post", postTable(face)}});
    return {font, newId};
}

} // namespace

} // namespace valto::report
