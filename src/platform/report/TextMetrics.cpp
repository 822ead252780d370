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

using fontdata::findTable;
using fontdata::s16;
using fontdata::TableRef;
using fontdata::u16;
using fontdata::u32;

} // namespace

struct FontFace::Tables {
    TableRef head, hhea, hmtx, maxp, cmap, os2, post, name;
};

std::shared_ptr<const FontFace> FontFace::load(const QString& fileName)
{
    QFile f(fileName);
    if (!f.open(QIODevice::ReadOnly))
        throw Exception(QStringLiteral("Cannot open the font file %1: %2").arg(fileName, f.errorString()));
    auto face = std::make_shared<FontFace>();
    face->m_file = fileName;
    face->m_data = f.readAll();
    const QByteArray& d = face->m_data;

    const Tables t{findTable(d, "head"), findTable(d, "hhea"), findTable(d, "hmtx"), findTable(d, "maxp"),
                   findTable(d, "cmap"), findTable(d, "OS/2"), findTable(d, "post"), findTable(d, "name")};
    if (t.head.offset < 0 || t.hhea.offset < 0 || t.hmtx.offset < 0 || t.maxp.offset < 0 || t.cmap.offset < 0)
        throw Exception(QStringLiteral("%1 is not a TrueType font this engine can use").arg(fileName));
    face->readMetrics(t);
    face->readCharacterMap(t);
    face->readNames(t);
    return face;
}

void FontFace::readMetrics(const Tables& t)
{
    const QByteArray& d = m_data;
    m_upem = u16(d, t.head.offset + 18);
    m_bbox = {s16(d, t.head.offset + 36), s16(d, t.head.offset + 38), s16(d, t.head.offset + 40),
              s16(d, t.head.offset + 42)};
    m_ascent = s16(d, t.hhea.offset + 4);
    m_descent = -s16(d, t.hhea.offset + 6);
    m_lineGap = s16(d, t.hhea.offset + 8);
    const int nhm = u16(d, t.hhea.offset + 34);
    m_numGlyphs = u16(d, t.maxp.offset + 4);
    m_capHeight = m_ascent * 7 / 10;
    if (t.os2.offset >= 0 && t.os2.length >= 90 && u16(d, t.os2.offset) >= 2)
        m_capHeight = s16(d, t.os2.offset + 88);
    if (t.post.offset >= 0)
        m_italicAngle = static_cast<std::int32_t>(u32(d, t.post.offset + 4)) / 65536.0;
    m_flags = 32 | (m_italicAngle != 0 ? 64 : 0);

    // glyphs past the last long metric share its advance
    m_advances.resize(static_cast<size_t>(m_numGlyphs));
    for (int g = 0; g < m_numGlyphs; ++g)
        m_advances[static_cast<size_t>(g)] = u16(d, t.hmtx.offset + 4 * std::min(g, nhm - 1));
}

void FontFace::readCharacterMap(const Tables& t)
{
    const QByteArray& d = m_data;
    const qsizetype cmap = t.cmap.offset;
    // Windows Unicode, full repertoire (format 12) or BMP (format 4).
    qsizetype sub4 = -1, sub12 = -1;
    const int nsub = u16(d, cmap + 2);
    for (int i = 0; i < nsub; ++i) {
        const qsizetype rec = cmap + 4 + 8 * i;
        const int pid = u16(d, rec), eid = u16(d, rec + 2);
        const qsizetype off = cmap + u32(d, rec + 4);
        const int format = u16(d, off);
        if (format == 12 && (pid == 3 || pid == 0))
            sub12 = off;
        else if (format == 4 && ((pid == 3 && eid == 1) || pid == 0))
            sub4 = off;
    }
    std::vector<std::pair<char32_t, std::uint16_t>> map;
    if (sub12 >= 0) {
        const std::uint32_t groups = u32(d, sub12 + 12);
        for (std::uint32_t i = 0; i < groups; ++i) {
            const qsizetype g = sub12 + 16 + 12 * i;
            const char32_t start = u32(d, g), end = u32(d, g + 4);
            const std::uint32_t gid = u32(d, g + 8);
            for (char32_t c = start; c <= end && c < 0x110000; ++c)
                map.emplace_back(c, static_cast<std::uint16_t>(gid + (c - start)));
        }
    } else if (sub4 >= 0) {
        const int segX2 = u16(d, sub4 + 6);
        const qsizetype ends = sub4 + 14, starts = ends + segX2 + 2, deltas = starts + segX2, ranges = deltas + segX2;
        for (int s = 0; s < segX2 / 2; ++s) {
            const int end = u16(d, ends + 2 * s), start = u16(d, starts + 2 * s);
            const int delta = s16(d, deltas + 2 * s);
            const int ro = u16(d, ranges + 2 * s);
            for (int c = start; c <= end && c != 0xFFFF; ++c) {
                int gid;
                if (ro == 0) {
                    gid = (c + delta) & 0xFFFF;
                } else {
                    const qsizetype at = ranges + 2 * s + ro + 2 * (c - start);
                    gid = u16(d, at);
                    if (gid != 0)
                        gid = (gid + delta) & 0xFFFF;
                }
                if (gid != 0)
                    map.emplace_back(static_cast<char32_t>(c), static_cast<std::uint16_t>(gid));
            }
        }
    } else {
        throw Exception(QStringLiteral("%1 has no Unicode character map").arg(m_file));
    }
    std::sort(map.begin(), map.end());
    m_latin.assign(256, 0);
    for (const auto& [c, g] : map) {
        if (c < 256)
            m_latin[c] = g;
        else
            m_map.emplace_back(c, g);
    }
}

