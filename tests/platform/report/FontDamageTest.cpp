// Damaged TrueType files, made small by hand: the reader and the subsetter refuse each with an
// error naming the file, and never read past a table.
#include "platform/core/Exception.h"
#include "platform/report/FontData.h"
#include "platform/report/FontSubset.h"
#include "platform/report/TextMetrics.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace valto::report;

namespace {

// TrueType stores numbers with the high byte first. Masking each byte lets negative values through
// in two's complement: -700 becomes FD 44.
void be16(QByteArray& d, int v)
{
    d.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
}
void be32(QByteArray& d, std::uint32_t v)
{
    be16(d, int(v >> 16));
    be16(d, int(v & 0xFFFF));
}

// A face of three glyphs: 0 empty, 1 a triangle ('A'), 2 a composite of glyph 1. Tests change
// a field, then write it out.
struct TinyFont {
    int numGlyphs = 3;
    int compositePart = 1;
    std::uint32_t glyph1End = 0;  // 0: where it really ends
    std::uint32_t glyph2End = 0;
    // Only the length written in the table directory. The table itself keeps its 36 bytes, so a
    // smaller value makes the directory understate it.
    qsizetype hheaStatedLength = 36;
    // Each entry is first character, last character and the glyph of the first.
    std::vector<std::array<std::uint32_t, 3>> groups; // format 12 groups; empty: format 4 for 'A'
    int wholeSegments = 0; // format 4 segments of the whole BMP before the one for 'A'
    QByteArray psName = "Tiny";

    // Writes glyph 1 and glyph 2 one after the other and returns where each ends, for loca. Glyph
    // 1 takes 29 bytes, padded to 32, and glyph 2 another 16, so the ends are 32 and 48.
    QByteArray glyf(std::uint32_t& end1, std::uint32_t& end2) const
    {
        QByteArray g;
        be16(g, 1); // one contour
        for (int v : {0, 0, 500, 700})
            be16(g, v);
        be16(g, 2);  // last point
        be16(g, 0);  // no instructions
        // One flag per point: on the curve, with none of the short or repeat bits, so each
        // coordinate below is a full 16-bit number.
        g.append("\x01\x01\x01", 3);
        // Steps from point to point, all x first and then all y. They give the corners (0, 0),
        // (250, 700) and (500, 0).
        for (int v : {0, 250, 250, 0, 700, -700})
            be16(g, v);
        while (g.size() % 4)
            g.append('\0');
        end1 = std::uint32_t(g.size());
        be16(g, -1); // composite
        for (int v : {0, 0, 500, 700})
            be16(g, v);
        be16(g, 0x0002); // args are x/y values, bytes, last part
        be16(g, compositePart);
        g.append("\0\0", 2);
        end2 = std::uint32_t(g.size());
        return g;
    }

    QByteArray cmap() const
    {
        QByteArray sub;
        if (groups.empty()) {
            // format 4: the whole segments, 'A' -> 1, then the end segment
            const int n = wholeSegments + 2;
            // The length is 16 + 8n: 14 bytes of header, 2 of padding and four columns of 2n
            // bytes. With no whole segments n is 2 and the length 32. The three search fields stay
            // 0.
            for (const int v : {4, 16 + 8 * n, 0, 2 * n, 0, 0, 0})
                be16(sub, v);
            // Format 4 keeps its segments as parallel columns, so each call writes one column for
            // all segments in the same order.
            const auto column = [&](int whole, int a, int last) {
                for (int i = 0; i < wholeSegments; ++i)
                    be16(sub, whole);
                be16(sub, a);
                be16(sub, last);
            };
            column(0xFFFE, 'A', 0xFFFF); // ends
            be16(sub, 0);
            column(0, 'A', 0xFFFF);      // starts
            // Glyph is character plus delta, modulo 65536: 65 - 64 = 1 for 'A', and 0xFFFF + 1 = 0
            // for the end segment, the missing glyph.
            column(0, 1 - 'A', 1);       // deltas
            column(0, 0, 0);             // range offsets
        } else {
            be16(sub, 12);
            be16(sub, 0);
            be32(sub, std::uint32_t(16 + 12 * groups.size()));
            be32(sub, 0);
            be32(sub, std::uint32_t(groups.size()));
            for (const auto& g : groups)
                for (const std::uint32_t v : g)
                    be32(sub, v);
        }
        QByteArray t;
        // Version 0 and one subtable, on platform 3 with encoding 1 for the BMP or 10 for full
        // Unicode. The subtable starts at 12, after 4 bytes of header and 8 of record.
        for (int v : {0, 1, 3, groups.empty() ? 1 : 10})
            be16(t, v);
        be32(t, 12);
        return t + sub;
    }

    QByteArray name() const
    {
        QByteArray t;
        // One record with name ID 6, the PostScript name, on platform 1 with one byte per
        // character, which is why psName can follow as it is. The text starts at 18, after a
        // 6-byte header and the 12-byte record.
        for (int v : {0, 1, 18, 1, 0, 0, 6, int(psName.size()), 0})
            be16(t, v);
        return t + psName;
    }

