/*
 * Keeps the total and the longest statement time in thread-local storage, so threads need no lock
 * and see only their own figures. A Scope adds its time when destroyed, and the depth count lets
 * just the outermost one do so.
 */
#include "platform/core/StatementClock.h"

#include <chrono>

namespace valto {

namespace {

struct StatementTimes {
    qint64 total = 0;
    qint64 longest = 0;
    int depth = 0;
};

StatementTimes& times()
{
    thread_local StatementTimes t;
    return t;
}

qint64 nowNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

} // namespace

qint64 StatementClock::totalNs() { return times().total; }

qint64 StatementClock::longestNs() { return times().longest; }

void StatementClock::resetLongest() { times().longest = 0; }

StatementClock::Scope::Scope()
{
    if (times().depth++ == 0)
        m_start = nowNs();
}

StatementClock::Scope::~Scope()
{
    StatementTimes& t = times();
    --t.depth;
    // A nested scope still has -1 here; the outer one covers its time.
    if (m_start < 0)
        return;
    const qint64 spent = nowNs() - m_start;
    t.total += spent;
    t.longest = std::max(t.longest, spent);
}

} // namespace valto
