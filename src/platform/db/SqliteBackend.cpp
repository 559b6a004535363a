/*
 * Runs Oracle SQL on an SQLite database. execute() has the text translated, then run() binds the
 * values, steps the statement to its end and turns the rows into typed values. Translations,
 * prepared statements, routine look-ups and column types are cached per connection, and close()
 * drops them. open() works in a fixed order: handle, autonomous state, checks and base tables, SQL
 * functions, extensions, translator, session tables. Work given to runAutonomous() is queued while
 * a statement or transaction is active on a known handle, and drained once the handle is idle.
 */
#include "platform/db/SqliteBackend.h"

#include "platform/Error.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/db/OracleFunctions.h"

#include <QFileInfo>
#include <atomic>
#include <cmath>
#include <map>
#include <mutex>
#include <sqlite3.h>
#include <thread>

namespace pcr1::db {

namespace {
// Guards the list below, which all connections of the process share.
std::mutex g_extMutex;
// A static inside the function is built on first use, so addExtension() can be called even while
// other globals are still being initialised.
std::vector<SqliteBackend::Extension>& extensions() {
    static std::vector<SqliteBackend::Extension> e;
    return e;
}

// Guards the map of handles and the queue of each state in it. It is not recursive, so queued work
// must not run while it is held.
std::mutex g_autoMutex;
} // namespace

// Per-handle state reachable from the C callbacks (which only see the sqlite3*).
struct SqliteBackend::AutonomousState {
    std::atomic<int> depth{0};  // statements of this layer running on the handle
    std::atomic<int> queued{0}; // size of queue, read without the lock
    // Changed only under g_autoMutex, together with queued, and emptied from the front so that
    // work runs in the order it came.
    std::vector<std::function<void(sqlite3*)>> queue;
};

namespace {
std::map<sqlite3*, SqliteBackend::AutonomousState*>& autonomousStates() {
    static std::map<sqlite3*, SqliteBackend::AutonomousState*> m;
    return m;
}
} // namespace

// Runs the work on the handle now or leaves it for later. While a statement of this layer is
// running or a transaction is open, the work is queued, since run at once it would become part of
// that transaction and be lost with its rollback.
void SqliteBackend::runAutonomous(sqlite3* db, std::function<void(sqlite3*)> work) {
    if (!db || !work)
        return;
    {
        std::lock_guard lock(g_autoMutex);
        auto it = autonomousStates().find(db);
        if (it != autonomousStates().end() && (it->second->depth > 0 || !sqlite3_get_autocommit(db))) {
            it->second->queue.push_back(std::move(work));
            ++it->second->queued;
            return;
        }
    }
    // A handle this layer does not know: nothing to defer to, so run it now rather than lose it.
    try {
        // A known handle that is idle also gets here: depth is 0 and autocommit is on, so there is
        // nothing to wait for. The lock is already released, so the work may itself call
        // runAutonomous(). Its exceptions stop here and the caller is not told.
        work(db);
    } catch (...) {
    }
}

// Runs queued work until the queue is empty or the handle is no longer idle. The conditions are
// tested again before each item, because the one before may have opened a transaction or queued
// more.
void SqliteBackend::drainAutonomous() {
    for (;;) {
        // The atomic count lets the usual case, an empty queue, return without taking the lock
        // shared by all connections.
        if (!m_auto || m_auto->queued == 0 || m_auto->depth > 0 || !sqlite3_get_autocommit(m_db))
            return;
        std::function<void(sqlite3*)> work;
        {
            std::lock_guard lock(g_autoMutex);
            if (m_auto->queue.empty())
                return;
            // The item is taken out before it runs, so a nested drain cannot run it twice, and one
            // that throws is not tried again.
            work = std::move(m_auto->queue.front());
            m_auto->queue.erase(m_auto->queue.begin());
            --m_auto->queued;
        }
        try {
            work(m_db);
        } catch (...) {
        }
    }
}

std::unique_ptr<Backend> makeSqliteBackend() {
    return std::make_unique<SqliteBackend>();
}

void SqliteBackend::addExtension(Extension ext) {
    std::lock_guard lock(g_extMutex);
    extensions().push_back(std::move(ext));
}

SqliteBackend::SqliteBackend() = default;
SqliteBackend::~SqliteBackend() {
    close();
}

// A compiled statement with what run() needs to know about it. It owns the sqlite3_stmt; deleting
// it finalizes the statement, and finalizing a null one does nothing.
struct SqliteBackend::Prepared {
    sqlite3_stmt* st = nullptr;
    bool described = false;
    std::vector<Column> columns;
    std::vector<bool> declared;  // the column's type comes from its declared type
    std::vector<QString> params; // bind names, without the colon
    ~Prepared() { sqlite3_finalize(st); }
};

// Turns an SQLite result code into a DbError and never returns. The text comes from the handle's
// last error, so it must be called before another SQLite call on the handle replaces that.
void SqliteBackend::raise(int rc, const QString& context) const {
    const QString own =
        m_db ? QString::fromUtf8(sqlite3_errmsg(m_db)) : QString::fromUtf8(sqlite3_errstr(rc));
    QString msg;
    // Extended codes keep the basic code in the low byte: SQLITE_BUSY_SNAPSHOT is 517, and 517 &
    // 0xff is 5, SQLITE_BUSY.
    switch (rc & 0xff) {
    case SQLITE_BUSY:
    case SQLITE_LOCKED:
        msg = QStringLiteral("Banco de dados ocupado por outro processo; tente novamente (%1)").arg(own);
        break;
    case SQLITE_READONLY:
        msg = explainDatabaseError(QStringLiteral("%1 (%2)").arg(own, m_path));
        // An answer that still starts with SQLite's own text explained nothing, so a plain
        // read-only message takes its place.
        if (msg.startsWith(own))
            msg = QStringLiteral("Banco de dados somente leitura: %1 (%2)").arg(m_path, own);
        break;
    case SQLITE_NOTADB:
        msg = QStringLiteral("O arquivo %1 não é um banco de dados (%2)").arg(m_path, own);
        break;
    case SQLITE_CORRUPT:
        msg = QStringLiteral("Banco de dados danificado: %1 (%2)").arg(m_path, own);
        break;
    case SQLITE_FULL:
        msg = QStringLiteral("Disco cheio ao gravar o banco de dados %1 (%2)").arg(m_path, own);
        break;
    default:
        msg = explainDatabaseError(own);
    }
    throw DbError(context.isEmpty() ? msg : context + QStringLiteral(": ") + msg);
}

// Leaves the object either fully open or closed: once m_db is set, a DbError from the checks or
// the session tables goes through close() before it is thrown on. An earlier connection of this
// object is closed first.
void SqliteBackend::open(const QMap<QString, QString>& params) {
    close();
    QString path = params.value(QStringLiteral("DATABASE"));
    // The prefix is 7 characters long, so sqlite::memory: becomes :memory: and is then handled as
    // a database in memory.
    if (path.startsWith(QLatin1String("sqlite:")))
        path = path.mid(7);
    if (path.isEmpty())
        throw DbError(QStringLiteral("Banco de dados não informado."));
    // With CREATE the checks for a missing, empty or table-less file are skipped, as a new
    // database is all of these.
    const bool create = params.value(QStringLiteral("CREATE")) == QLatin1String("1");
    const bool memory = path == QLatin1String(":memory:");
    if (!memory && !create && !QFileInfo::exists(path))
        throw DbError(QStringLiteral("Banco de dados não encontrado: %1").arg(path));
    if (!memory && QFileInfo(path).isDir())
        throw DbError(QStringLiteral("%1 é uma pasta, não um banco de dados").arg(path));
    // SQLite would take an empty file for a new database and write one into it: the station would
    // then meet "no such table" on its first look-up instead of hearing that the file is wrong.
    const QString naoEhDoSistema =
        QStringLiteral("O arquivo %1 não é um banco de dados do sistema: %2. Verifique o banco informado.");
    if (!memory && !create && QFileInfo(path).size() == 0)
        throw DbError(naoEhDoSistema.arg(path, QStringLiteral("está vazio")));
    // Set before the first statement runs, because raise() puts the path in its messages.
    m_path = path;
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        const QString msg =
            db ? QString::fromUtf8(sqlite3_errmsg(db)) : QString::fromUtf8(sqlite3_errstr(rc));
        // SQLite usually gives back a handle even when opening fails, and it has to be closed. The
        // message was copied above because it belongs to that handle.
        sqlite3_close(db);
        throw DbError(QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(path, msg));
    }
    m_db = db;
    {
        // Registered before any extension sees the handle, so that runAutonomous() finds its state
        // and can defer work.
        std::lock_guard lock(g_autoMutex);
        m_auto = new AutonomousState;
        autonomousStates()[m_db] = m_auto;
    }
    bool okTimeout = false;
    const int busyMs = params.value(QStringLiteral("BUSYTIMEOUT")).toInt(&okTimeout);
    // A missing, unreadable, zero or negative value gives 15000 ms. SQLite keeps a pointer to
    // m_busyWait, which therefore has to live as long as the handle.
    m_busyWait.timeoutMs = okTimeout && busyMs > 0 ? busyMs : 15000;
    sqlite3_busy_handler(m_db, &SqliteBackend::waitWhileBusy, &m_busyWait);
    sqlite3_extended_result_codes(m_db, 1);
    // As Oracle: a double-quoted word is a name, never a text, and LIKE minds letter case.
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(m_db, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    bool semTabelas = false;
    try {
        // The first read of the file: fails here, clearly, when it is not a database.
        exec("PRAGMA foreign_keys = ON");
        // Tested before WAL and the base tables, both of which write to the file: a wrong file
        // given by mistake is left without them. The result is only noted here, since a throw
        // inside this try would be wrapped in the general message of the catch.
        semTabelas = !memory && !create && !hasTables();
        if (!semTabelas) {
            exec("PRAGMA case_sensitive_like = ON");
            // Changing the journal mode writes to the file, which a read-only database would
            // refuse.
            if (!memory && !sqlite3_db_readonly(m_db, "main"))
                exec("PRAGMA journal_mode = WAL");
            // Only the session's own scratch tables live there: small, and never worth a file.
            exec("PRAGMA temp_store = MEMORY");
            ensureBaseTables();
        }
    } catch (const DbError& e) {
        close();
        throw DbError(
            QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(path, e.message()));
    }
    if (semTabelas) {
        close();
        throw DbError(naoEhDoSistema.arg(path, QStringLiteral("não contém nenhuma tabela")));
    }
    // Comes before the translator is used: routineExists() asks SQLite which functions it has and
    // remembers the answer until close(), so a function added later could stay unseen.
    oracle::registerSqliteFunctions(m_db, params.value(QStringLiteral("USER_NAME")));
    std::vector<Extension> exts;
    {
        // The list is copied so that extensions run without the lock, and one of them may call
        // addExtension(). An extension added later only reaches connections opened after it.
        std::lock_guard lock(g_extMutex);
        exts = extensions();
    }
    for (auto& e : exts)
        e(m_db);
    // Both callbacks use this object and its handle, which is why close() drops the translator as
    // well.
    m_translator = std::make_unique<OracleToSqlite>(
        [this](const QString& name) { return routineExists(name); },
        [this](const QString& table, const QString& column) { return declaredColumnType(table, column); });
    try {
        // Needs the translator, because the definitions are kept as Oracle text.
        createSessionTables();
    } catch (const DbError& e) {
        close();
        throw DbError(
            QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(path, e.message()));
    }
}

// The session's own copy of each global temporary table the schema defined: its rows are
// never seen, locked or committed by another connection.
void SqliteBackend::createSessionTables() {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, "SELECT DDL FROM main.PCR1_SESSION_TABLE", -1, &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st); // a read-only file made before there were any
        return;
    }
    QStringList ddl;
    int rc;
    // All definitions are read, and the statement finalized, before the first table is created, so
    // no read is open while the schema changes.
    while ((rc = sqlite3_step(st)) == SQLITE_ROW)
        ddl << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        raise(rc);
    for (const QString& d : ddl) {
        const QByteArray sql = m_translator->translate(d)->sql.toUtf8();
        exec(sql.constData());
    }
}

