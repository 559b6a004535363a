/*
 * Runs Oracle statements through Qt SQL on PostgreSQL or on Oracle itself. In execute(), analyse()
 * translates the text for PostgreSQL or just classifies it for Oracle, prepared() supplies the
 * query kept for it, variantOf() converts the binds going in and valueOf() the fields coming out.
 * m_name is the key of the Qt connection, and an empty one means that none is open. Errors pass
 * through fail(), which marks the session as suspect; connectionLost() then probes it, but only
 * outside a transaction. Prepared queries and the cached column types live no longer than the
 * session.
 */
#include "platform/db/QtSqlBackend.h"

#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseErrors.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QUrl>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <mutex>

namespace pcr1::db {

namespace {

// Qt keeps its connections in one registry for the whole process, so each open() needs a name of
// its own. The counter is atomic because backends may be opened from several threads.
std::atomic<int> g_connectionCounter{0};

// Prefers the server's own message; Qt's combined text serves only when the server gave none.
QString errorText(const QSqlError& e) {
    const QString db = e.databaseText().trimmed();
    return db.isEmpty() ? e.text().trimmed() : db;
}

// Converts a bind for the driver. A null still carries a type, taken from nullType, so the driver
// is told what kind of value is missing.
QVariant variantOf(const Bind& b) {
    const Value& v = b.value;
    if (v.isNull() || (v.isText() && v.toString().isEmpty())) { // Oracle: an empty text is NULL
        switch (b.nullType) {
        case FieldType::Int8:
        case FieldType::Int16:
        case FieldType::Int32:
        case FieldType::Int64:
            return QVariant(QMetaType(QMetaType::LongLong));
        case FieldType::Double:
            return QVariant(QMetaType(QMetaType::Double));
        case FieldType::DateTime:
            return QVariant(QMetaType(QMetaType::QDateTime));
        default:
            return QVariant(QMetaType(QMetaType::QString));
        }
    }
    // Integers are picked out before the general numeric case: sent as a double, values beyond
    // 2^53 could lose their last digits.
    if (v.isInteger())
        return QVariant(qlonglong(v.toInt64()));
    if (v.isNumeric())
        return QVariant(v.toDouble());
    if (v.isDateTime())
        return QVariant(v.toDateTime());
    return QVariant(v.toString());
}

// Converts a fetched field to the type that fieldTypeOf() chose for its column. Nulls leave first,
// as an empty Value, before a conversion could turn them into 0 or an empty text.
Value valueOf(const QVariant& v, FieldType t) {
    if (v.isNull() || !v.isValid())
        return {};
    switch (t) {
    case FieldType::Int8:
    case FieldType::Int16:
    case FieldType::Int32:
    case FieldType::Int64: {
        bool ok = false;
        const qlonglong i = v.toLongLong(&ok);
        if (ok)
            return Value::ofInteger(i, valueTypeOf(t));
        // Reached when the value does not read as an integer, such as the text "2.5": it goes
        // through a double and is rounded, here to 3.
        return Value::ofInteger(std::llround(v.toDouble()), valueTypeOf(t));
    }
    case FieldType::Double:
        return Value(v.toDouble());
    case FieldType::DateTime:
        // A pure date stays a date instead of gaining a time of midnight.
        if (v.metaType().id() == QMetaType::QDate)
            return Value(v.toDate());
        return Value(v.toDateTime());
    case FieldType::Blob:
        // Latin-1 maps each byte to the character with the same number, so binary content passes
        // through the text without loss.
        return Value(QString::fromLatin1(v.toByteArray()));
    default:
        return Value(v.toString());
    }
}

} // namespace

QtSqlBackend::QtSqlBackend(const QString& driver) : m_driver(driver.toUpper()) {
    m_dialect = m_driver == QLatin1String("QPSQL") ? Dialect::PostgreSQL : Dialect::Oracle;
    // The translator exists only for PostgreSQL, and other methods test m_postgres to tell the two
    // servers apart. Its callback holds this, so the backend must stay at the same address for as
    // long as it owns the translator.
    if (m_dialect == Dialect::PostgreSQL)
        m_postgres = std::make_unique<OracleToPostgres>([this](const QString& table, const QString& column) {
            return declaredColumnType(table, column);
        });
}

// Answers the translator's questions about columns. The first question about a table reads all its
// columns into m_columnTypes; later ones are served from there until the cache is cleared. A table
// that was not found is remembered too, as an empty set.
QString QtSqlBackend::declaredColumnType(const QString& table, const QString& column) {
    auto it = m_columnTypes.find(table);
    if (it == m_columnTypes.end()) {
        QHash<QString, QString> columns;
        if (isOpen()) {
            QSqlQuery q(QSqlDatabase::database(m_name, false));
            // VEXOR.LOTE is split at the dot into schema and table. Without a dot, lastIndexOf()
            // gives -1, mid(0) takes the whole name, and the session's search path stands in for
            // the schema.
            const int dot = int(table.lastIndexOf(QLatin1Char('.')));
            const QString schemaTest = dot < 0 ? QStringLiteral("table_schema = ANY (current_schemas(false))")
                                               : QStringLiteral("table_schema = lower(:s)");
            // PostgreSQL folds unquoted names to lower case, hence lower() on the way in and
            // upper() on the way out. The type comes back in its long form, such as TIMESTAMP
            // WITHOUT TIME ZONE, which declaredType() recognises by its start.
            q.prepare(
                QStringLiteral("SELECT upper(column_name), upper(data_type) FROM information_schema.columns "
                               "WHERE %1 AND table_name = lower(:t)")
                    .arg(schemaTest));
            if (dot >= 0)
                q.bindValue(QStringLiteral(":s"), table.left(dot));
            q.bindValue(QStringLiteral(":t"), table.mid(dot + 1));
            // A failed look-up (a transaction the server already spoiled) fails the statement: a
            // translation made without the catalogue must not be kept.
            if (!q.exec())
                fail(q.lastError());
            while (q.next())
                columns.insert(q.value(0).toString(), q.value(1).toString());
        }
        it = m_columnTypes.insert(table, columns);
    }
    if (column.isEmpty()) // whether the table exists
        return it->isEmpty() ? QString() : QStringLiteral("");
    return it->value(column); // a null QString when there is no such column
}

QtSqlBackend::~QtSqlBackend() {
    close();
}

void QtSqlBackend::registerDrivers() {
    static std::once_flag once;
    std::call_once(once, [] {
        for (const char* d : {"QOCI", "QPSQL"}) {
            const QString name = QString::fromLatin1(d);
            // The factory is kept and called later, so it captures the name by value.
            Connection::registerDriver(name, [name] { return std::make_unique<QtSqlBackend>(name); });
        }
    });
}

// Chooses the type of a result column from what the driver says about it; valueOf() later converts
// each field of the column by this choice.
FieldType QtSqlBackend::fieldTypeOf(const QSqlField& field) {
    switch (field.metaType().id()) {
    case QMetaType::QDateTime:
    case QMetaType::QDate:
        return FieldType::DateTime;
    case QMetaType::QString:
        return FieldType::Text;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    case QMetaType::Bool:
    case QMetaType::Short:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float: {
        // A NUMBER(10,2) has decimals and becomes Double. An integer type for which the driver
        // gives no length becomes Int64.
        const int digits = field.length();
        const int decimals = field.precision();
        const bool integral =
            field.metaType().id() != QMetaType::Double && field.metaType().id() != QMetaType::Float;
        // Exact numbers by precision and scale; a number without them is NUMBER: double.
        if (decimals > 0 || digits <= 0 || digits > 38)
            return integral && digits <= 0 ? FieldType::Int64 : FieldType::Double;
        // The limits follow what fits: two digits go up to 99, within 8 bits; four up to 9999,
        // within 16; eight up to 99999999, within 32.
        if (digits <= 2)
            return FieldType::Int8;
        if (digits <= 4)
            return FieldType::Int16;
        if (digits <= 8)
            return FieldType::Int32;
        return FieldType::Int64;
    }
    default:
        return FieldType::Unknown;
    }
}

// Opens a session, closing a previous one first. The settings are applied in rising order of
// weight: the parts of a URL in DATABASE, then the separate parameters, which override them.
void QtSqlBackend::open(const QMap<QString, QString>& params) {
    close();
    if (!QSqlDatabase::isDriverAvailable(m_driver))
        throw DbError(QStringLiteral("Driver de banco de dados não disponível: %1").arg(m_driver));
    m_name = QStringLiteral("pcr1-%1").arg(++g_connectionCounter);
    QSqlDatabase db = QSqlDatabase::addDatabase(m_driver, m_name);
    QString database = params.value(QStringLiteral("DATABASE"));
    if (database.startsWith(QLatin1String("postgresql://")) ||
        database.startsWith(QLatin1String("postgres://"))) {
        const QUrl url(database);
        // The path of the URL starts with a slash, so "/pcr" gives the database name "pcr".
        database = url.path().mid(1);
        if (!url.host().isEmpty())
            db.setHostName(url.host());
        // QUrl reports -1 when the URL has no port; the driver's default then stays.
        if (url.port() > 0)
            db.setPort(url.port());
        if (!url.userName().isEmpty())
            db.setUserName(url.userName());
        if (!url.password().isEmpty())
            db.setPassword(url.password());
    }
    db.setDatabaseName(database);
    // The login's user and password win over the URL's; left empty they do not blank them.
    if (!params.value(QStringLiteral("USER_NAME")).isEmpty())
        db.setUserName(params.value(QStringLiteral("USER_NAME")));
    if (!params.value(QStringLiteral("PASSWORD")).isEmpty())
        db.setPassword(params.value(QStringLiteral("PASSWORD")));
    const QString host = params.value(QStringLiteral("HOSTNAME"), params.value(QStringLiteral("SERVER")));
    if (!host.isEmpty())
        db.setHostName(host);
    if (params.contains(QStringLiteral("PORT")))
        db.setPort(params.value(QStringLiteral("PORT")).toInt());
    if (params.contains(QStringLiteral("CONNECTOPTIONS")))
        db.setConnectOptions(params.value(QStringLiteral("CONNECTOPTIONS")));
    else if (m_dialect == Dialect::PostgreSQL)
        db.setConnectOptions(QStringLiteral("connect_timeout=10")); // a dead host fails, not hangs
    if (!db.open()) {
        // The driver's text; the password is never part of it.
        const QString msg = errorText(db.lastError());
        // Qt wants no QSqlDatabase object still referring to a connection when it is removed, so
        // the local copy is emptied first. Clearing m_name then makes notOpen() report a
        // connection that is not open, not a lost one.
        db = QSqlDatabase();
        QSqlDatabase::removeDatabase(m_name);
        m_name.clear();
        throw DbError(QStringLiteral("Não foi possível conectar ao banco de dados: %1").arg(msg));
    }
    m_suspect = false;
    bool ok = false;
    // ok stays false when the parameter is missing or is not a number, and the server's own
    // setting is then kept. The value is in milliseconds, the unit lock_timeout takes for a bare
    // number.
    const int lockWaitMs = params.value(QStringLiteral("BUSYTIMEOUT")).toInt(&ok);
    try {
        if (ok && lockWaitMs > 0 && m_dialect == Dialect::PostgreSQL) {
            // A station waiting for another's lock gives up after the same time as on the embedded
            // database, instead of hanging the line.
            executeNative(QStringLiteral("SET lock_timeout = %1").arg(lockWaitMs));
        }
        if (m_dialect == Dialect::PostgreSQL)
            createSessionTables();
    } catch (...) {
        // A session that could not be set up is not left half open: it is closed, and the original
        // error goes on to the caller.
        close();
        throw;
    }
}

// PostgreSQL has no global temporary tables: the definitions the schema made are kept in
// pcr1_session_table, and each session creates its own copy in pg_temp.
void QtSqlBackend::createSessionTables() {
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    // to_regclass() gives NULL for a table that does not exist, where a plain SELECT from it would
    // raise an error.
    if (!q.exec(QStringLiteral("SELECT to_regclass('pcr1_session_table') IS NOT NULL")))
        fail(q.lastError());
    if (!q.next() || !q.value(0).toBool())
        return; // a database without the host schema (yet)
    if (!q.exec(QStringLiteral("SELECT name, ddl FROM pcr1_session_table")))
        fail(q.lastError());
    std::vector<std::pair<QString, QString>> definitions;
    while (q.next())
        definitions.emplace_back(q.value(0).toString(), q.value(1).toString());
    for (const auto& [name, ddl] : definitions) {
        // The stored text is Oracle DDL and is translated anew for each session. The name is added
        // only once the table exists, because from then on statements are directed to the pg_temp
        // copy.
        executeNative(m_postgres->translate(ddl)->sql);
        m_postgres->addSessionTable(name);
    }
}

// Keeps the definition of a global temporary table for later sessions. It stores the Oracle text,
// which createSessionTables() translates again, and a repeated name replaces the earlier
// definition.
void QtSqlBackend::recordSessionTable(const QString& name, const QString& oracleDdl) {
    executeNative(QStringLiteral(
        "CREATE TABLE IF NOT EXISTS pcr1_session_table (name VARCHAR(128) PRIMARY KEY, ddl TEXT NOT NULL)"));
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.prepare(
            QStringLiteral("INSERT INTO pcr1_session_table (name, ddl) VALUES (?, ?) ON CONFLICT (name) "
                           "DO UPDATE SET ddl = EXCLUDED.ddl")))
        fail(q.lastError());
    q.addBindValue(name);
    q.addBindValue(oracleDdl);
    if (!q.exec())
        fail(q.lastError());
    m_postgres->addSessionTable(name);
}

