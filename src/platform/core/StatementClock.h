#pragma once

#include <QtGlobal>

namespace valto {

// Time this thread has spent waiting for database statements. A statement is one wait the
// client cannot cut into slices; whoever measures how long the event loop is held up takes
// these waits off and reports the longest one apart.
class StatementClock {
public:
    // Nanoseconds spent in statements on this thread, ever.
    static qint64 totalNs();
    // The longest single statement on this thread since the last resetLongest() (ns).
    static qint64 longestNs();
    static void resetLongest();

    // Counts the time from construction to destruction as one statement; a scope inside
    // another counts once, with the outer one.
    class Scope {
    public:
        Scope();
        ~Scope();
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;

    private:
        qint64 m_start = -1;
    };
};

} // namespace valto
