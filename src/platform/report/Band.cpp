/*
 * Fills a report band with elements and finds them again by name. The factories each build one
 * element and hand it to add(), which returns a reference while adopt() takes ownership. Elements
 * stay in the order of the calls, and the layout walks them in that order.
 */
#include "platform/report/Band.h"

namespace valto::report {

Band::Band(BandKind kind, Report& report, Group* group) : m_kind(kind), m_report(&report), m_group(group) {}

void Band::adopt(std::unique_ptr<Element> e)
{
    // pipelineOf() goes through this pointer to reach the report's pipeline when an element has
    // none of its own.
    e->m_band = this;
    m_elements.push_back(std::move(e));
}

Label& Band::label(const QString& caption, const Box& b, const FontSpec& f, Align a)
{
    return add(std::make_unique<Label>(caption, b, f, a));
}

DataText& Band::data(const QString& field, const Box& b, const FontSpec& f, Align a)
{
    return add(std::make_unique<DataText>(field, b, f, a));
}

SystemVariable& Band::systemVariable(SystemVar v, const Box& b, const FontSpec& f, Align a)
{
    return add(std::make_unique<SystemVariable>(v, b, f, a));
}

Image& Band::image(const Box& b) { return add(std::make_unique<Image>(b)); }

Shape& Band::shape(const Box& b, const QColor& fill, const QColor& outline)
{
    return add(std::make_unique<Shape>(b, fill, outline));
}

Line& Band::line(const Box& b, double weightPt, LinePosition pos)
{
    return add(std::make_unique<Line>(b, weightPt, pos));
}

Memo& Band::memo(const Box& b, const FontSpec& f) { return add(std::make_unique<Memo>(b, f)); }

SubReport& Band::subReport(const Box& b) { return add(std::make_unique<SubReport>(b)); }

Element* Band::find(const QString& name) const
{
    for (const auto& e : m_elements) {
        // With duplicate names the element added first wins.
        if (e->name() == name)
            return e.get();
    }
    return nullptr;
}

} // namespace valto::report
