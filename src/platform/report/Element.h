#pragma once

#include "platform/report/Font.h"
#include "platform/report/Geometry.h"

#include <QColor>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <vector>

namespace valto::report {

class Band;
class Pipeline;
class Report;

enum class ElementKind { Label, DataText, SystemVariable, Image, Shape, Line, Memo, SubReport };

// Something printed inside a band, positioned in millimetres from the band's top-left corner
// (the left page margin). Elements belong to their band; handlers keep plain pointers to them.
class Element {
public:
    virtual ~Element() = default;
    virtual ElementKind kind() const = 0;

    const QString& name() const { return m_name; }
    Element& setName(const QString& n) { m_name = n; return *this; }
    const Box& box() const { return m_box; }
    void setBox(const Box& b) { m_box = b; }
    bool isVisible() const { return m_visible; }
    void setVisible(bool v) { m_visible = v; }
    // Free for handlers (a "done once" mark, for instance); the engine never reads it.
    int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }

    Band* band() const { return m_band; }

protected:
    explicit Element(const Box& b) : m_box(b) {}

private:
    friend class Band;
    QString m_name;
    Box m_box;
    bool m_visible = true;
    int m_tag = 0;
    Band* m_band = nullptr;
};

// Common part of text-drawing elements.
class TextElement : public Element {
public:
    const FontSpec& font() const { return m_font; }
    void setFont(const FontSpec& f) { m_font = f; }
    Align alignment() const { return m_align; }
    void setAlignment(Align a) { m_align = a; }
    // Grows the box to the right (left-aligned) or left (right-aligned) to fit its text.
    bool autoSize() const { return m_autoSize; }
    void setAutoSize(bool on) { m_autoSize = on; }
    // A text wider than maxWidthMm is drawn in the largest smaller size that fits it (no
    // smaller than minPoints), on the baseline it would have had; 0: never shrunk.
    double shrinkWidth() const { return m_shrinkWidth; }
    double shrinkMinSize() const { return m_shrinkMin; }
    void setShrinkToWidth(double maxWidthMm, double minPoints)
    {
        m_shrinkWidth = maxWidthMm;
        m_shrinkMin = minPoints;
    }

protected:
    TextElement(const Box& b, const FontSpec& f, Align a) : Element(b), m_font(f), m_align(a) {}

private:
    FontSpec m_font;
    Align m_align;
    bool m_autoSize = false;
    double m_shrinkWidth = 0;
    double m_shrinkMin = 0;
};

class Label : public TextElement {
public:
    Label(const QString& caption, const Box& b, const FontSpec& f, Align a)
        : TextElement(b, f, a), m_caption(caption) {}
    ElementKind kind() const override { return ElementKind::Label; }
    const QString& caption() const { return m_caption; }
    void setCaption(const QString& c) { m_caption = c; }

private:
    QString m_caption;
};

// A field of a pipeline shown as text. Without a pipeline of its own it reads the pipeline of
// the report that owns its band.
class DataText : public TextElement {
public:
    DataText(const QString& field, const Box& b, const FontSpec& f, Align a)
        : TextElement(b, f, a), m_field(field) {}
    ElementKind kind() const override { return ElementKind::DataText; }
    const QString& field() const { return m_field; }
    void setField(const QString& f) { m_field = f; }
    const QString& displayFormat() const { return m_format; }
    DataText& setDisplayFormat(const QString& f) { m_format = f; return *this; }
    Pipeline* pipeline() const { return m_pipeline; }
    DataText& setPipeline(Pipeline* p) { m_pipeline = p; return *this; }

private:
    QString m_field;
    QString m_format;
    Pipeline* m_pipeline = nullptr;
};

enum class SystemVar { PageNumber, PrintDate, PrintTime, PrintDateTime };

class SystemVariable : public TextElement {
public:
    SystemVariable(SystemVar v, const Box& b, const FontSpec& f, Align a)
        : TextElement(b, f, a), m_var(v) {}
    ElementKind kind() const override { return ElementKind::SystemVariable; }
    SystemVar variable() const { return m_var; }
    const QString& displayFormat() const { return m_format; }
    SystemVariable& setDisplayFormat(const QString& f) { m_format = f; return *this; }

private:
    SystemVar m_var;
    QString m_format;
};

