/*
 * Supplies the current time from a replaceable source and derives the server's time by adding an
 * offset in seconds. The source is guarded by a mutex and the offset is atomic, both global to the
 * process. ClockOverride saves the two, installs its own and restores them on destruction, so
 * nested overrides must end in reverse order.
 */
#include "platform/os/Clock.h"

#include <atomic>
#include <mutex>

namespace pcr1 {

namespace {
std::mutex g_mutex;
std::function<QDateTime()> g_local;
std::atomic<qint64> g_serverOffset{0};
} // namespace

QDateTime Clock::localNow() {
    // The source is copied and called outside the lock: one that itself read the Clock would
    // otherwise deadlock on g_mutex.
    std::function<QDateTime()> f;
    {
        std::lock_guard lock(g_mutex);
        f = g_local;
    }
    QDateTime now = f ? f() : QDateTime::currentDateTime();
    // Whole seconds: the database keeps no fractions and comparisons must agree with it.
    now.setTime(QTime(now.time().hour(), now.time().minute(), now.time().second()));
    return now;
}

QDateTime Clock::serverNow() {
    return localNow().addSecs(g_serverOffset.load());
}

std::function<QDateTime()> Clock::local() {
    std::lock_guard lock(g_mutex);
    return g_local;
}

void Clock::setLocal(std::function<QDateTime()> source) {
    std::lock_guard lock(g_mutex);
    g_local = std::move(source);
}

void Clock::setServerOffsetSeconds(qint64 seconds) {
    g_serverOffset = seconds;
}
qint64 Clock::serverOffsetSeconds() {
    return g_serverOffset.load();
}

ClockOverride::ClockOverride(const QDateTime& at, qint64 serverOffsetSeconds)
    : ClockOverride([at] { return at; }, serverOffsetSeconds) {}

ClockOverride::ClockOverride(std::function<QDateTime()> local, qint64 serverOffsetSeconds)
    : m_previousLocal(Clock::local()), m_previousOffset(Clock::serverOffsetSeconds()) {
    Clock::setLocal(std::move(local));
    Clock::setServerOffsetSeconds(serverOffsetSeconds);
}

ClockOverride::~ClockOverride() {
    Clock::setLocal(std::move(m_previousLocal));
    Clock::setServerOffsetSeconds(m_previousOffset);
}

// What the destructor restores is still the source found at construction, however often this is
// called.
void ClockOverride::set(const QDateTime& at) {
    Clock::setLocal([at] { return at; });
}

} // namespace pcr1
