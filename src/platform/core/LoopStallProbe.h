#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

namespace valto {

// Watches the event loop of its thread: the longest time between two turns of the loop, less
// the time spent in database statements meanwhile (StatementClock), and the longest single
// statement. A zero timer marks the turns, so nested loops (a modal dialog) count as turns.
class LoopStallProbe : public QObject {
public:
    explicit LoopStallProbe(QObject* parent = nullptr);

    // Starts afresh; the figures grow while the loop runs.
    void start();
    void stop();
    bool isWatching() const { return m_timer.isActive(); }

    double longestStallMs() const { return double(m_longestStallNs) / 1e6; }
    double longestStatementMs() const;
    // Turns of the loop seen since start().
    int turns() const { return m_turns; }

private:
    void turn();

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTurnNs = 0;
    qint64 m_statementsAtLastTurn = 0;
    qint64 m_longestStallNs = 0;
    int m_turns = 0;
};

} // namespace valto
