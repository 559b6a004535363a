#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QString>

// What the exports do that needs no widgets, so it can be tested in-process.
namespace pcr1 {

class TGlobal_Library;

// Longest login text accepted from the host.
constexpr qsizetype kMaxLoginTextBytes = 64 * 1024;

// DBSyncXE's work: parse the login, set the connection's parameters and open it (which runs
// the session set-up). Raises Error with a message fit for the operator; the message never
// carries a password.
void connectWithLoginText(TGlobal_Library& library, const QByteArray& loginText);

// The modal station screen is refused when the server and local clocks differ by more than
// 3 hours; exactly 3 hours still opens.
bool clocksTooFarApart(const QDateTime& server, const QDateTime& local);
QString clockWarningText();

} // namespace pcr1