class Image : public Element {
public:
    explicit Image(const Box& b) : Element(b) {}
    ElementKind kind() const override { return ElementKind::Image; }
    const QImage& picture() const { return m_picture; }
    void setPicture(const QImage& img) { m_picture = img; }
    void clearPicture() { m_picture = QImage(); }
    // Stretch: fill the box; with keepAspectRatio the picture is scaled to fit inside it.
    bool stretch() const { return m_stretch; }
    Image& setStretch(bool on) { m_stretch = on; return *this; }
    bool keepAspectRatio() const { return m_keepAspect; }
    Image& setKeepAspectRatio(bool on) { m_keepAspect = on; return *this; }

private:
    QImage m_picture;
    bool m_stretch = false;
    bool m_keepAspect = false;
};

enum class ShapeType { Rectangle, RoundRect, Ellipse };

class Shape : public Element {
public:
    Shape(const Box& b, const QColor& fill, const QColor& outline) : Element(b), m_fill(fill), m_pen(outline) {}
    ElementKind kind() const override { return ElementKind::Shape; }
    ShapeType shapeType() const { return m_type; }
    Shape& setShapeType(ShapeType t) { m_type = t; return *this; }
    // An invalid colour means no fill / no outline.
    const QColor& fillColor() const { return m_fill; }
    Shape& setFillColor(const QColor& c) { m_fill = c; return *this; }
    const QColor& outlineColor() const { return m_pen; }
    Shape& setOutlineColor(const QColor& c) { m_pen = c; return *this; }
    double outlineWidth() const { return m_penWidth; } // points
    Shape& setOutlineWidth(double pt) { m_penWidth = pt; return *this; }
    // Fills the whole band height, whatever height the band grows to.
    bool parentHeight() const { return m_parentHeight; }
    Shape& setParentHeight(bool on) { m_parentHeight = on; return *this; }

private:
    ShapeType m_type = ShapeType::Rectangle;
    QColor m_fill;
    QColor m_pen;
    double m_penWidth = 0.75;
    bool m_parentHeight = false;
};

// A straight line along one edge of its box.
enum class LinePosition { Top, Bottom, Left, Right };

class Line : public Element {
public:
    Line(const Box& b, double weightPt, LinePosition pos) : Element(b), m_weight(weightPt), m_pos(pos) {}
    ElementKind kind() const override { return ElementKind::Line; }
    double weight() const { return m_weight; } // points
    Line& setWeight(double pt) { m_weight = pt; return *this; }
    LinePosition position() const { return m_pos; }
    const QColor& color() const { return m_color; }
    Line& setColor(const QColor& c) { m_color = c; return *this; }

private:
    double m_weight;
    LinePosition m_pos;
    QColor m_color = Qt::black;
};

// Multi-line text that wraps at words inside its width. With stretch on, the band grows to the
// whole text and continues on the next page when it does not fit. Text comes from the lines
// set here or, when a field is set, from that field of the pipeline.
class Memo : public TextElement {
public:
    Memo(const Box& b, const FontSpec& f) : TextElement(b, f, Align::Left) {}
    ElementKind kind() const override { return ElementKind::Memo; }
    const QString& text() const { return m_text; }
    Memo& setText(const QString& t) { m_text = t; return *this; }
    const QString& field() const { return m_field; }
    Memo& setField(const QString& f) { m_field = f; return *this; }
    Pipeline* pipeline() const { return m_pipeline; }
    Memo& setPipeline(Pipeline* p) { m_pipeline = p; return *this; }
    bool stretch() const { return m_stretch; }
    Memo& setStretch(bool on) { m_stretch = on; return *this; }

private:
    QString m_text;
    QString m_field;
    Pipeline* m_pipeline = nullptr;
    bool m_stretch = true;
};

// A child report printed inside a band. Its detail rows are laid out in columns at the given
// left positions, filled left to right and then line by line; the child's column header is
// printed above every column, at the top of the list and again on each continuation page.
class SubReport : public Element {
public:
    explicit SubReport(const Box& b);
    ~SubReport() override;
    ElementKind kind() const override { return ElementKind::SubReport; }

    Report& report() { return *m_child; }
    const Report& report() const { return *m_child; }

    // Left edge of each column, in millimetres from the element's left. Empty: one column.
    const std::vector<double>& columnPositions() const { return m_columns; }
    SubReport& setColumnPositions(std::vector<double> lefts) { m_columns = std::move(lefts); return *this; }
    int columnCount() const { return m_columns.empty() ? 1 : static_cast<int>(m_columns.size()); }

private:
    std::unique_ptr<Report> m_child;
    std::vector<double> m_columns;
};

} // namespace valto::report