// Always throws; callers rely on that and go on as if the connection were open. An empty m_name
// means that there is no session, while a name whose connection is closed means that the session
// was lost.
void QtSqlBackend::notOpen() {
    if (m_name.isEmpty())
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."));
    // Opened once, closed by the driver: the server or the network ended the session.
    m_suspect = true;
    throw DbError(QStringLiteral("Conexão com o banco de dados perdida: o servidor encerrou a sessão."));
}

// Always throws. The session is marked as suspect whatever the error was, since a broken network
// and a mere SQL mistake both arrive here; connectionLost() tells them apart later.
void QtSqlBackend::fail(const QSqlError& error) {
    m_suspect = true;
    const QString text = errorText(error);
    if (text.isEmpty() && !isOpen())
        notOpen();
    throw DbError(text.isEmpty() ? QStringLiteral("Erro do banco de dados sem mensagem do servidor.")
                                 : explainDatabaseError(text));
}

void QtSqlBackend::executeNative(const QString& sql) {
    if (!isOpen())
        notOpen();
    m_columnTypes.clear(); // schema loaders change what the catalogue says
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(sql))
        fail(q.lastError());
}

// Sends a test query only after an error, so a healthy session pays nothing. Within a transaction
// it gives no verdict: PostgreSQL refuses even SELECT 1 once a statement of the transaction has
// failed, which would look like a lost connection.
bool QtSqlBackend::connectionLost() {
    if (!m_suspect || m_inTransaction)
        return false;
    if (!isOpen())
        return true;
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (q.exec(m_dialect == Dialect::Oracle ? QStringLiteral("SELECT 1 FROM DUAL")
                                            : QStringLiteral("SELECT 1"))) {
        // The server answered, so the earlier error was not a lost session, and no more probes are
        // sent until the next failure.
        m_suspect = false;
        return false;
    }
    return true;
}