// Keeps the Oracle text of a session table, which createSessionTables() translates again at each
// open. A table defined a second time replaces its row, NAME being the primary key.
void SqliteBackend::recordSessionTable(const QString& name, const QString& oracleDdl) {
    sqlite3_stmt* st = nullptr;
    int rc = sqlite3_prepare_v2(
        m_db, "INSERT OR REPLACE INTO main.PCR1_SESSION_TABLE (NAME, DDL) VALUES (?1, ?2)", -1, &st, nullptr);
    // When the prepare fails, rc keeps that error and is raised below; otherwise it takes the
    // result of the step, SQLITE_DONE for a good insert.
    if (rc == SQLITE_OK) {
        const QByteArray n = name.toUtf8(), d = oracleDdl.toUtf8();
        sqlite3_bind_text(st, 1, n.constData(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        rc = sqlite3_step(st);
    }
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE && rc != SQLITE_OK)
        raise(rc);
}

// Stops at the first table found. It raises when the file cannot be read, so an unreadable file is
// not taken for one without tables.
bool SqliteBackend::hasTables() {
    sqlite3_stmt* st = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' LIMIT 1", -1,
                                      &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        raise(rc);
    }
    const int step = sqlite3_step(st);
    sqlite3_finalize(st);
    if (step != SQLITE_ROW && step != SQLITE_DONE)
        raise(step);
    return step == SQLITE_ROW;
}

