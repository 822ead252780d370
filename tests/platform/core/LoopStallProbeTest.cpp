#include "platform/core/LoopStallProbe.h"
#include "platform/core/StatementClock.h"

#include <QEventLoop>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

using namespace valto;

namespace {

// Runs the loop for `ms` with `work` called once from it after a few turns.
void runLoopWith(int ms, const std::function<void()>& work)
{
    QEventLoop loop;
    QTimer::singleShot(20, &loop, work);
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

void block(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

} // namespace

TEST(LoopStallProbeTest, SeesAHandlerThatHoldsTheLoop)
{
    LoopStallProbe probe;
    probe.start();
    runLoopWith(400, [] { block(250); });
    probe.stop();
    EXPECT_GE(probe.longestStallMs(), 250.0);
    EXPECT_GT(probe.turns(), 2);
    EXPECT_EQ(probe.longestStatementMs(), 0.0);

    // A fresh start forgets the old stall; stop() counts the stretch since the last turn.
    probe.start();
    block(250);
    probe.stop();
    EXPECT_GE(probe.longestStallMs(), 250.0);
}

TEST(LoopStallProbeTest, TimeInsideAStatementIsNoStall)
{
    LoopStallProbe probe;
    probe.start();
    const qint64 before = StatementClock::totalNs();
    runLoopWith(600, [] {
        const StatementClock::Scope outer;
        const StatementClock::Scope inner; // counted once, with the outer one
        block(300);
    });
    probe.stop();
    const double inStatementsMs = double(StatementClock::totalNs() - before) / 1e6;
    EXPECT_GE(inStatementsMs, 300.0);
    EXPECT_LT(inStatementsMs, 600.0);
    EXPECT_GE(probe.longestStatementMs(), 300.0);
    EXPECT_LT(probe.longestStallMs(), 250.0) << "the statement's wait is taken off the stall";
}
