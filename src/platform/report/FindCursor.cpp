/*
 * Steps through the hits of one text search while the document may still gain pages. start() picks
 * the first current hit, update() takes in later ones, and next() and prior() wrap around. They
 * share m_current, which stays -1 until a hit exists.
 */
#include "platform/report/FindCursor.h"

#include "platform/report/Page.h"

namespace valto::report {

void FindCursor::start(std::shared_ptr<const Document> document, const QString& text, int fromPage)
{
    clear();
    if (!document)
        return;
    m_document = std::move(document);
    m_search.emplace(m_document->textIndex(), text);
    m_search->update();
    const auto& hits = m_search->hits();
    if (hits.empty())
        return;
    // Stays at the first hit when all hits lie before fromPage.
    m_current = 0;
    for (size_t i = 0; i < hits.size(); ++i) {
        if (hits[i].page >= fromPage) {
            m_current = static_cast<int>(i);
            break;
        }
    }
}

void FindCursor::clear()
{
    // The search goes first because it reads the index owned by the document.
    m_search.reset();
    m_document.reset();
    m_current = -1;
}

bool FindCursor::update()
{
    if (!m_search)
        return false;
    const int before = count();
    m_search->update();
    if (m_current >= 0 || count() == before)
        return false;
    // The old count is the index of the first new hit.
    m_current = before;
    return true;
}

bool FindCursor::next()
{
    if (count() == 0)
        return false;
    m_current = (m_current + 1) % count();
    return true;
}

bool FindCursor::prior()
{
    if (count() == 0)
        return false;
    m_current = m_current <= 0 ? count() - 1 : m_current - 1;
    return true;
}

const TextHit* FindCursor::hit() const
{
    if (!m_search || m_current < 0 || m_current >= count())
        return nullptr;
    return &m_search->hits()[static_cast<size_t>(m_current)];
}

QString FindCursor::countText() const
{
    if (!m_search)
        return {};
    return QStringLiteral("%1 de %2").arg(m_current + 1).arg(count());
}

} // namespace valto::report
