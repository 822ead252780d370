#pragma once

#include "platform/report/Band.h"

#include <QString>
#include <QVariant>

namespace valto::report {

class Pipeline;

// Whether a break field kept its value: null equals null only; otherwise equal values or equal
// texts (a number may come back as an integer from one statement and a float from another).
bool sameBreakValue(const QVariant& a, const QVariant& b);

// A group breaks when the value of its break field changes from one master row to the next,
// and whenever a group outside it breaks. Its header prints before the first row of each
// value and its footer after the last.
class Group {
public:
    Group(Report& report, const QString& breakField, Pipeline* pipeline);
    Group(const Group&) = delete;
    Group& operator=(const Group&) = delete;

    const QString& breakField() const { return m_field; }
    // Where the break value is read; null: the report's own pipeline.
    Pipeline* pipeline() const { return m_pipeline; }

    Band& header() { return m_header; }
    Band& footer() { return m_footer; }
    const Band& header() const { return m_header; }
    const Band& footer() const { return m_footer; }

    // Every new value starts on a new page.
    bool newPage() const { return m_newPage; }
    Group& setNewPage(bool on) { m_newPage = on; return *this; }
    // The header prints again at the top of a page on which the group continues.
    bool reprintHeader() const { return m_reprint; }
    Group& setReprintHeader(bool on) { m_reprint = on; return *this; }
    // Recorded only, for the designer's settings: the engine never moves a whole group to a
    // new page.
    bool keepTogether() const { return m_keepTogether; }
    Group& setKeepTogether(bool on) { m_keepTogether = on; return *this; }
    // Each value of the group is a level of the report's outline (preview panel, PDF bookmarks),
    // titled by its header's texts. Groups that make no level are left out of the tree.
    bool outline() const { return m_outline; }
    Group& setOutline(bool on) { m_outline = on; return *this; }
    // Shows or hides header and footer; the group still breaks.
    Group& setBandsVisible(bool on)
    {
        m_header.setVisible(on);
        m_footer.setVisible(on);
        return *this;
    }

private:
    QString m_field;
    Pipeline* m_pipeline;
    Band m_header;
    Band m_footer;
    bool m_newPage = false;
    bool m_reprint = false;
    bool m_keepTogether = false;
    bool m_outline = false;
};

} // namespace valto::report