// Answers the translator from a cache filled one table at a time. Column names are stored in upper
// case and looked up exactly, so the caller has to pass them that way.
QString SqliteBackend::declaredColumnType(const QString& table, const QString& column) {
    auto it = m_columnTypes.find(table);
    if (it == m_columnTypes.end()) {
        QHash<QString, QString> columns;
        sqlite3_stmt* st = nullptr;
        const QByteArray sql = QStringLiteral("SELECT name, type FROM pragma_table_info(?1)").toUtf8();
        if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) == SQLITE_OK) {
            const QByteArray name = table.toUtf8();
            sqlite3_bind_text(st, 1, name.constData(), int(name.size()), SQLITE_TRANSIENT);
            while (sqlite3_step(st) == SQLITE_ROW)
                columns.insert(
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toUpper(),
                    QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 1))));
        }
        sqlite3_finalize(st);
        // A table that was not found is remembered too, as an empty set of columns. run() clears
        // the whole cache after a CREATE, DROP or ALTER, or a new table would go on looking
        // absent.
        it = m_columnTypes.insert(table, columns);
    }
    // With no column given, a null answer means there is no such table and a non-null one that
    // there is.
    if (column.isEmpty()) // whether the table exists
        return it->isEmpty() ? QString() : QStringLiteral("");
    return it->value(column); // a null QString when there is no such column
}