// Ends the session and may be called again at no cost, since an empty m_name returns early. Work
// not yet committed is rolled back.
void QtSqlBackend::close() {
    // Statements belong to the session: gone before it.
    m_prepared.clear();
    m_columnTypes.clear();
    if (m_name.isEmpty())
        return;
    {
        // The inner block destroys db before removeDatabase() runs; Qt warns of a connection still
        // in use if a copy is alive at that point.
        QSqlDatabase db = QSqlDatabase::database(m_name, false);
        if (db.isOpen()) {
            if (m_inTransaction)
                db.rollback();
            db.close();
        }
    }
    QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
    m_inTransaction = false;
}

bool QtSqlBackend::isOpen() const {
    // The false matters: by default QSqlDatabase::database() opens a closed connection, and this
    // check would then hide a lost session.
    return !m_name.isEmpty() && QSqlDatabase::database(m_name, false).isOpen();
}

void QtSqlBackend::begin() {
    if (!isOpen())
        notOpen();
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    if (!db.transaction())
        fail(db.lastError());
    // Set only once the server has accepted the transaction, so commit() and rollback() have
    // something real to end.
    m_inTransaction = true;
}

void QtSqlBackend::beginReadOnly() {
    // PostgreSQL opens it with one statement; elsewhere it is begun and then set read-only.
    if (!m_postgres) {
        begin();
        return;
    }
    if (!isOpen())
        notOpen();
    QSqlQuery q(QSqlDatabase::database(m_name, false));
    if (!q.exec(QStringLiteral("START TRANSACTION READ ONLY")))
        fail(q.lastError());
    m_inTransaction = true;
}

