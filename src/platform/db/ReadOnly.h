#pragma once

#include <QString>

struct sqlite3;

namespace pcr1::db {

class Connection;

// Why `sql` may not run where nothing may be written; empty when it may. One query passes: a
// SELECT, or a WITH whose statement is a SELECT; anything else, or a second statement after
// ";", is refused before it is sent.
QString readOnlyRefusal(const QString& sql);

// Units of work that cannot write and are rolled back at their end: SET TRANSACTION READ ONLY on
// a server; on the embedded database the connection refuses every change while the session
// lives (even inside a transaction already open).
class ReadOnlySession {
public:
    explicit ReadOnlySession(Connection& c);
    ~ReadOnlySession();
    ReadOnlySession(const ReadOnlySession&) = delete;
    ReadOnlySession& operator=(const ReadOnlySession&) = delete;

    void begin();
    void end();
    // For error paths: the transaction goes, whatever state it is in.
    void abandon() noexcept;

private:
    void native(const char* sql);
    Connection& m_conn;
    sqlite3* m_lite = nullptr;
};

// One read-only unit of work for as long as it lives, unless a transaction is already open: that
// one is the caller's and stays (on the embedded database it still cannot write meanwhile).
class ReadOnlyScope {
public:
    explicit ReadOnlyScope(Connection& c);
    ~ReadOnlyScope();
    ReadOnlyScope(const ReadOnlyScope&) = delete;
    ReadOnlyScope& operator=(const ReadOnlyScope&) = delete;

private:
    ReadOnlySession m_session;
    bool m_began = false;
};

} // namespace pcr1::db
