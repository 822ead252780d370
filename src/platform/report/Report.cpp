/*
 * Holds together the bands and groups of a report and answers questions about its structure.
 * Groups are kept outermost first, and bands() derives the printing order from that; findElement()
 * searches along the same order and descends into child reports. Default output paths and the
 * comparison of break values are here too.
 */
#include "platform/report/Report.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace valto::report {

bool sameBreakValue(const QVariant& a, const QVariant& b)
{
    // A null matches only another null. Without this test it would match an empty string below, as
    // both give the same text.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull();
    // The text comparison lets values of different types count as equal, such as the integer 5 and
    // the string "5".
    return a == b || a.toString() == b.toString();
}

Group::Group(Report& report, const QString& breakField, Pipeline* pipeline)
    : m_field(breakField)
    , m_pipeline(pipeline)
    , m_header(BandKind::GroupHeader, report, this)
    , m_footer(BandKind::GroupFooter, report, this)
{
}

namespace {

// The documents folder where it exists and takes files; many accounts (servers, fresh users
// without a desktop session) have none, and a proposal there could never be written.
QString fileFolder()
{
    const QString documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    const QFileInfo info(documents);
    if (!documents.isEmpty() && info.isDir() && info.isWritable())
        return documents;
    return QDir::homePath();
}

} // namespace

QString OutputSettings::defaultFileName()
{
    return QDir(fileFolder()).filePath(QStringLiteral("Report.pdf"));
}

QString OutputSettings::defaultArchiveName()
{
    return QDir(fileFolder()).filePath(QStringLiteral("ReportArchive.raf"));
}

Report::Report()
    : m_pageHeader(BandKind::PageHeader, *this)
    , m_detail(BandKind::Detail, *this)
    , m_summary(BandKind::Summary, *this)
    , m_pageFooter(BandKind::PageFooter, *this)
    , m_columnHeader(BandKind::ColumnHeader, *this)
    , m_columnFooter(BandKind::ColumnFooter, *this)
{
}

Report::~Report() = default;

Group& Report::addGroup(const QString& breakField, Pipeline* pipeline)
{
    // Each group is allocated on its own, so the reference returned here stays valid when later
    // calls make the vector grow.
    m_groups.push_back(std::make_unique<Group>(*this, breakField, pipeline));
    return *m_groups.back();
}

std::vector<Band*> Report::bands()
{
    std::vector<Band*> out{&m_pageHeader, &m_columnHeader};
    for (auto& g : m_groups)
        out.push_back(&g->header());
    out.push_back(&m_detail);
    // Footers run in reverse so that inner groups close first: groups A, B give A header, B
    // header, detail, B footer, A footer.
    for (auto it = m_groups.rbegin(); it != m_groups.rend(); ++it)
        out.push_back(&(*it)->footer());
    out.push_back(&m_columnFooter);
    out.push_back(&m_summary);
    out.push_back(&m_pageFooter);
    return out;
}

Element* Report::findElement(const QString& name) const
{
    // bands() is not const, hence the cast; the search itself changes nothing. When a name occurs
    // more than once the first match wins: a band's own elements, then its child reports, then the
    // next band.
    for (Band* b : const_cast<Report*>(this)->bands()) {
        if (Element* e = b->find(name))
            return e;
        for (const auto& e : b->elements()) {
            if (e->kind() == ElementKind::SubReport) {
                if (Element* c = static_cast<SubReport&>(*e).report().findElement(name))
                    return c;
            }
        }
    }
    return nullptr;
}

} // namespace valto::report
