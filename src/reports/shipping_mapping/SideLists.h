#pragma once

#include "platform/report/Pipeline.h"

#include <QStringList>
#include <QVariant>

#include <map>
#include <utility>
#include <vector>

namespace valto::db { class Query; }

namespace valto::shipping_mapping {

// Values that name one printed list: a classification group, and its origin SIF when the SIF
// headings are shown.
using ListKey = std::vector<QVariant>;

// Fields that name a list, in both the master and the lists statement.
QStringList listKeyFields(bool bySif);
// Where each line's lists of each shipping day start in a lists statement: (line id, day
// number) -> first row.
using ListStarts = std::map<std::pair<double, double>, int>;
ListStarts listStarts(valto::db::Query& lists);

// Every value the same as the report's groups compare them (report::sameBreakValue), so that a
// list parts where a group breaks.
bool sameListKey(const ListKey& a, const ListKey& b);

// The sides of one list at a time, out of a lists statement (the lists of some shipping days,
// of every line of the run or of one, in the master's order). The report attaches it to one
// line's lists of one day and moves it from list to list as the master advances, so the rows
// are read front to back.
class SideListPipeline : public valto::report::Pipeline {
public:
    explicit SideListPipeline(valto::db::Query& lists) : m_lists(&lists) {}

    // Names lists by these fields from the next attach() on.
    void setKeyFields(const QStringList& keyFields);
    // Reads `lists` from row `firstRow` on, where a line's lists of a day start (the row
    // count: no list to seek). `lists` must outlive the attachment.
    void attach(valto::db::Query& lists, int firstRow);
    // Starts over at the attached line's first list.
    void restart();
    // Moves on to the list named by `key`, which must be the next list of the statement: a
    // list that is not where the master expects it means the two statements disagree, and
    // is an error rather than a silently shorter report.
    void seek(const ListKey& key);
    // The key of the current master row, read by the same fields.
    ListKey keyOf(valto::db::Query& master) const;
    // Sides of the classification group of the current list (TOTAL of the statement).
    QString total() const;

    void first() override;
    void next() override;
    bool eof() const override;
    QVariant value(const QString& field) const override;

private:
    int column(const QString& field) const;
    ListKey keyAt(int row) const;

    valto::db::Query* m_lists; // non-owning: the window's query or one of its kept days
    QStringList m_keyFields;
    std::vector<int> m_keyColumns;
    int m_lineStart = 0; // first row of the attached line's day
    int m_begin = 0;     // first row of the current list
    int m_end = 0;       // one past its last row
    int m_pos = 0;
};

} // namespace valto::shipping_mapping