void QtSqlBackend::commit() {
    if (!m_inTransaction)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    // Cleared before the steps that can throw. After a failed commit, close() will not try a
    // rollback as well, and connectionLost() is free to probe.
    m_inTransaction = false;
    if (!db.isOpen())
        notOpen(); // never sent: the server took the transaction back with the session
    if (!db.commit())
        fail(db.lastError());
}

void QtSqlBackend::rollback() {
    if (!m_inTransaction)
        return;
    QSqlDatabase db = QSqlDatabase::database(m_name, false);
    m_inTransaction = false;
    if (!db.isOpen()) {
        // No error is raised here, but the mark makes the next connectionLost() report the closed
        // session.
        m_suspect = true;
        return; // the session is gone, and its transaction with it
    }
    if (db.rollback())
        return;
    const QSqlError error = db.lastError();
    // connectionLost() gives a real answer only with m_suspect set and m_inTransaction cleared,
    // which is why both are done before the call.
    m_suspect = true;
    // A server that dropped the connection has dropped the transaction with it: nothing is left
    // to undo, and the caller's own error is the one to report.
    if (connectionLost())
        return;
    fail(error);
}

std::shared_ptr<const SqliteStatement> QtSqlBackend::analyse(const QString& oracleSql,
                                                             const std::vector<Bind>& binds) {
    if (m_postgres) {
        // The dates among the binds are passed along because they change the translation: with the
        // same text, D - :P is a number of days if P is a date, and a date if P is a number.
        QSet<QString> dateBinds;
        for (const Bind& b : binds)
            if (b.value.isDateTime())
                dateBinds.insert(b.name.toUpper());
        return m_postgres->translate(oracleSql, dateBinds);
    }
    // Oracle takes the text as written; only its kind and quoted names are needed here.
    auto found = m_native.find(oracleSql);
    if (found != m_native.end())
        return found->second;
    auto native = std::make_shared<SqliteStatement>();
    native->sql = oracleSql;
    QString first;
    // Finds the first word, which decides the kind: SELECT or WITH returns rows, BEGIN or DECLARE
    // is a block, and anything else stays a Command. Quoted names are stored without their quotes,
    // to be compared with the column names of the result.
    for (const SqlToken& t : tokenizeSql(oracleSql)) {
        if (t.kind == SqlToken::Quoted)
            native->quotedNames << t.text.mid(1, t.text.size() - 2);
        if (first.isEmpty() && t.kind == SqlToken::Word)
            first = t.text.toUpper();
    }
    if (first == QLatin1String("SELECT") || first == QLatin1String("WITH"))
        native->kind = SqliteStatement::Kind::Query;
    else if (first == QLatin1String("BEGIN") || first == QLatin1String("DECLARE"))
        native->kind = SqliteStatement::Kind::Call;
    // The cache is emptied as a whole when full. Statements in use survive this, as their callers
    // hold a shared pointer.
    if (m_native.size() >= kMaxPrepared)
        m_native.clear();
    m_native.emplace(oracleSql, native);
    return native;
}

