#pragma once

#include "platform/report/Font.h"
#include "platform/report/FontData.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace valto::report {

// A TrueType face read from its file: the metrics every device shares, the glyph mapping,
// and the raw tables a PDF writer embeds. Immutable once loaded.
class FontFace {
public:
    static std::shared_ptr<const FontFace> load(const QString& fileName);

    const QString& fileName() const { return m_file; }
    const QByteArray& data() const { return m_data; }
    QString postScriptName() const { return m_psName; }
    QString familyName() const { return m_family; }
    int unitsPerEm() const { return m_upem; }
    int ascent() const { return m_ascent; }   // font units, positive
    int descent() const { return m_descent; } // font units, positive
    int lineGap() const { return m_lineGap; }
    int capHeight() const { return m_capHeight; }
    double italicAngle() const { return m_italicAngle; }
    int flags() const { return m_flags; } // PDF font flags
    std::array<int, 4> bbox() const { return m_bbox; }
    int numGlyphs() const { return m_numGlyphs; }

    std::uint16_t glyph(char32_t c) const;
    int advance(std::uint16_t glyph) const; // font units

    // Font-table lookup for a PDF writer.
    QByteArray table(const char tag[4]) const;

private:
    struct Tables;
    // The parts of a face, read in this order by load().
    void readMetrics(const Tables& t);
    void readCharacterMap(const Tables& t);
    void readFormat12(const fontdata::Table& cmap, qsizetype sub);
    void readBmp(const std::vector<std::uint16_t>& bmp);
    void readNames(const Tables& t);

    QString m_file;
    QByteArray m_data;
    QString m_psName;
    QString m_family;
    int m_upem = 1000, m_ascent = 0, m_descent = 0, m_lineGap = 0, m_capHeight = 0;
    double m_italicAngle = 0;
    int m_flags = 32;
    std::array<int, 4> m_bbox{};
    int m_numGlyphs = 0;
    std::vector<std::uint16_t> m_advances;
    std::vector<std::uint16_t> m_latin; // glyphs of U+0000..U+00FF, fast path
    // The rest: runs of characters whose glyphs follow each other, sorted and disjoint. A map
    // is kept as the font writes it, so its size follows the file's, never the characters'.
    struct MapRun {
        char32_t first, last;
        std::uint16_t glyph; // of `first`
    };
    std::vector<MapRun> m_runs;
};

// The largest size, in steps of `step` points, at which a text `width` mm wide at `size` points
// is at most `maxWidth` mm wide; never above `size` nor below `minSize`. Widths scale with the
// size.
double fittingSize(double size, double width, double maxWidth, double minSize, double step = 0.25);

// Fixed text metrics, the same on screen, printer and PDF: the installed Liberation faces
// stand for the designer's fonts. Sizes in millimetres.
class TextMetrics {
public:
    // The process-wide instance over the fonts folder (VALTO_FONT_DIR, else the system's
    // Liberation folder). Throws valto::Exception when a face is missing.
    static TextMetrics& instance();

    std::shared_ptr<const FontFace> face(const FontSpec& f) const;
    double width(const FontSpec& f, const QString& text) const;
    double lineHeight(const FontSpec& f) const; // ascent + descent + gap
    double ascent(const FontSpec& f) const;

    // Breaks text into lines no wider than widthMm: at spaces, at line breaks, and inside a
    // word only when the word alone is wider than the line.
    QStringList wrap(const FontSpec& f, const QString& text, double widthMm) const;

private:
    TextMetrics();
    struct Cache;
    std::unique_ptr<Cache> m_cache;
};

} // namespace valto::report