void FontFace::readNames(const Tables& t)
{
    const QByteArray& d = m_data;
    if (t.name.offset >= 0) {
        const int count = u16(d, t.name.offset + 2);
        const qsizetype strings = t.name.offset + u16(d, t.name.offset + 4);
        for (int i = 0; i < count; ++i) {
            const qsizetype rec = t.name.offset + 6 + 12 * i;
            const int pid = u16(d, rec), nameId = u16(d, rec + 6), len = u16(d, rec + 8), off = u16(d, rec + 10);
            if (nameId != 6 && nameId != 1)
                continue;
            QString& target = nameId == 6 ? m_psName : m_family;
            if (!target.isEmpty())
                continue;
            const QByteArray raw = d.mid(strings + off, len);
            if (pid == 3 || pid == 0) {
                QString s;
                for (int k = 0; k + 1 < raw.size(); k += 2)
                    s += QChar(static_cast<char16_t>(static_cast<unsigned char>(raw[k]) << 8 | static_cast<unsigned char>(raw[k + 1])));
                target = s;
            } else {
                target = QString::fromLatin1(raw);
            }
        }
    }
    if (m_psName.isEmpty())
        m_psName = QFileInfo(m_file).completeBaseName();
}

std::uint16_t FontFace::glyph(char32_t c) const
{
    if (c < 256)
        return m_latin[c];
    auto it = std::lower_bound(m_map.begin(), m_map.end(), std::make_pair(c, std::uint16_t(0)));
    return it != m_map.end() && it->first == c ? it->second : 0;
}

int FontFace::advance(std::uint16_t g) const { return g < m_advances.size() ? m_advances[g] : 0; }

QByteArray FontFace::table(const char tag[4]) const
{
    const TableRef t = findTable(m_data, tag);
    return t.offset < 0 ? QByteArray() : m_data.mid(t.offset, t.length);
}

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
    const QByteArray env = qgetenv("VALTO_FONT_DIR");
    m_cache->dir = env.isEmpty() ? QStringLiteral("/usr/share/fonts/truetype/liberation2") : QString::fromLocal8Bit(env);
}

TextMetrics& TextMetrics::instance()
{
    static TextMetrics metrics;
    return metrics;
}

std::shared_ptr<const FontFace> TextMetrics::face(const FontSpec& f) const
{
    {
        std::lock_guard lock(m_cache->mutex);
        for (const auto& r : m_cache->recent)
            if (r.bold == f.bold && r.italic == f.italic && r.family == f.family)
                return r.face;
    }
    const QString fam = f.family.toLower();
    QString base = QStringLiteral("LiberationSans");
    if (fam.contains(QLatin1String("times")) || (fam.contains(QLatin1String("serif")) && !fam.contains(QLatin1String("sans"))))
        base = QStringLiteral("LiberationSerif");
    else if (fam.contains(QLatin1String("courier")) || fam.contains(QLatin1String("mono")))
        base = QStringLiteral("LiberationMono");
    const char* style = f.bold && f.italic ? "-BoldItalic" : f.bold ? "-Bold" : f.italic ? "-Italic" : "-Regular";
    const QString file = QDir(m_cache->dir).filePath(base + QLatin1String(style) + QLatin1String(".ttf"));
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

double fittingSize(double size, double width, double maxWidth, double minSize, double step)
{
    if (width <= maxWidth || width <= 0)
        return size;
    if (maxWidth <= 0 || step <= 0)
        return std::min(size, minSize);
    // The tolerance keeps an exact step (6 pt asked, 5.9999… computed) from falling one short.
    const double steps = std::floor(size * maxWidth / width / step + 1e-9);
    return std::clamp(steps * step, std::min(size, minSize), size);
}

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
    return (fc->ascent() + fc->descent()) * f.size * kMmPerPoint / fc->unitsPerEm();
}

double TextMetrics::ascent(const FontSpec& f) const
{
    const auto fc = face(f);
    return fc->ascent() * f.size * kMmPerPoint / fc->unitsPerEm();
}

QStringList TextMetrics::wrap(const FontSpec& f, const QString& text, double widthMm) const
{
    const auto fc = face(f);
    const double scale = f.size * kMmPerPoint / fc->unitsPerEm();
    auto adv = [&](char32_t c) { return fc->advance(fc->glyph(c)) * scale; };
    const double eps = 1e-6;

    QStringList out;
    QString normalized = text;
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
                out << line;
                line.clear();
                lineW = 0;
            }
            // a word wider than the whole line is cut at characters (also behind the leading
            // spaces of a paragraph, which stay on its first line)
            if (lineW + wordW > widthMm + eps && (line.isEmpty() || !any)) {
                for (const QChar ch : word) {
                    const double cw = adv(ch.unicode());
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
        out << line;
    }
    return out;
}

} // namespace valto::report