// Returns the kept query for a text, creating it on first use. The reference stays good until a
// later call empties the full cache or close() does, so a caller must be done with it by then.
QtSqlBackend::Prepared& QtSqlBackend::prepared(const QString& sql) {
    auto found = m_prepared.find(sql);
    if (found != m_prepared.end())
        return *found->second;
    auto p = std::make_unique<Prepared>(QSqlDatabase::database(m_name, false));
    // Rows are read once from first to last, which spares Qt from keeping those already passed.
    p->query.setForwardOnly(true);
    // Exact numbers as text; converted by the column's precision and scale.
    p->query.setNumericalPrecisionPolicy(QSql::HighPrecision);
    // Each bind is kept twice: with its colon as the placeholder Qt expects, and bare for finding
    // the value among the caller's binds.
    for (const QString& name : sqlBindNames(sql, SqlLexer::Unterminated::Refused))
        p->binds.emplace_back(QLatin1Char(':') + name, name);
    // Without binds the text runs unprepared each time: PostgreSQL prepares only queries and DML.
    if (!p->binds.empty() && !p->query.prepare(sql))
        fail(p->query.lastError());
    if (m_prepared.size() >= kMaxPrepared)
        m_prepared.clear();
    // Stored only after prepare() succeeded; a text that the server refused leaves no entry behind
    // and is tried afresh next time.
    return *m_prepared.emplace(sql, std::move(p)).first->second;
}

