#pragma once

#include <QString>

class QTextStream;

namespace pcr1::db {
class Connection;
}

namespace pcr1::station {

// Scripted mode: runs the real screen on `connection` and feeds it the script's lines; prints
// events to `out`. Returns the process exit code (0 only when every expectation held).
int runStationScript(db::Connection& connection, const QString& scriptPath, QTextStream& out);

} // namespace pcr1::station
