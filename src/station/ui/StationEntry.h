#pragma once

#include <QString>

class QDialog;
class QWidget;
class QTextStream;

namespace pcr1::db {
class Connection;
}

namespace pcr1::station {

// Creates the station screen (its set-up runs on creation) working on `connection`, owned by
// `owner` (may be null).
QDialog* createStationScreen(db::Connection& connection, QWidget* owner);

// LibExit: every station screen still open stops using the library's connection and readers.
void releaseStationScreens();

// Scripted mode: runs the real screen on `connection` and feeds it the script's lines; prints
// events to `out`. Returns the process exit code (0 only when every expectation held).
int runStationScript(db::Connection& connection, const QString& scriptPath, QTextStream& out);

} // namespace pcr1::station

#include <Qt>

namespace pcr1::station {
// Sends one key press and release to the focused control of `screen` (or the screen itself).
void enviarTecla(QWidget* screen, int key, Qt::KeyboardModifiers mods, const QString& text);
} // namespace pcr1::station