// Oracle's one-row table and the table behind sequences. A read-only file without them
// simply has none.
void SqliteBackend::ensureBaseTables() {
    sqlite3_stmt* st = nullptr;
    int present = 0;
    const int rc = sqlite3_prepare_v2(
        m_db,
        "SELECT COUNT(*) FROM sqlite_master WHERE type = 'table' AND name IN ('DUAL', 'PCR1_SEQUENCE', "
        "'PCR1_SESSION_TABLE')",
        -1, &st, nullptr);
    if (rc != SQLITE_OK) {
        sqlite3_finalize(st);
        raise(rc);
    }
    const int step = sqlite3_step(st);
    if (step == SQLITE_ROW)
        present = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    if (step != SQLITE_ROW)
        raise(step);
    // With all three present nothing is written, so an ordinary open does not queue for the writer
    // lock.
    if (present == 3 || sqlite3_db_readonly(m_db, "main"))
        return;
    // Two stations may both have counted fewer than three. The second waits here, and its IF NOT
    // EXISTS and WHERE NOT EXISTS then pass over what the first one made.
    exec("BEGIN IMMEDIATE");
    sqlite3_exec(
        m_db,
        "CREATE TABLE IF NOT EXISTS PCR1_SEQUENCE (NAME VARCHAR2(128) PRIMARY KEY, VALUE INTEGER NOT NULL, "
        "INCREMENT INTEGER NOT NULL);"
        "CREATE TABLE IF NOT EXISTS DUAL (DUMMY VARCHAR2(1));"
        "INSERT INTO DUAL (DUMMY) SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM DUAL);"
        "CREATE TABLE IF NOT EXISTS PCR1_SESSION_TABLE (NAME VARCHAR2(128) PRIMARY KEY, DDL VARCHAR2(4000) "
        "NOT "
        "NULL);",
        nullptr, nullptr, nullptr);
    exec("COMMIT");
}

// SQLite's own busy timeout naps 25 to 100 ms once a wait goes on, while a registration holds
// the lock for a few milliseconds: stations queued behind each other would mostly sleep with the
// database free. Short naps instead (0.1 ms, doubling up to 2 ms), with the same limit.
int SqliteBackend::waitWhileBusy(void* wait, int attempts) {
    auto* w = static_cast<BusyWait*>(wait);
    const auto now = std::chrono::steady_clock::now();
    // SQLite counts the attempts from 0 for each new wait, so the clock starts again here.
    if (attempts == 0)
        w->since = now;
    // Returning 0 makes SQLite give up with SQLITE_BUSY, which raise() reports as a busy database.
    if (now - w->since >= std::chrono::milliseconds(w->timeoutMs))
        return 0;
    // Attempts 0 to 4 sleep 100, 200, 400, 800 and 1600 microseconds; from 5 on the shift gives
    // 3200, cut to 2000. Holding the shift at 5 keeps it from overflowing in a long wait.
    std::this_thread::sleep_for(std::chrono::microseconds(std::min(2000, 100 << std::min(attempts, 5))));
    return 1;
}

