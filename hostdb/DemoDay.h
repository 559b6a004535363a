#pragma once

#include <QDateTime>
#include <QStringList>

namespace pcr1::db {
class Connection;
}

namespace pcr1::hostdb {

// The optional table where a plant records the moment and workstation of each registration (on
// Oracle, filled by the host's trigger on VEXOR_PEC.REGISTRO_ABATE from SYSDATE and the session's
// terminal). The day view reads it when it exists; nothing of the station writes it.
void createRegistrationStationTable(db::Connection& connection);

// Fills `day` of the demo plant (seedDemo already run) with a working day: a dozen more lots of
// the schedule ahead of the demo's four, a few thousand registrations from 06:00 on by several
// stations (up to `now` when the day is under way, else until 16:00), anomalies and lost
// qualifications, the service's correlations with some refusals and failures, label layout use and
// graphic packages sent. Returns the number of registrations written.
int seedFullDay(db::Connection& connection, const QDate& day, const QDateTime& now,
                const QStringList& stations);

} // namespace pcr1::hostdb
