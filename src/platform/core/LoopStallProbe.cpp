/*
 * Measures how long the event loop is held up: a zero-interval timer calls turn(), which keeps the
 * largest gap between turns after taking off the growth of StatementClock's total. start() sets
 * the baselines both differences need.
 */
#include "platform/core/LoopStallProbe.h"

#include "platform/core/StatementClock.h"

namespace valto {

LoopStallProbe::LoopStallProbe(QObject* parent) : QObject(parent)
{
    m_timer.setInterval(0);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &LoopStallProbe::turn);
}

void LoopStallProbe::start()
{
    m_clock.start();
    m_lastTurnNs = 0;
    m_statementsAtLastTurn = StatementClock::totalNs();
    // This figure belongs to the thread, so starting one probe also resets it for others there.
    StatementClock::resetLongest();
    m_longestStallNs = 0;
    m_turns = 0;
    m_timer.start();
}

void LoopStallProbe::stop()
{
    if (m_timer.isActive())
        turn(); // the stretch since the last turn counts too
    m_timer.stop();
}

double LoopStallProbe::longestStatementMs() const { return double(StatementClock::longestNs()) / 1e6; }

void LoopStallProbe::turn()
{
    const qint64 now = m_clock.nsecsElapsed();
    const qint64 statements = StatementClock::totalNs();
    // A 50 ms gap holding 30 ms of statements counts as 20 ms.
    const qint64 stall = (now - m_lastTurnNs) - (statements - m_statementsAtLastTurn);
    m_longestStallNs = std::max(m_longestStallNs, stall);
    m_lastTurnNs = now;
    m_statementsAtLastTurn = statements;
    ++m_turns;
}

} // namespace valto