// Can be called on a closed object, as open() and the destructor may do. The order matters: the
// rollback and its queued work need the handle and its state, and statements are finalized before
// the handle is closed.
void SqliteBackend::close() {
    if (m_db) {
        // An open transaction ends here as a rollback; queued autonomous work still runs.
        try {
            rollback();
        } catch (...) {
        }
        clearStatements();
        {
            // Under the lock, so a runAutonomous() on another thread either queues before this or
            // no longer finds the handle; it cannot meet a deleted state.
            std::lock_guard lock(g_autoMutex);
            autonomousStates().erase(m_db);
            delete m_auto;
            m_auto = nullptr;
        }
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
    m_translator.reset();
    m_recent.clear();
    m_routines.clear();
    m_columnTypes.clear();
}

void SqliteBackend::clearStatements() {
    // Each Prepared finalizes its statement, so pointers that prepared() gave out from the cache
    // are dead after this.
    qDeleteAll(m_statements);
    m_statements.clear();
}

void SqliteBackend::exec(const char* sql) {
    const int rc = sqlite3_exec(m_db, sql, nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK)
        raise(rc);
}

// Asks SQLite by compiling a call without arguments, which is never run. Success means a function
// that takes none, and a complaint about the wrong number of arguments also proves that the name
// exists; other errors count as no.
bool SqliteBackend::routineExists(const QString& sqliteName) {
    auto it = m_routines.constFind(sqliteName);
    if (it != m_routines.constEnd())
        return it.value();
    // A name that is not a plain identifier cannot be a routine.
    for (QChar c : sqliteName)
        if (!(c.isLetterOrNumber() || c == QLatin1Char('_')))
            return false;
    sqlite3_stmt* st = nullptr;
    const QByteArray sql = QStringLiteral("SELECT %1()").arg(sqliteName).toUtf8();
    const int rc = sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr);
    // After a failed prepare st is null and this does nothing, so the message read next is still
    // the one from the prepare.
    sqlite3_finalize(st);
    const bool exists =
        rc == SQLITE_OK || QString::fromUtf8(sqlite3_errmsg(m_db)).contains(QLatin1String("wrong number"));
    m_routines.insert(sqliteName, exists);
    return exists;
}

