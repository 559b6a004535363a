#include "platform/db/SqliteBackend.h"

#include "platform/Error.h"

#include <map>
#include <mutex>
#include <sqlite3.h>

namespace pcr1::db {

namespace {
std::mutex g_extMutex;
std::vector<SqliteBackend::Extension>& extensions() {
    static std::vector<SqliteBackend::Extension> e;
    return e;
}

QString sqliteMessage(sqlite3* db) {
    return QString::fromUtf8(sqlite3_errmsg(db));
}

// Per-handle state reachable from the C callbacks (which only see the sqlite3*).
struct AutonomousState {
    int depth = 0; // statements of this layer running on the handle
    std::vector<std::function<void(sqlite3*)>> queue;
};
std::mutex g_autoMutex;
std::map<sqlite3*, AutonomousState>& autonomousStates() {
    static std::map<sqlite3*, AutonomousState> m;
    return m;
}
} // namespace

void SqliteBackend::runAutonomous(sqlite3* db, std::function<void(sqlite3*)> work) {
    if (!db || !work)
        return;
    {
        std::lock_guard lock(g_autoMutex);
        auto it = autonomousStates().find(db);
        if (it != autonomousStates().end() && (it->second.depth > 0 || !sqlite3_get_autocommit(db))) {
            it->second.queue.push_back(std::move(work));
            return;
        }
    }
    // A handle this layer does not know: nothing to defer to, so run it now rather than lose it.
    try {
        work(db);
    } catch (...) {
    }
}

void SqliteBackend::drainAutonomous() {
    for (;;) {
        std::function<void(sqlite3*)> work;
        {
            std::lock_guard lock(g_autoMutex);
            auto it = autonomousStates().find(m_db);
            if (it == autonomousStates().end() || it->second.depth > 0 || it->second.queue.empty() ||
                !sqlite3_get_autocommit(m_db))
                return;
            work = std::move(it->second.queue.front());
            it->second.queue.erase(it->second.queue.begin());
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

void SqliteBackend::open(const QMap<QString, QString>& params) {
    close();
    QString path = params.value(QStringLiteral("DATABASE"));
    if (path.startsWith(QLatin1String("sqlite:")))
        path = path.mid(7);
    if (path.isEmpty())
        throw DbError(QStringLiteral("Banco de dados não informado."));
    const bool create = params.value(QStringLiteral("CREATE")) == QLatin1String("1");
    int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_FULLMUTEX | (create ? SQLITE_OPEN_CREATE : 0);
    sqlite3* db = nullptr;
    const int rc = sqlite3_open_v2(path.toUtf8().constData(), &db, flags, nullptr);
    if (rc != SQLITE_OK) {
        QString msg = db ? sqliteMessage(db) : QStringLiteral("sem memória");
        sqlite3_close(db);
        throw DbError(QStringLiteral("Não foi possível abrir o banco de dados %1: %2").arg(path, msg));
    }
    m_db = db;
    {
        std::lock_guard lock(g_autoMutex);
        autonomousStates()[m_db] = AutonomousState{};
    }
    const int busyMs = params.value(QStringLiteral("BUSYTIMEOUT"), QStringLiteral("60000")).toInt();
    sqlite3_busy_timeout(m_db, busyMs > 0 ? busyMs : 60000);
    sqlite3_extended_result_codes(m_db, 1);
    try {
        // Fails here, clearly, when the file is not a database.
        exec("PRAGMA foreign_keys = ON");
        if (path != QLatin1String(":memory:"))
            exec("PRAGMA journal_mode = WAL");
    } catch (...) {
        close();
        throw;
    }
    ensureDual();
    std::vector<Extension> exts;
    {
        std::lock_guard lock(g_extMutex);
        exts = extensions();
    }
    for (auto& e : exts)
        e(m_db);
}

// Oracle's one-row table. A read-only file without it simply has none.
void SqliteBackend::ensureDual() {
    sqlite3_stmt* st = nullptr;
    bool present = false;
    if (sqlite3_prepare_v2(m_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'DUAL'", -1,
                           &st, nullptr) == SQLITE_OK)
        present = sqlite3_step(st) == SQLITE_ROW;
    sqlite3_finalize(st);
    if (!present)
        sqlite3_exec(m_db, "CREATE TABLE DUAL (DUMMY VARCHAR2(1)); INSERT INTO DUAL (DUMMY) VALUES ('X')",
                     nullptr, nullptr, nullptr);
}

void SqliteBackend::close() {
    if (m_db) {
        // An open transaction ends here as a rollback; queued autonomous work still runs.
        try {
            rollback();
        } catch (...) {
        }
        {
            std::lock_guard lock(g_autoMutex);
            autonomousStates().erase(m_db);
        }
        sqlite3_close_v2(m_db);
        m_db = nullptr;
    }
}

void SqliteBackend::exec(const char* sql) {
    char* err = nullptr;
    if (sqlite3_exec(m_db, sql, nullptr, nullptr, &err) != SQLITE_OK) {
        QString msg = err ? QString::fromUtf8(err) : sqliteMessage(m_db);
        sqlite3_free(err);
        throw DbError(msg);
    }
}

void SqliteBackend::begin() {
    if (!m_db)
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."));
    // Our transactions write: take the writer lock before anything is read.
    exec("BEGIN IMMEDIATE");
}
void SqliteBackend::commit() {
    exec("COMMIT");
    drainAutonomous();
}
void SqliteBackend::rollback() {
    if (m_db && !sqlite3_get_autocommit(m_db))
        exec("ROLLBACK");
    drainAutonomous();
}
bool SqliteBackend::inTransaction() const {
    return m_db && !sqlite3_get_autocommit(m_db);
}

Result SqliteBackend::execute(const QString& oracleSql, const std::vector<Bind>& binds, Stats& stats) {
    if (!m_db)
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."));
    struct Depth {
        sqlite3* db;
        explicit Depth(sqlite3* d) : db(d) {
            std::lock_guard lock(g_autoMutex);
            ++autonomousStates()[db].depth;
        }
        ~Depth() {
            std::lock_guard lock(g_autoMutex);
            --autonomousStates()[db].depth;
        }
    };
    Result r;
    try {
        Depth guard(m_db);
        r = executeStatement(oracleSql, binds, stats);
    } catch (...) {
        drainAutonomous();
        throw;
    }
    drainAutonomous();
    return r;
}

Result SqliteBackend::executeStatement(const QString& oracleSql, const std::vector<Bind>& binds,
                                       Stats& stats) {
    // TODO(translator): Oracle -> SQLite translation goes here.
    const QByteArray sql = oracleSql.toUtf8();
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.constData(), int(sql.size()), &st, nullptr) != SQLITE_OK)
        throw DbError(sqliteMessage(m_db));
    struct Finalizer {
        sqlite3_stmt* s;
        ~Finalizer() { sqlite3_finalize(s); }
    } fin{st};

    const int nparams = sqlite3_bind_parameter_count(st);
    for (int i = 1; i <= nparams; ++i) {
        const char* raw = sqlite3_bind_parameter_name(st, i);
        const QString name = raw ? QString::fromUtf8(raw + 1) : QString();
        const Bind* found = nullptr;
        for (const Bind& b : binds)
            if (b.name.compare(name, Qt::CaseInsensitive) == 0)
                found = &b;
        if (!found)
            throw DbError(QStringLiteral("Parâmetro '%1' não informado").arg(name));
        const Value& v = found->value;
        int rc = SQLITE_OK;
        if (v.isNull() || (v.isText() && v.toString().isEmpty()))
            rc = sqlite3_bind_null(st, i);
        else if (v.isInteger())
            rc = sqlite3_bind_int64(st, i, v.toInt64());
        else if (v.isNumeric())
            rc = sqlite3_bind_double(st, i, v.toDouble());
        else if (v.isDateTime()) {
            const QByteArray d = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
            rc = sqlite3_bind_text(st, i, d.constData(), int(d.size()), SQLITE_TRANSIENT);
        } else {
            const QByteArray t = v.toString().toUtf8();
            rc = sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
        }
        if (rc != SQLITE_OK)
            throw DbError(sqliteMessage(m_db));
    }

    Result r;
    const int ncols = sqlite3_column_count(st);
    for (int c = 0; c < ncols; ++c)
        r.columns.push_back(Column{QString::fromUtf8(sqlite3_column_name(st, c)), FieldType::Unknown});
    for (;;) {
        ++stats.roundTrips;
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_DONE)
            break;
        if (rc != SQLITE_ROW)
            throw DbError(sqliteMessage(m_db));
        Row row;
        row.reserve(size_t(ncols));
        for (int c = 0; c < ncols; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_NULL:
                row.emplace_back();
                break;
            case SQLITE_INTEGER:
                row.emplace_back(Value::ofInteger(sqlite3_column_int64(st, c), Value::Type::Int64));
                break;
            case SQLITE_FLOAT:
                row.emplace_back(sqlite3_column_double(st, c));
                break;
            default:
                row.emplace_back(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                                   sqlite3_column_bytes(st, c)));
            }
        }
        r.rows.push_back(std::move(row));
    }
    r.rowsAffected = ncols == 0 ? sqlite3_changes(m_db) : 0;
    return r;
}

} // namespace pcr1::db
