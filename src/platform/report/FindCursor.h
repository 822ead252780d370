#pragma once

#include "platform/report/TextIndex.h"

#include <QString>
#include <memory>
#include <optional>

namespace valto::report {

class Document;

// The find box's position among the hits of one text in a document whose pages may still be
// coming: next and prior wrap around, hits on pages made later join through update().
class FindCursor {
public:
    // A new search; the current hit is the first on or after fromPage (0-based), else the first
    // of all. With no hit yet the search waits: the first hit update() brings becomes current.
    void start(std::shared_ptr<const Document> document, const QString& text, int fromPage);
    void clear();
    bool isActive() const { return m_search.has_value(); }
    QString text() const { return m_search ? m_search->text() : QString(); }
    const Document* document() const { return m_document.get(); }

    // Looks at the pages made since the last look; true when a waiting search got its hit.
    bool update();
    // Move to the next or prior hit; false when there is none.
    bool next();
    bool prior();

    int count() const { return m_search ? static_cast<int>(m_search->hits().size()) : 0; }
    int current() const { return m_current; } // 0-based; -1: none
    const TextHit* hit() const;
    // "3 de 17"; "0 de 0" when nothing matches; empty without a search.
    QString countText() const;

private:
    std::shared_ptr<const Document> m_document; // keeps the index the search reads alive
    std::optional<TextSearch> m_search;
    int m_current = -1;
};

} // namespace valto::report