// Runs one Oracle statement from translation to result. Transaction statements are handled by
// commit() and rollback(), so that m_inTransaction stays in step with the server.
Result QtSqlBackend::execute(const QString& oracleSql, const std::vector<Bind>& binds, Stats& stats) {
    if (!isOpen())
        notOpen();
    const std::shared_ptr<const SqliteStatement> analysed = analyse(oracleSql, binds);
    const SqliteStatement* st = analysed.get();
    ++stats.roundTrips;
    switch (st->kind) {
    case SqliteStatement::Kind::Nothing:
        return {};
    case SqliteStatement::Kind::Commit:
        commit();
        return {};
    case SqliteStatement::Kind::Rollback:
        rollback();
        return {};
    default:
        break;
    }
    for (const QString& b : st->before)
        executeNative(b);
    // Prepared once per session and text, executed again with each call's values.
    Prepared& p = prepared(st->sql);
    QSqlQuery& q = p.query;
    // The destructor also runs when an error is thrown halfway, so the kept query is released for
    // its next use on each way out.
    struct Finish {
        QSqlQuery& q;
        ~Finish() { q.finish(); } // frees the result; the prepared statement stays
    } finish{q};
    if (p.binds.empty()) {
        if (!q.exec(st->sql))
            fail(q.lastError());
    } else {
        for (const auto& [placeholder, name] : p.binds)
            q.bindValue(placeholder, variantOf(bindFor(binds, name)));
        if (!q.exec())
            fail(q.lastError());
    }
    Result r;
    if (st->kind == SqliteStatement::Kind::Query) {
        const QSqlRecord rec = q.record();
        for (int c = 0; c < rec.count(); ++c) {
            // PostgreSQL returns unquoted names in lower case, while callers get them as Oracle
            // would give them. A name quoted in the statement, such as "Total", keeps its case.
            QString name = rec.fieldName(c);
            if (!st->quotedNames.contains(name))
                name = name.toUpper();
            r.columns.push_back(Column{name, fieldTypeOf(rec.field(c))});
        }
        while (q.next()) {
            Row row;
            row.reserve(r.columns.size());
            for (int c = 0; c < int(r.columns.size()); ++c)
                row.push_back(valueOf(q.value(c), r.columns[size_t(c)].type));
            r.rows.push_back(std::move(row));
        }
        // next() returns false both at the end of the rows and on an error; without this check a
        // result cut short would pass for a complete one.
        if (q.lastError().isValid())
            fail(q.lastError());
    } else if (st->kind == SqliteStatement::Kind::Command) {
        r.rowsAffected = q.numRowsAffected();
    }
    // Comes after the statement has run, so a definition that the server refused is not recorded
    // for later sessions.
    if (!st->sessionTable.isEmpty() && m_postgres)
        recordSessionTable(st->sessionTable, oracleSql);
    if (st->kind == SqliteStatement::Kind::Command && !m_columnTypes.isEmpty()) {
        // Schema changes make the cached column types stale. Eight characters are enough to hold
        // the longest of the three words, CREATE.
        const QString head = st->sql.left(8).trimmed().toUpper();
        if (head.startsWith(QLatin1String("CREATE")) || head.startsWith(QLatin1String("DROP")) ||
            head.startsWith(QLatin1String("ALTER")))
            m_columnTypes.clear();
    }
    // The commit comes last, so that a session table recorded just above is part of it. Without an
    // open transaction commit() does nothing.
    if (st->commitAfter)
        commit();
    return r;
}

} // namespace pcr1::db