    QByteArray file() const
    {
        std::uint32_t end1 = 0, end2 = 0;
        const QByteArray outlines = glyf(end1, end2);
        QByteArray head(54, '\0');
        // Only fields that matter here are set: 1000 units per em at offset 18, and below the low
        // byte of the loca format at 50.
        head[18] = char(1000 >> 8), head[19] = char(1000 & 0xFF);
        head[51] = 1; // long loca
        QByteArray hhea(36, '\0');
        hhea[5] = char(200);  // ascent 200
        hhea[35] = char(numGlyphs);
        QByteArray maxp;
        be32(maxp, 0x00005000);
        be16(maxp, numGlyphs);
        QByteArray hmtx;
        // At least one entry, so that the face without glyphs still has an hmtx table that is not
        // empty.
        for (int g = 0; g < std::max(numGlyphs, 1); ++g)
            be16(hmtx, 500), be16(hmtx, 0);
        QByteArray loca;
        // Four offsets for three glyphs, each glyph ending where the next begins. Equal first
        // offsets make glyph 0 empty. A changed end reaches only this table, while glyf keeps its
        // true size.
        for (std::uint32_t v : {0u, 0u, glyph1End ? glyph1End : end1, glyph2End ? glyph2End : end2})
            be32(loca, v);
        // The map sorts by tag, the order the table directory requires.
        const std::map<QByteArray, QByteArray> tables{{"cmap", cmap()}, {"glyf", outlines}, {"head", head},
                                                      {"hhea", hhea},   {"hmtx", hmtx},    {"loca", loca},
                                                      {"maxp", maxp},   {"name", name()}};
        QByteArray out;
        be32(out, 0x00010000);
        be16(out, int(tables.size()));
        be16(out, 0), be16(out, 0), be16(out, 0);
        // Tables begin after the 12-byte header and eight 16-byte directory entries, at 140. Each
        // is padded to 4 bytes, but the directory states its length without the padding.
        std::uint32_t offset = 12 + 16 * std::uint32_t(tables.size());
        QByteArray body;
        for (const auto& [tag, data] : tables) {
            out += tag;
            be32(out, 0);
            be32(out, offset + std::uint32_t(body.size()));
            be32(out, std::uint32_t(tag == "hhea" ? hheaStatedLength : data.size()));
            body += data;
            while (body.size() % 4)
                body.append('\0');
        }
        return out + body;
    }
};

QString write(const QTemporaryDir& dir, const QByteArray& data, const QString& name = QStringLiteral("tiny.ttf"))
{
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(data);
    return path;
}

QByteArray subsetOf(const FontFace& face)
{
    // No character maps to the composite, so it is asked for by its glyph number.
    return subsetTrueType(face, {{U'A', face.glyph(U'A')}}, {2}).program;
}

} // namespace

TEST(FontDamageTest, TinyFaceSubsetsAndItsSubsetLoadsAgain)
{
    QTemporaryDir dir;
    const auto face = FontFace::load(write(dir, TinyFont{}.file()));
    EXPECT_EQ(face->glyph(U'A'), 1);
    EXPECT_EQ(face->advance(1), 500);
    const auto again = FontFace::load(write(dir, subsetOf(*face), QStringLiteral("subset.ttf")));
    // The subset keeps the old glyph numbers: still three glyphs, with 'A' at 1.
    EXPECT_EQ(again->numGlyphs(), 3);
    EXPECT_EQ(again->glyph(U'A'), 1);
    EXPECT_EQ(again->advance(2), 500);
}

// Each damage is a clear error naming the file: when the face loads, or when it is subset.
TEST(FontDamageTest, DamagedFacesAreRefusedNamingTheFile)
{
    struct Case {
        const char* what;
        std::function<void(TinyFont&)> damage;
        const char* message;
    };
    // The last case needs 18 segments: each covers 65535 characters, so 17 reach 1114095 and stay
    // under the limit of 1114112, while 18 reach 1179630. In the case before it, 0x100 to 0x200
    // lies inside the first group.
    const Case cases[] = {
        {"simple glyph past glyf", [](TinyFont& f) { f.glyph1End = 4000; }, "truncated"},
        {"composite glyph past glyf", [](TinyFont& f) { f.glyph2End = 4000; }, "truncated"},
        {"part past the glyphs", [](TinyFont& f) { f.compositePart = 40; }, "names glyph 40; the face has 3"},
        {"glyph contains itself", [](TinyFont& f) { f.compositePart = 2; }, "Glyph 2 contains itself"},
        {"no glyphs", [](TinyFont& f) { f.numGlyphs = 0; }, "no glyphs"},
        {"hhea shorter than its fields", [](TinyFont& f) { f.hheaStatedLength = 30; }, "hhea is 30 bytes long"},
        {"groups overlap", [](TinyFont& f) { f.groups = {{0x41, 0x10FFFF, 1}, {0x100, 0x200, 1}}; }, "overlap"},
        {"segments past the limit", [](TinyFont& f) { f.wholeSegments = 18; }, "more than 1114112 entries"},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh face for each case, so that one damage never carries over to the next.
        TinyFont font;
        c.damage(font);
        const QString path = write(dir, font.file());
        try {
            // Loading and subsetting share one try block because a case may be refused at either
            // step.
            subsetOf(*FontFace::load(path));
            ADD_FAILURE() << "a damaged face was used";
        } catch (const valto::Exception& e) {
            EXPECT_TRUE(e.message().contains(path)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QLatin1String(c.message))) << e.message().toStdString();
        }
    }
}

// The face's name lands in the PDF's name objects: its delimiters cannot end them.
TEST(FontDamageTest, PostScriptNameKeepsOnlyNameCharacters)
{
    QTemporaryDir dir;
    TinyFont font;
    // The blank, slash, angle brackets, parentheses and percent sign are dropped rather than
    // replaced, and the letters close up.
    font.psName = "Ev il/Name>>(x)%";
    EXPECT_EQ(FontFace::load(write(dir, font.file()))->postScriptName(), QStringLiteral("EvilNamex"));
}
