/*
 * Turns TrueType files into glyph maps and advance widths, and measures and wraps text with them
 * in millimetres. The measuring methods of TextMetrics take a FontSpec, let face() find the
 * matching FontFace, and send characters through glyph() and advance(). The sums are in font units
 * and become millimetres through the font size and the units per em. load() parses a file once,
 * and from then on the const face answers from its own arrays. Faces are kept in a cache behind a
 * mutex, so repeated measuring with one font does not read the file again.
 */
#include "platform/report/TextMetrics.h"

#include "platform/core/Exception.h"
#include "platform/report/FontData.h"
#include "platform/report/Geometry.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <algorithm>
#include <cmath>
#include <mutex>

namespace valto::report {

namespace {

using fontdata::kMaxMapEntries;
using fontdata::Table;

// Counts the code points a BMP map (format 4) walks: its segments may overlap, and a damaged
// map cannot make the reader loop past the limit.
struct MapBudget {
    qsizetype visited = 0;
    // Called before a character's glyph is looked up, with one budget for the whole map, so
    // overlapping segments add up. The exception passes through load(), which puts the file name
    // in front.
    void step()
    {
        if (++visited > kMaxMapEntries)
            throw Exception(QStringLiteral("The character map has more than %1 entries").arg(kMaxMapEntries));
    }
};

// The glyph of each BMP character (0: none); the first segment naming a character wins.
std::vector<std::uint16_t> readFormat4(const Table& cmap, qsizetype sub)
{
    std::vector<std::uint16_t> bmp(0x10000, 0);
    MapBudget budget;
    const int segX2 = cmap.u16(sub + 6);
    // The four arrays follow each other, with two bytes of padding after the first. With 3
    // segments segX2 is 6, and the arrays start at sub + 14, 22, 28 and 34.
    const qsizetype ends = sub + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
    for (int s = 0; s < segX2 / 2; ++s) {
        const int end = cmap.u16(ends + 2 * s), start = cmap.u16(starts + 2 * s);
        const int delta = cmap.s16(deltas + 2 * s);
        const int ro = cmap.u16(ranges + 2 * s);
        // The counter is an int because a 16-bit one would wrap at an end of 0xFFFF. That value
        // closes the segment list and is not mapped.
        for (int c = start; c <= end && c != 0xFFFF; ++c) {
            budget.step();
            int gid;
            if (ro == 0) {
                // The sum is taken modulo 65536, as the format defines it: character 65 with delta
                // -29 gives glyph 36, and 61472 with delta 4096 wraps to 32.
                gid = (c + delta) & 0xFFFF;
            } else {
                // The offset counts from the place of its own entry in the ranges array, not from
                // the start of the table. A 0 found there means no glyph, so the delta must not be
                // added to it.
                gid = cmap.u16(ranges + 2 * s + ro + 2 * (c - start));
                if (gid != 0)
                    gid = (gid + delta) & 0xFFFF;
            }
            // A glyph of 0 leaves the place open, so a later segment can still supply the
            // character.
            if (bmp[size_t(c)] == 0)
                bmp[size_t(c)] = static_cast<std::uint16_t>(gid);
        }
    }
    return bmp;
}

} // namespace

// load() fills these by position and they share one type, so a changed order here compiles but
// mixes up the tables. The last three may be absent from a font; load() insists on the other five.
struct FontFace::Tables {
    Table head, hhea, hmtx, maxp, cmap, os2, post, name;
};

// Reads the whole file and parses it in a fixed order: readCharacterMap() needs the glyph count
// from readMetrics(), and both it and readNames() use m_file. The bytes stay in the face because
// table() hands out parts of them later.
std::shared_ptr<const FontFace> FontFace::load(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the font file %1: %2").arg(fileName, f.errorString()));
    auto face = std::make_shared<FontFace>();
    face->m_file = fileName;
    face->m_data = f.readAll();
    const QByteArray& d = face->m_data;
    // Whatever is wrong inside the file, the message names the file.
    try {
        const Tables t{Table(d, "head"), Table(d, "hhea"), Table(d, "hmtx"), Table(d, "maxp"),
                       Table(d, "cmap"), Table(d, "OS/2"), Table(d, "post"), Table(d, "name")};
        if (!t.head.exists() || !t.hhea.exists() || !t.hmtx.exists() || !t.maxp.exists() || !t.cmap.exists())
            throw Exception(QStringLiteral("%1 is not a TrueType font this engine can use").arg(fileName));
        face->readMetrics(t);
        face->readCharacterMap(t);
        face->readNames(t);
    } catch (const Exception& e) {
        // Messages that already name the file pass unchanged, so the name does not appear twice.
        if (e.message().contains(fileName))
            throw;
        throw Exception(QStringLiteral("The font file %1 is damaged: %2").arg(fileName, e.message()));
    }
    return face;
}

void FontFace::readMetrics(const Tables& t)
{
    m_upem = t.head.u16(18);
    // Every conversion to millimetres divides by this value.
    if (m_upem == 0)
        throw Exception(QStringLiteral("The font's units per em are 0"));
    m_bbox = {t.head.s16(36), t.head.s16(38), t.head.s16(40), t.head.s16(42)};
    m_ascent = t.hhea.s16(4);
    // The file stores the descent as a negative number below the baseline. It is turned positive
    // here so that lineHeight() can add it to the ascent.
    m_descent = -t.hhea.s16(6);
    m_lineGap = t.hhea.s16(8);
    const int nhm = t.hhea.u16(34);
    m_numGlyphs = t.maxp.u16(4);
    // Glyph 0 is the missing-character glyph every face has; every glyph has a metric.
    if (m_numGlyphs == 0 || nhm == 0)
        throw Exception(QStringLiteral("The font has no glyphs"));
    // An estimate, replaced when the OS/2 table is of version 2 or later and long enough to hold
    // the two bytes at 88.
    m_capHeight = m_ascent * 7 / 10;
    if (t.os2.size() >= 90 && t.os2.u16(0) >= 2)
        m_capHeight = t.os2.s16(88);
    // A signed 16.16 fixed-point number: the stored value 0xFFF40000 reads as -786432 and gives
    // -12 degrees. Without the signed cast it would become a large positive angle.
    if (t.post.exists())
        m_italicAngle = static_cast<std::int32_t>(t.post.u32(4)) / 65536.0;
    m_flags = 32 | (m_italicAngle != 0 ? 64 : 0);

    // glyphs past the last long metric share its advance
    m_advances.resize(static_cast<size_t>(m_numGlyphs));
    // A long metric takes 4 bytes, with the advance first. With 3 long metrics, glyph 10 reads at
    // offset 8, the last of them.
    for (int g = 0; g < m_numGlyphs; ++g)
        m_advances[static_cast<size_t>(g)] = t.hmtx.u16(4 * std::min(g, nhm - 1));
}

void FontFace::readCharacterMap(const Tables& t)
{
    const Table& cmap = t.cmap;
    // Windows Unicode, full repertoire (format 12) or BMP (format 4).
    qsizetype sub4 = -1, sub12 = -1;
    const int nsub = cmap.u16(2);
    // When several subtables of one kind qualify, the last one listed is used. Format 12 is
    // preferred below because format 4 cannot name characters above 0xFFFF.
    for (int i = 0; i < nsub; ++i) {
        const qsizetype rec = 4 + 8 * i;
        const int pid = cmap.u16(rec), eid = cmap.u16(rec + 2);
        const qsizetype off = cmap.u32(rec + 4);
        const int format = cmap.u16(off);
        if (format == 12 && (pid == 3 || pid == 0))
            sub12 = off;
        else if (format == 4 && ((pid == 3 && eid == 1) || pid == 0))
            sub4 = off;
    }
    // Both readers write into this array by index, so it must have its 256 places before they run.
    // Characters from 256 up go to m_runs, whose glyph numbers glyph() checks at lookup.
    m_latin.assign(256, 0);
    if (sub12 >= 0)
        readFormat12(cmap, sub12);
    else if (sub4 >= 0)
        readBmp(readFormat4(cmap, sub4));
    else
        throw Exception(QStringLiteral("%1 has no Unicode character map").arg(m_file));
    // A character mapped to a glyph the face lacks is a missing character.
    for (std::uint16_t& g : m_latin)
        if (g >= m_numGlyphs)
            g = 0;
}

// Groups of characters with consecutive glyphs, sorted and disjoint as the format requires:
// the map then takes no more room than the file gives it.
void FontFace::readFormat12(const Table& cmap, qsizetype sub)
{
    const std::uint32_t groups = cmap.u32(sub + 12);
    char32_t next = 0; // the first character a group may start at
    for (std::uint32_t i = 0; i < groups; ++i) {
        const qsizetype g = sub + 16 + 12 * qsizetype(i);
        // Capping the end at the last Unicode character also keeps end + 1 below from overflowing.
        // A group that starts beyond the cap fails the start > end test.
        const char32_t start = cmap.u32(g), end = std::min<char32_t>(cmap.u32(g + 4), 0x10FFFF);
        const std::uint32_t gid = cmap.u32(g + 8);
        // glyph() searches m_runs by bisection, which gives right answers only for sorted,
        // disjoint runs.
        if (start < next || start > end)
            throw Exception(QStringLiteral("The character map's groups overlap or are out of order"));
        next = end + 1;
        for (char32_t c = start; c <= end && c < 256; ++c)
            m_latin[c] = static_cast<std::uint16_t>(gid + (c - start));
        // A group across the border is split. Characters 200 to 300 from glyph 10 put glyphs 10 to
        // 65 into m_latin and add a run from 256 to 300 that starts at glyph 66.
        if (end >= 256) {
            const char32_t first = std::max<char32_t>(start, 256);
            m_runs.push_back({first, end, static_cast<std::uint16_t>(gid + (first - start))});
        }
    }
}

// Packs the flat map into runs of consecutive characters with consecutive glyphs. Characters 1040
// to 1042 with glyphs 500 to 502 make one run; if 1043 has glyph 510, it opens another. Going
// upward leaves m_runs sorted for glyph().
void FontFace::readBmp(const std::vector<std::uint16_t>& bmp)
{
    std::copy(bmp.begin(), bmp.begin() + 256, m_latin.begin());
    for (char32_t c = 256; c < bmp.size(); ++c) {
        const std::uint16_t g = bmp[c];
        if (g == 0)
            continue;
        MapRun* last = m_runs.empty() ? nullptr : &m_runs.back();
        // Compared in 16 bits because glyph() computes in 16 bits too. A skipped character without
        // a glyph breaks the run, since last + 1 no longer equals c.
        if (last && last->last + 1 == c && static_cast<std::uint16_t>(last->glyph + (c - last->first)) == g)
            last->last = c;
        else
            m_runs.push_back({c, c, g});
    }
}

void FontFace::readNames(const Tables& t)
{
    const Table& name = t.name;
    if (name.exists()) {
        const int count = name.u16(2);
        const qsizetype strings = name.u16(4);
        for (int i = 0; i < count; ++i) {
            const qsizetype rec = 6 + 12 * i;
            const int pid = name.u16(rec), nameId = name.u16(rec + 6), len = name.u16(rec + 8), off = name.u16(rec + 10);
            // Name 6 is the PostScript name and name 1 the family. The first record that yields
            // text wins; an empty one leaves the target open for the next.
            if (nameId != 6 && nameId != 1)
                continue;
            QString& target = nameId == 6 ? m_psName : m_family;
            if (!target.isEmpty())
                continue;
            // mid() returns a shorter or empty array when the record points past the table's end.
            const QByteArray raw = name.bytes().mid(strings + off, len);
            if (pid == 3 || pid == 0) {
                QString s;
                // These platforms store UTF-16 with the high byte first. An odd byte at the end is
                // dropped.
                for (int k = 0; k + 1 < raw.size(); k += 2)
                    s += QChar(static_cast<char16_t>(static_cast<unsigned char>(raw[k]) << 8 | static_cast<unsigned char>(raw[k + 1])));
                target = s;
            } else {
                target = QString::fromLatin1(raw);
            }
        }
    }
    // The name goes into PDF name objects: only the characters a PostScript name may hold.
    const auto postScriptSafe = [](const QString& text) {
        QString out;
        for (const QChar c : text)
            if (c.unicode() > 32 && c.unicode() < 127 && !QStringView(u"[](){}<>/%#").contains(c))
                out += c;
        return out.left(63);
    };
    // Filtering can empty a name, for instance one without ASCII characters. The file's base name
    // is tried next, then a fixed word, so m_psName always ends up with text.
    m_psName = postScriptSafe(m_psName);
    if (m_psName.isEmpty())
        m_psName = postScriptSafe(QFileInfo(m_file).completeBaseName());
    if (m_psName.isEmpty())
        m_psName = QStringLiteral("Font");
}

std::uint16_t FontFace::glyph(char32_t c) const
{
    if (c < 256)
        return m_latin[c];
    // Finds the first run starting after c; the run before it is the only one that can hold c.
    // With runs 256 to 300 and 400 to 410, character 350 steps back to the first run, lies past
    // its end and gets glyph 0.
    auto it = std::upper_bound(m_runs.begin(), m_runs.end(), c, [](char32_t x, const MapRun& r) { return x < r.first; });
    if (it == m_runs.begin() || c > (--it)->last)
        return 0;
    const std::uint16_t g = static_cast<std::uint16_t>(it->glyph + (c - it->first));
    return g < m_numGlyphs ? g : 0;
}

int FontFace::advance(std::uint16_t g) const { return g < m_advances.size() ? m_advances[g] : 0; }

QByteArray FontFace::table(const char tag[4]) const
{
    return Table(m_data, tag).bytes();
}

// The mutex guards both containers, while dir is set in the constructor and then only read.
// Several family spellings in recent may share one face in faces.
struct TextMetrics::Cache {
    QString dir;
    std::mutex mutex;
    QHash<QString, std::shared_ptr<const FontFace>> faces; // by file name
    struct Recent {
        QString family;
        bool bold, italic;
        std::shared_ptr<const FontFace> face;
    };
    std::vector<Recent> recent; // designer names already resolved: the hot path
};

TextMetrics::TextMetrics() : m_cache(std::make_unique<Cache>())
{
    // Read once per object, so a later change of the variable has no effect on it. An empty value
    // counts as unset.
    const QByteArray env = qgetenv("VALTO_FONT_DIR");
    m_cache->dir = env.isEmpty() ? QStringLiteral("/usr/share/fonts/truetype/liberation2") : QString::fromLocal8Bit(env);
}

TextMetrics& TextMetrics::instance()
{
    static TextMetrics metrics;
    return metrics;
}

// Looks for the exact family and style first, then maps the family to one of three typefaces and
// loads its file if needed. The font size plays no part, so one face serves all sizes.
std::shared_ptr<const FontFace> TextMetrics::face(const FontSpec& f) const
{
    {
        std::lock_guard lock(m_cache->mutex);
        for (const auto& r : m_cache->recent)
            if (r.bold == f.bold && r.italic == f.italic && r.family == f.family)
                return r.face;
    }
    // The order of the tests matters: "MS Sans Serif" contains "serif" but also "sans", and so
    // stays with the sans typeface, as do unknown names.
    const QString fam = f.family.toLower();
    QString base = QStringLiteral("LiberationSans");
    if (fam.contains(QLatin1String("times")) || (fam.contains(QLatin1String("serif")) && !fam.contains(QLatin1String("sans"))))
        base = QStringLiteral("LiberationSerif");
    else if (fam.contains(QLatin1String("courier")) || fam.contains(QLatin1String("mono")))
        base = QStringLiteral("LiberationMono");
    const char* style = f.bold && f.italic ? "-BoldItalic" : f.bold ? "-Bold" : f.italic ? "-Italic" : "-Regular";
    const QString file = QDir(m_cache->dir).filePath(base + QLatin1String(style) + QLatin1String(".ttf"));
    // Held during loading too, so threads asking for the same file do not read it twice. If load()
    // throws, neither container has changed and the next call tries again.
    std::lock_guard lock(m_cache->mutex);
    auto it = m_cache->faces.constFind(file);
    std::shared_ptr<const FontFace> face;
    if (it != m_cache->faces.constEnd())
        face = *it;
    else
        face = FontFace::load(file);
    m_cache->faces.insert(file, face);
    m_cache->recent.push_back({f.family, f.bold, f.italic, face});
    return face;
}

// Returns the largest multiple of step, at most size, at which the text fits. Size 10, width 50,
// maxWidth 33 and step 0.5 give 6.6, so 13 steps and 6.5. At the minimum size the text may still
// be too wide.
double fittingSize(double size, double width, double maxWidth, double minSize, double step)
{
    if (width <= maxWidth || width <= 0)
        return size;
    if (maxWidth <= 0 || step <= 0)
        return std::min(size, minSize);
    // The tolerance keeps an exact step (6 pt asked, 5.9999… computed) from falling one short.
    const double steps = std::floor(size * maxWidth / width / step + 1e-9);
    // The lower bound is capped at size because clamp needs ordered bounds. A size already below
    // minSize is therefore not enlarged.
    return std::clamp(steps * step, std::min(size, minSize), size);
}

// Measures the text as a single line, without kerning; a line break counts as an ordinary
// character. Whole font units are summed and scaled once, so no rounding builds up per character.
double TextMetrics::width(const FontSpec& f, const QString& text) const
{
    const auto fc = face(f);
    long units = 0;
    for (const char32_t c : text.toUcs4())
        units += fc->advance(fc->glyph(c));
    return units * f.size * kMmPerPoint / fc->unitsPerEm();
}

double TextMetrics::lineHeight(const FontSpec& f) const
{
    const auto fc = face(f);
    // The font's line gap is not included.
    return (fc->ascent() + fc->descent()) * f.size * kMmPerPoint / fc->unitsPerEm();
}

double TextMetrics::ascent(const FontSpec& f) const
{
    const auto fc = face(f);
    return fc->ascent() * f.size * kMmPerPoint / fc->unitsPerEm();
}

// Breaks at spaces and cuts words that are too wide. If each character is 2 wide and the limit is
// 10, "ab cdefgh i" gives "ab", "cdefg" and "h i": the rest of a cut word stays open for the next
// one.
QStringList TextMetrics::wrap(const FontSpec& f, const QString& text, double widthMm) const
{
    const auto fc = face(f);
    const double scale = f.size * kMmPerPoint / fc->unitsPerEm();
    auto adv = [&](char32_t c) { return fc->advance(fc->glyph(c)) * scale; };
    // Absorbs rounding in the summed widths, so a line that fits exactly is not broken.
    const double eps = 1e-6;

    QStringList out;
    QString normalized = text;
    // The pair must be replaced first, or it would turn into two line breaks.
    normalized.replace(QLatin1String("\r\n"), QLatin1String("\n")).replace(QLatin1Char('\r'), QLatin1Char('\n'));
    const QStringList paragraphs = normalized.split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        const QList<uint> chars = para.toUcs4();
        QString line;
        double lineW = 0;
        qsizetype i = 0;
        const qsizetype n = chars.size();
        bool any = false;
        while (i < n) {
            // next word with its leading spaces
            qsizetype j = i;
            QString spaces;
            double spacesW = 0;
            while (j < n && chars[j] == ' ') {
                spaces += QLatin1Char(' ');
                spacesW += adv(' ');
                ++j;
            }
            qsizetype k = j;
            double wordW = 0;
            QString word;
            while (k < n && chars[k] != ' ') {
                wordW += adv(chars[k]);
                word += QString::fromUcs4(reinterpret_cast<const char32_t*>(&chars[k]), 1);
                ++k;
            }
            if (line.isEmpty() && !any) {
                // leading spaces of a paragraph are kept
                line = spaces;
                lineW = spacesW;
            } else if (lineW + spacesW + wordW <= widthMm + eps) {
                line += spaces;
                lineW += spacesW;
            } else if (!word.isEmpty()) {
                // The spaces before the word are dropped at the break. Spaces at a paragraph's end
                // that no longer fit have no word behind them and vanish without starting a line.
                out << line;
                line.clear();
                lineW = 0;
            }
            // a word wider than the whole line is cut at characters (also behind the leading
            // spaces of a paragraph, which stay on its first line)
            if (lineW + wordW > widthMm + eps && (line.isEmpty() || !any)) {
                for (const QChar ch : word) {
                    const double cw = adv(ch.unicode());
                    // A character wider than the limit still gets a line of its own; without the
                    // test for an empty line, blank lines would be added before it.
                    if (lineW + cw > widthMm + eps && !line.isEmpty()) {
                        out << line;
                        line.clear();
                        lineW = 0;
                    }
                    line += ch;
                    lineW += cw;
                }
            } else {
                line += word;
                lineW += wordW;
            }
            any = true;
            i = k;
        }
        // Runs for empty paragraphs too, so blank lines survive and empty text gives one empty
        // line.
        out << line;
    }
    return out;
}

} // namespace valto::report
