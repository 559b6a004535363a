#pragma once

#include <QDateTime>
#include <functional>

namespace pcr1 {

// The one clock of the system. Local time for log names and screens; server time for the
// embedded database's SYSDATE (a real server answers SYSDATE itself). Tests replace either.
class Clock {
public:
    static QDateTime localNow();
    static QDateTime serverNow();

    // Replace the local clock (nullptr restores the system clock).
    static void setLocal(std::function<QDateTime()> source);
    // Offset of the embedded database server's clock from the local clock, in seconds.
    static void setServerOffsetSeconds(qint64 seconds);
    static qint64 serverOffsetSeconds();
};

} // namespace pcr1
