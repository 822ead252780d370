#pragma once

#include "platform/report/Element.h"

#include <functional>
#include <memory>
#include <vector>

namespace valto::report {

class Group;
class Report;

enum class BandKind {
    PageHeader,
    GroupHeader,
    Detail,
    GroupFooter,
    Summary,
    PageFooter,
    ColumnHeader, // sub-report: above each column
    ColumnFooter, // sub-report: below the list
};

// A horizontal strip of a page. Its height may grow with its content (memos, sub-reports);
// a band that does not fit on the rest of a page moves to the next one.
class Band {
public:
    using Event = std::function<void(Band& sender)>;

    Band(BandKind kind, Report& report, Group* group = nullptr);
    Band(const Band&) = delete;
    Band& operator=(const Band&) = delete;

    BandKind kind() const { return m_kind; }
    Report& report() const { return *m_report; }
    Group* group() const { return m_group; } // the group of a group header/footer

    double height() const { return m_height; }
    Band& setHeight(double mm) { m_height = mm; return *this; }
    bool canGrow() const { return m_canGrow; }
    Band& setCanGrow(bool on) { m_canGrow = on; return *this; }
    // A hidden band prints nothing and raises no events; its group stays in force.
    bool isVisible() const { return m_visible; }
    Band& setVisible(bool on) { m_visible = on; return *this; }
    const QString& name() const { return m_name; }
    Band& setName(const QString& n) { m_name = n; return *this; }

    // Raised each time the band is about to print / has printed (also when a header is
    // printed again at the top of a continuation page).
    Band& onBeforePrint(Event e) { m_before = std::move(e); return *this; }
    Band& onAfterPrint(Event e) { m_after = std::move(e); return *this; }
    const Event& beforePrint() const { return m_before; }
    const Event& afterPrint() const { return m_after; }
    // Raise the events (the engine's side); without a handler nothing happens.
    void fireBeforePrint() { if (m_before) m_before(*this); }
    void fireAfterPrint() { if (m_after) m_after(*this); }

    // Element factories; the band owns what they return.
    Label& label(const QString& caption, const Box& b, const FontSpec& f = {}, Align a = Align::Left);
    DataText& data(const QString& field, const Box& b, const FontSpec& f = {}, Align a = Align::Left);
    SystemVariable& systemVariable(SystemVar v, const Box& b, const FontSpec& f = {}, Align a = Align::Left);
    Image& image(const Box& b);
    Shape& shape(const Box& b, const QColor& fill, const QColor& outline = QColor());
    // A line along the top edge of the box (weight in points); other edges via setPosition.
    Line& line(const Box& b, double weightPt = 0.75, LinePosition pos = LinePosition::Top);
    Memo& memo(const Box& b, const FontSpec& f = {});
    SubReport& subReport(const Box& b);
    template <class T>
    T& add(std::unique_ptr<T> e)
    {
        T& ref = *e;
        adopt(std::move(e));
        return ref;
    }

    const std::vector<std::unique_ptr<Element>>& elements() const { return m_elements; }
    Element* find(const QString& name) const;

private:
    void adopt(std::unique_ptr<Element> e);

    BandKind m_kind;
    Report* m_report;
    Group* m_group;
    double m_height = 0;
    bool m_canGrow = false;
    bool m_visible = true;
    QString m_name;
    Event m_before;
    Event m_after;
    std::vector<std::unique_ptr<Element>> m_elements;
};

} // namespace valto::report