// Refuses to nest. Taking the writer lock at the start also means waiting there, through the busy
// handler; a transaction that had read first could be refused at its first write without any wait.
void SqliteBackend::begin() {
    if (!m_db)
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."));
    if (!sqlite3_get_autocommit(m_db))
        throw DbError(QStringLiteral("Já existe uma transação aberta nesta conexão."));
    // Our transactions write: take the writer lock before anything is read.
    exec("BEGIN IMMEDIATE");
}
// Without an open transaction this is not an error and only drains the queue. If COMMIT fails, the
// exception skips the drain and the queued work stays for later.
void SqliteBackend::commit() {
    if (!m_db)
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."));
    if (!sqlite3_get_autocommit(m_db))
        exec("COMMIT");
    drainAutonomous();
}
// Unlike begin() and commit(), does nothing on a closed connection.
void SqliteBackend::rollback() {
    if (m_db && !sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
    if (m_db)
        drainAutonomous();
}
bool SqliteBackend::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

Result SqliteBackend::execute(const QString& oracleSql, const std::vector<Bind>& binds, Stats& stats) {
    if (!m_db)
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."));
    // Counts statements in progress, including one a routine starts from inside another. While the
    // count is above 0, runAutonomous() queues and drainAutonomous() returns.
    struct Depth {
        std::atomic<int>& depth;
        explicit Depth(std::atomic<int>& d) : depth(d) { ++depth; }
        ~Depth() { --depth; }
    };
    Result r;
    try {
        // The guard ends with the try block, before either drain below, and on a throw before the
        // catch runs. Otherwise the drain would find depth above 0 and leave the queue as it was.
        Depth guard(m_auto->depth);
        r = executeStatement(oracleSql, binds, stats);
    } catch (...) {
        // Work queued by a statement that failed still runs, unless a transaction is open; then it
        // waits for commit() or rollback().
        drainAutonomous();
        throw;
    }
    drainAutonomous();
    return r;
}

Result SqliteBackend::executeStatement(const QString& oracleSql, const std::vector<Bind>& binds,
                                       Stats& stats) {
    // Per-connection front of the translation cache: no lock on the common path.
    QSet<QString> dateBinds;
    for (const Bind& b : binds)
        if (b.value.isDateTime())
            dateBinds.insert(b.name.toUpper());
    QString key = oracleSql;
    // The translation depends on which binds are dates, so their names are part of the key: with
    // dates b and A, the text is followed by a null character and A,B. They are sorted because a
    // QSet has no fixed order.
    if (!dateBinds.isEmpty()) {
        QStringList names = dateBinds.values();
        names.sort();
        key += QChar(0) + names.join(QLatin1Char(','));
    }
    // Held as a shared pointer, so the statement outlives a clearing of m_recent by a nested call.
    std::shared_ptr<const SqliteStatement> st = m_recent.value(key);
    if (!st) {
        st = m_translator->translate(oracleSql, dateBinds);
        if (m_recent.size() >= 500)
            m_recent.clear();
        m_recent.insert(key, st);
    }
    ++stats.roundTrips;
    switch (st->kind) {
    case SqliteStatement::Kind::Nothing:
        return {};
    case SqliteStatement::Kind::Commit:
        // SQLite reports an error for COMMIT or ROLLBACK with no transaction open, so without one
        // these two cases do nothing. The queue is drained by execute() afterwards.
        if (!sqlite3_get_autocommit(m_db))
            exec("COMMIT");
        return {};
    case SqliteStatement::Kind::Rollback:
        if (!sqlite3_get_autocommit(m_db))
            exec("ROLLBACK");
        return {};
    default:
        break;
    }
    for (const QString& b : st->before) {
        const QByteArray sql = b.toUtf8();
        exec(sql.constData());
    }
    // NEXTVAL writes: in autocommit it takes the writer lock first, like a transaction of ours.
    const bool ownTransaction = st->drawsSequence && sqlite3_get_autocommit(m_db);
    if (ownTransaction)
        exec("BEGIN IMMEDIATE");
    Result r;
    try {
        r = run(*st, binds);
        // Recorded only after the statement has succeeded, and in the Oracle text as given, not
        // the translated one.
        if (!st->sessionTable.isEmpty())
            recordSessionTable(st->sessionTable, oracleSql);
        if (ownTransaction)
            exec("COMMIT");
    } catch (...) {
        // SQLite may already have rolled back by itself after some errors, hence the test. The
        // plain sqlite3_exec is used because exec() could throw and hide the first error.
        if (ownTransaction && !sqlite3_get_autocommit(m_db))
            sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
    // This also ends a transaction the caller opened with begin(); a later commit() then finds
    // none and only drains.
    if (st->commitAfter && !sqlite3_get_autocommit(m_db))
        exec("COMMIT");
    return r;
}

// Gives the compiled statement for a text. When transient comes back true the caller owns it and
// must delete it; otherwise it belongs to the cache.
SqliteBackend::Prepared* SqliteBackend::prepared(const QString& sql, bool& transient) {
    transient = false;
    auto it = m_statements.constFind(sql);
    // A statement still being stepped cannot be shared: binding and resetting it for the inner
    // call would break the rows the outer one is reading.
    if (it != m_statements.constEnd() && !sqlite3_stmt_busy(it.value()->st))
        return it.value();
    const QByteArray utf8 = sql.toUtf8();
    auto p = std::make_unique<Prepared>();
    const char* tail = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, utf8.constData(), int(utf8.size()), &p->st, &tail);
    if (rc != SQLITE_OK)
        raise(rc);
    // SQLite compiles a blank text, or one with only comments, to no statement and reports no
    // error.
    if (!p->st)
        throw DbError(QStringLiteral("Comando SQL vazio"));
    for (int i = 1, n = sqlite3_bind_parameter_count(p->st); i <= n; ++i) {
        const char* raw = sqlite3_bind_parameter_name(p->st, i);
        // Parameters count from 1, so parameter i is kept at i - 1. The first character, the
        // colon, is dropped, and one without a name gets a null string to keep the positions
        // right.
        p->params.push_back(raw ? QString::fromUtf8(raw + 1) : QString());
    }
    while (tail && *tail && (*tail == ' ' || *tail == '\n' || *tail == '\t' || *tail == '\r'))
        ++tail;
    // For SELECT 1; SELECT 2 the tail starts after the semicolon, and past the blank comes the S.
    // Without this test the second statement would be silently ignored.
    if (tail && *tail)
        throw DbError(QStringLiteral("Mais de um comando SQL no mesmo texto"));
    // Schema statements run once; keeping them would only pin old schema.
    if (!sqlite3_stmt_readonly(p->st) && sql.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive)) {
        transient = true;
        return p.release();
    }
    if (it != m_statements.constEnd()) { // the cached one is running (a routine re-entered us)
        transient = true;
        return p.release();
    }
    // At 200 statements the cache is emptied whole, which keeps the bookkeeping simple and costs
    // only new compilations.
    if (m_statements.size() >= 200)
        clearStatements();
    Prepared* raw = p.release();
    m_statements.insert(sql, raw);
    return raw;
}

