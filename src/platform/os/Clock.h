#pragma once

#include <QDateTime>
#include <functional>

namespace pcr1 {

// The one clock of the system. Local time for log names and screens; server time for the
// embedded database's SYSDATE (a real server answers SYSDATE itself). Tests replace either
// through a ClockOverride, which puts the clocks back however the test ends.
class Clock {
public:
    static QDateTime localNow();
    static QDateTime serverNow();

    // Offset of the embedded database server's clock from the local clock, in seconds.
    static qint64 serverOffsetSeconds();

private:
    friend class ClockOverride;
    static std::function<QDateTime()> local();
    // nullptr: the system clock.
    static void setLocal(std::function<QDateTime()> source);
    static void setServerOffsetSeconds(qint64 seconds);
};

// Holds the clocks where it sets them while it lives, and gives back the ones it found when it
// goes (nested overrides unwind in order).
class ClockOverride {
public:
    // The local clock stopped at `at`; the server `serverOffsetSeconds` ahead of it.
    explicit ClockOverride(const QDateTime& at, qint64 serverOffsetSeconds = 0);
    explicit ClockOverride(std::function<QDateTime()> local, qint64 serverOffsetSeconds = 0);
    ~ClockOverride();
    ClockOverride(const ClockOverride&) = delete;
    ClockOverride& operator=(const ClockOverride&) = delete;

    // Moves the stopped local clock to `at` (the server keeps its offset).
    void set(const QDateTime& at);

private:
    std::function<QDateTime()> m_previousLocal;
    qint64 m_previousOffset = 0;
};

} // namespace pcr1
