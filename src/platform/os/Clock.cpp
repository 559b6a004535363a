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

} // namespace pcr1
