#pragma once

#include <QJsonArray>
#include <QSet>
#include <QString>
#include <mutex>

struct sqlite3;

namespace pcr1::db {
class Connection;
}

namespace pcr1::hostdb {

// The integration log on the embedded database. Its row must outlive the caller's rollback and the
// station itself, but SQLite has one writer: while a registration holds the lock, the row can only
// reach the table when that transaction ends. Until then it lives in a journal beside the database,
// one per station process ("<database>-servicelog-<pid>-<n>.journal"), one JSON record per line, each
// on disk before the call that wrote it returns:
//   {"r": id, "e": "enviado", "v": [...]}   a request goes out: the line to keep if no answer comes
//   {"r": id, "e": "linha", "v": [...]}     the line to write (the routine's eight values)
//   {"r": id, "e": "sem-linha"}             the exchange writes no line after all
//   {"r": id, "e": "gravado"}               the line is in the table
// A line and its record id enter the database in one transaction, so a journal replayed twice writes
// each line once. The journal of a process that is gone (its lock is free) is replayed into the table
// by the next connection that opens the database, then removed. The values are the row's own: the
// journal holds nothing the log table does not.
class ServiceLogJournal {
public:
    // This process's journal for the database file the connection is open on; nullptr for anything
    // but an embedded database in a file.
    static ServiceLogJournal* of(db::Connection& connection);
    static ServiceLogJournal* of(sqlite3* db);

    ~ServiceLogJournal();
    ServiceLogJournal(const ServiceLogJournal&) = delete;
    ServiceLogJournal& operator=(const ServiceLogJournal&) = delete;

    static QString newRecord();
    // Appends one record and waits until it is on disk; false when it could not be written.
    bool write(const QString& record, const char* event, const QJsonArray& values = {});
    QString path() const { return m_path; }

private:
    explicit ServiceLogJournal(const QString& database);
    bool openFile();

    QString m_database;
    QString m_path;
    int m_fd = -1;
    long long m_pid = 0;
    QSet<QString> m_open; // records without their "gravado" or "sem-linha"
    std::mutex m_mutex;
};

// Writes one line of the log (the routine's eight values, the time as the caller passed it) on its
// own transaction; with a record id, only when that record is not in the table yet. Throws on failure.
void writeServiceLogLine(sqlite3* db, const QJsonArray& values, const QString& record);

// Replays into the table the journals of this database left by processes that are gone; what every
// new connection to the database does first. Returns the lines written.
int replayServiceLogJournals(sqlite3* db);

} // namespace pcr1::hostdb