namespace {

Value integerValue(sqlite3_stmt* st, int c, FieldType t) {
    const Value::Type width = valueTypeOf(t);
    switch (sqlite3_column_type(st, c)) {
    case SQLITE_INTEGER:
        return Value::ofInteger(sqlite3_column_int64(st, c), width);
    case SQLITE_FLOAT:
        return Value::ofInteger(std::llround(sqlite3_column_double(st, c)), width);
    default: {
        const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
        bool ok = false;
        const double d = text.toDouble(&ok);
        return ok ? Value::ofInteger(std::llround(d), width) : Value(text);
    }
    }
}

// A column value converted to the column's reported type.
Value columnValue(sqlite3_stmt* st, int c, FieldType t) {
    const int storage = sqlite3_column_type(st, c);
    if (storage == SQLITE_NULL)
        return {};
    switch (t) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64:
        return integerValue(st, c, t);
    case FieldType::Double:
        // A text or blob in a Double column leaves this switch and is returned as it is stored, by
        // the second one.
        if (storage == SQLITE_INTEGER || storage == SQLITE_FLOAT)
            return Value(sqlite3_column_double(st, c));
        break;
    case FieldType::DateTime:
        if (storage == SQLITE_TEXT) {
            const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)));
            const QDateTime d = oracle::parseStoredDate(text);
            // A text that cannot be read as a date is handed on unchanged, so the value is not
            // lost.
            return d.isValid() ? Value(d) : Value(text);
        }
        break;
    case FieldType::Blob:
        // Latin-1 maps each byte to one character of the same value, and the length is passed
        // along, so zero bytes do not cut the data short.
        return Value(QString::fromLatin1(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                         sqlite3_column_bytes(st, c)));
    default:
        break;
    }
    switch (storage) {
    case SQLITE_INTEGER:
        // With type Unknown the number stays a number, because inferType() still has to judge it.
        // In a column already declared as text, 42 becomes the text 42.
        return t == FieldType::Unknown ? Value(sqlite3_column_int64(st, c))
                                       : Value(QString::number(sqlite3_column_int64(st, c)));
    case SQLITE_FLOAT:
        return t == FieldType::Unknown ? Value(sqlite3_column_double(st, c))
                                       : Value(oracle::numberText(sqlite3_column_double(st, c)));
    case SQLITE_BLOB:
        return Value(QString::fromLatin1(static_cast<const char*>(sqlite3_column_blob(st, c)),
                                         sqlite3_column_bytes(st, c)));
    default:
        return Value(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                       sqlite3_column_bytes(st, c)));
    }
}

// The type of a column that has no declared type (an expression), from all its values: numbers
// are Oracle NUMBER (Double); texts that are all stored dates are DATE; anything else text.
FieldType inferType(const std::vector<Row>& rows, size_t c) {
    bool number = false, date = false, text = false;
    for (const Row& r : rows) {
        const Value& v = r[c];
        if (v.isNull())
            continue;
        // A text counts as a date only when it parses and has exactly 19 characters, so a shorter
        // one that happens to parse is not changed.
        if (v.isNumeric())
            number = true;
        else if (oracle::parseStoredDate(v.toString()).isValid() && v.toString().size() == 19)
            date = true;
        else
            text = true;
    }
    // Kinds must not be mixed: a column with 1 and abc is Text, and so is one with no rows or only
    // nulls.
    if (number && !date && !text)
        return FieldType::Double;
    if (date && !number && !text)
        return FieldType::DateTime;
    return FieldType::Text;
}

} // namespace

