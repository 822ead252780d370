/*
 * Nests a flat, page-ordered list of group starts with a stack of open groups: a new start closes
 * the open groups of its own or a deeper index, and the one left on top is its parent. One
 * function builds the whole tree, the feed gives out the same nodes as pages are made, and the
 * trail replays the starts to find the headings at a point. Feed and trail keep a cursor between
 * calls, so the list may grow only at its end.
 */
#include "platform/report/Outline.h"

namespace valto::report {

std::vector<OutlineNode> buildOutline(const std::vector<GroupStart>& starts)
{
    std::vector<OutlineNode> roots;
    // open nodes from the outermost in, with their group
    std::vector<std::pair<int, OutlineNode*>> open;
    for (const GroupStart& s : starts) {
        if (!s.outline)
            continue;
        // With groups 0, 1, 1 the second 1 closes the first and becomes its sibling under 0.
        while (!open.empty() && open.back().first >= s.group)
            open.pop_back();
        std::vector<OutlineNode>& siblings = open.empty() ? roots : open.back().second->children;
        siblings.push_back(OutlineNode{s.title, s.page, s.top, {}});
        // pointers into `siblings` stay valid: only the last node of each open level grows
        open.emplace_back(s.group, &siblings.back());
    }
    return roots;
}

std::vector<OutlineFeed::Node> OutlineFeed::take(const std::vector<GroupStart>& starts, int pagesMade)
{
    std::vector<Node> out;
    // Starts that make no outline level are consumed as well, so the cursor does not stall on
    // them.
    for (; m_next < starts.size() && starts[m_next].page < pagesMade; ++m_next) {
        const GroupStart& s = starts[m_next];
        if (!s.outline)
            continue;
        // the same nesting as buildOutline
        while (!m_open.empty() && m_open.back().first >= s.group)
            m_open.pop_back();
        out.push_back(Node{m_open.empty() ? -1 : m_open.back().second, s.title, s.page, s.top});
        m_open.emplace_back(s.group, m_nodes++);
    }
    return out;
}

GroupTrail::GroupTrail(const std::vector<GroupStart>& starts, int groupCount)
    : m_starts(starts), m_current(static_cast<size_t>(groupCount))
{
}

QStringList GroupTrail::at(int page, double top)
{
    // Page items are stored in hundredths of a millimetre but starts as doubles, so a start at
    // 50.005 still counts for a point at 50.
    constexpr double kSameLine = 0.01;
    while (m_next < m_starts.size()) {
        const GroupStart& s = m_starts[m_next];
        if (s.page > page || (s.page == page && s.top > top + kSameLine))
            break;
        // an outer group starting again ends every inner value
        for (size_t g = static_cast<size_t>(s.group); g < m_current.size(); ++g)
            m_current[g].clear();
        if (static_cast<size_t>(s.group) < m_current.size())
            m_current[static_cast<size_t>(s.group)] = s.heading;
        ++m_next;
    }
    QStringList out;
    for (const QString& t : m_current)
        if (!t.isEmpty())
            out << t;
    return out;
}

} // namespace valto::report
