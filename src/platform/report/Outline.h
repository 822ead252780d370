#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace valto::report {

// Where a group's header first printed for one of its values: the group breaks the generator
// saw, kept in page order. Reprints on continuation pages are not starts.
struct GroupStart {
    int group = 0;        // index in the report's groups, 0 outermost
    bool outline = false; // the group makes an outline level
    int page = 0;         // 0-based page index
    double top = 0;       // mm from the paper's top
    QString title;        // the row of the header that prints the group's value (else all of it)
    QString heading;      // every text of the header, in reading order
};

// A node of a report's outline: a group value and the place its header starts.
struct OutlineNode {
    QString title;
    int page = 0;
    double top = 0;
    std::vector<OutlineNode> children;
};

// The tree of the outline groups' starts. A start nests under the nearest start of an outer
// outline group; a level whose header never printed is skipped.
std::vector<OutlineNode> buildOutline(const std::vector<GroupStart>& starts);

// Hands out the outline's nodes as the pages they start on are made, each with its parent, so
// a tree view grows in place (keeping what the reader opened) instead of being rebuilt.
class OutlineFeed {
public:
    struct Node {
        int parent = -1; // an earlier node's number, in the order handed out; -1: top level
        QString title;
        int page = 0;
        double top = 0;
    };
    // The nodes of starts on pages [0, pagesMade) not handed out before; starts come in page order.
    std::vector<Node> take(const std::vector<GroupStart>& starts, int pagesMade);

private:
    size_t m_next = 0;
    int m_nodes = 0;
    std::vector<std::pair<int, int>> m_open; // group, node number: outermost first
};

// The group headings in force at points of the report, asked for in page order.
class GroupTrail {
public:
    GroupTrail(const std::vector<GroupStart>& starts, int groupCount);
    // Headings, outermost first, at (page, top); positions must not go backwards.
    QStringList at(int page, double top);

private:
    const std::vector<GroupStart>& m_starts;
    size_t m_next = 0;
    std::vector<QString> m_current;
};

} // namespace valto::report