// Executes one translated statement and reads all its rows into memory, so that on return the
// statement is reset and holds no read open.
Result SqliteBackend::run(const SqliteStatement& statement, const std::vector<Bind>& binds) {
    bool transient = false;
    Prepared* p = prepared(statement.sql, transient);
    // Declared before reset, so it is destroyed after it: a transient statement is reset first and
    // finalized last.
    std::unique_ptr<Prepared> owner(transient ? p : nullptr);
    sqlite3_stmt* st = p->st;
    struct Reset {
        sqlite3_stmt* s;
        ~Reset() {
            // Happens on a throw too. A cached statement left unreset would look busy to
            // prepared() and could keep a lock on the database.
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    } reset{st};

    const int nparams = int(p->params.size());
    for (int i = 1; i <= nparams; ++i) {
        const QString& name = p->params[size_t(i - 1)];
        const Bind& found = bindFor(binds, name);
        const Value& v = found.value;
        int rc = SQLITE_OK;
        if (v.isNull() || (v.isText() && v.toString().isEmpty())) {
            rc = sqlite3_bind_null(st, i); // Oracle: an empty text is NULL
        } else if (v.isInteger()) {
            // Integers are tested before other numbers, as a double cannot hold every integer
            // above 2^53 exactly.
            rc = sqlite3_bind_int64(st, i, v.toInt64());
        } else if (v.isNumeric()) {
            rc = sqlite3_bind_double(st, i, v.toDouble());
        } else if (v.isDateTime()) {
            const QByteArray d = oracle::storedDate(v.toDateTime()).toUtf8();
            // SQLite has to copy the bytes, because d is gone before the first step.
            rc = sqlite3_bind_text(st, i, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            raise(rc);
    }

    Result r;
    const bool query = statement.kind == SqliteStatement::Kind::Query;
    const int ncols = query ? sqlite3_column_count(st) : 0;
    // The description is kept with the cached statement, so names and declared types are worked
    // out again only when the number of columns differs.
    if (query && (!p->described || int(p->columns.size()) != ncols)) {
        p->columns.clear();
        p->declared.clear();
        for (int c = 0; c < ncols; ++c) {
            QString name = QString::fromUtf8(sqlite3_column_name(st, c));
            // Oracle reports unquoted names in upper case; a quoted alias keeps its case.
            if (!statement.quotedNames.contains(name))
                name = name.toUpper();
            // Null for an expression such as COUNT(*): its type is Unknown for now and is settled
            // from the rows further down.
            const char* decl = sqlite3_column_decltype(st, c);
            const FieldType t = decl ? fieldTypeFromDeclared(QString::fromUtf8(decl)) : FieldType::Unknown;
            p->columns.push_back(Column{name, t});
            p->declared.push_back(t != FieldType::Unknown);
        }
        p->described = true;
    }
    // A copy, so types inferred below hold for this result only: the same query may give numbers
    // in one run and texts in the next.
    if (query)
        r.columns = p->columns;
    for (;;) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            raise(rc);
        // Rows of anything but a query are dropped, but stepping goes on to the end, since the
        // statement is complete only at SQLITE_DONE.
        if (!query)
            continue;
        Row row;
        row.reserve(size_t(ncols));
        for (int c = 0; c < ncols; ++c)
            row.push_back(columnValue(st, c, r.columns[size_t(c)].type));
        r.rows.push_back(std::move(row));
    }
    // Columns without a declared type get one here, once all rows are known. For anything but a
    // query ncols is 0 and the loop is skipped.
    for (int c = 0; c < ncols; ++c) {
        if (p->declared[size_t(c)])
            continue;
        // A column the translation marked as text is not inferred, so values that merely look like
        // numbers or dates stay text.
        const FieldType t = statement.textColumns.contains(r.columns[size_t(c)].name, Qt::CaseInsensitive)
                                ? FieldType::Text
                                : inferType(r.rows, size_t(c));
        r.columns[size_t(c)].type = t;
        for (Row& row : r.rows) {
            Value& v = row[size_t(c)];
            if (v.isNull())
                continue;
            // Brings the values to the type just chosen: in a Double column the integer 3 becomes
            // the double 3, and in a mixed Text column it becomes the text 3.
            if (t == FieldType::Double)
                v = Value(v.toDouble());
            else if (t == FieldType::DateTime)
                v = Value(oracle::parseStoredDate(v.toString()));
            else if (v.isNumeric())
                v = Value(v.isInteger() ? QString::number(v.toInt64()) : oracle::numberText(v.toDouble()));
        }
    }
    r.rowsAffected = statement.kind == SqliteStatement::Kind::Command ? sqlite3_changes(m_db) : 0;
    // The statement running now is a CREATE, so prepared() kept it out of the cache; owner and
    // reset can still use it after this.
    if (statement.kind == SqliteStatement::Kind::Command &&
        statement.sql.startsWith(QLatin1String("CREATE VIEW")))
        clearStatements();
    // Tables or columns may have changed, so declaredColumnType() has to read them again,
    // including tables it had noted as absent.
    if (statement.kind == SqliteStatement::Kind::Command &&
        (statement.sql.startsWith(QLatin1String("CREATE"), Qt::CaseInsensitive) ||
         statement.sql.startsWith(QLatin1String("DROP"), Qt::CaseInsensitive) ||
         statement.sql.startsWith(QLatin1String("ALTER"), Qt::CaseInsensitive)))
        m_columnTypes.clear();
    return r;
}

} // namespace pcr1::db
