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

// Every value the same as the report's groups compare them (report::sameBreakValue), so that a
// list parts where a group breaks.
bool sameListKey(const ListKey& a, const ListKey& b);

// The lists of some shipping days, as a run keeps them: each list's key and total once, then
// the sequences of its sides. A run keeps every side of its days until no line still to come
// prints them, so a side costs one sequence here rather than a row of the statement.
class SideLists {
public:
    struct List {
        ListKey key;
        QVariant total;     // TOTAL: the sides of the classification group
        int firstSide = 0;  // its sides' sequences [firstSide, endSide)
        int endSide = 0;
    };

    SideLists() = default;
    // Rows [first, end) of a lists statement's result (or of a piece's sides), in the lists'
    // order, each list named by `keyFields`.
    SideLists(const valto::db::Query& rows, int first, int end, const QStringList& keyFields);

    int listCount() const { return static_cast<int>(m_lists.size()); }
    int sideCount() const { return static_cast<int>(m_sequences.size()); }
    const List& list(int index) const { return m_lists[static_cast<std::size_t>(index)]; }
    const QVariant& sequence(int side) const { return m_sequences[static_cast<std::size_t>(side)]; }
    // The first list of a line's day (line id, day number), or the list count when it has none.
    int firstListOf(double lineId, double day) const;

private:
    std::vector<List> m_lists;
    std::vector<QVariant> m_sequences;
    std::map<std::pair<double, double>, int> m_starts; // (line id, day number) -> first list
};

// The sides of one list at a time, out of kept lists. The report attaches it to one line's
// lists of one day and moves it from list to list as the master advances, so the lists are
// read front to back.
class SideListPipeline : public valto::report::Pipeline {
public:
    // Names lists by these fields (the master's, for keyOf).
    void setKeyFields(const QStringList& keyFields);
    // Reads `lists` from list `firstList` on, where a line's lists of a day start (the list
    // count: no list to seek). `lists` must outlive the attachment.
    void attach(const SideLists& lists, int firstList);
    // Starts over at the attached line's first list.
    void restart();
    // Moves on to the list named by `key`, which must be the next list: a list that is not
    // where the master expects it means the two parts of the statement disagree, and is an
    // error rather than a silently shorter report.
    void seek(const ListKey& key);
    // The key of the current master row, read by the same fields.
    ListKey keyOf(valto::db::Query& master) const;
    // Sides of the classification group of the current list (TOTAL of the statement).
    QString total() const;

    void first() override;
    void next() override;
    bool eof() const override;
    // SEQUENCIA, TOTAL and the key fields of the current list's current side.
    QVariant value(const QString& field) const override;

private:
    const SideLists* current() const;

    const SideLists* m_lists = nullptr; // non-owning: lists a run keeps
    QStringList m_keyFields;
    int m_lineStart = 0; // first list of the attached line's day
    int m_next = 0;      // the list the next seek expects
    int m_list = -1;     // the current list; none before the first seek
    int m_pos = 0;       // the current side
};

} // namespace valto::shipping_mapping
