#pragma once

#include <QString>

class QDialog;
class QWidget;

namespace pcr1::db {
class Connection;
}

namespace pcr1::station {

// Creates the station screen (its set-up runs on creation) working on `connection`, owned by
// `owner` (may be null).
QDialog* createStationScreen(db::Connection& connection, QWidget* owner);

// LibExit: every station screen still open stops using the library's connection and readers.
void releaseStationScreens();

} // namespace pcr1::station
