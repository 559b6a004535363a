#include "platform/db/Connection.h"

#include "platform/Error.h"
#include "platform/db/QtSqlBackend.h"
#include "platform/db/SqlLexer.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QSet>
#include <QSqlDatabase>

#include <cstdlib>
#include <fcntl.h>
#include <mutex>
#include <unistd.h>

namespace pcr1::db {

namespace {
std::mutex g_factoriesMutex;
QMap<QString, Connection::Factory>& factories() {
    static QMap<QString, Connection::Factory> f;
    return f;
}

// PCR1_RECORD_SQL=<file> appends each distinct statement text (Oracle, before translation) as one
// JSON line, so the whole set can be checked against an Oracle grammar. One write() per record on an
// O_APPEND descriptor keeps records whole when several processes share the file.
void recordStatement(const QString& oracleSql) {
    const char* path = std::getenv("PCR1_RECORD_SQL");
    if (!path || !*path)
        return;
    // A statement carrying a password never reaches the file.
    static const QRegularExpression secret(QStringLiteral("\\bIDENTIFIED\\s+BY\\b"),
                                           QRegularExpression::CaseInsensitiveOption);
    if (oracleSql.contains(secret))
        return;
    static std::mutex mutex;
    static std::string lastPath;
    static QSet<QString> seen;
    std::lock_guard lock(mutex);
    if (lastPath != path) {
        lastPath = path;
        seen.clear();
    }
    if (seen.contains(oracleSql))
        return;
    seen.insert(oracleSql);
    QByteArray line =
        QJsonDocument(QJsonObject{{QStringLiteral("sql"), oracleSql}}).toJson(QJsonDocument::Compact);
    line.append('\n');
    const int fd = ::open(path, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return; // recording is a diagnostic aid: never let it break a statement
    [[maybe_unused]] const ssize_t written = ::write(fd, line.constData(), size_t(line.size()));
    ::close(fd);
}
} // namespace

std::unique_ptr<Backend> makeSqliteBackend(); // SqliteBackend.cpp

namespace {
bool isQueryText(const QString& sql) {
    for (const SqlToken& t : tokenizeSql(sql))
        if (t.kind == SqlToken::Word)
            return t.text.compare(QLatin1String("SELECT"), Qt::CaseInsensitive) == 0 ||
                   t.text.compare(QLatin1String("WITH"), Qt::CaseInsensitive) == 0;
    return false;
}
} // namespace

Connection::Connection() = default;
Connection::~Connection() {
    try {
        close();
    } catch (...) {
    }
}

void Connection::registerDriver(const QString& driver, Factory factory) {
    std::lock_guard lock(g_factoriesMutex);
    factories().insert(driver.toUpper(), std::move(factory));
}

void Connection::setDriver(const QString& driver) {
    m_driver = driver;
}

void Connection::setParam(const QString& name, const QString& value) {
    m_params.insert(name.toUpper(), value);
}
QString Connection::param(const QString& name) const {
    return m_params.value(name.toUpper());
}

std::unique_ptr<Connection> Connection::openSession() const {
    auto other = std::make_unique<Connection>();
    other->m_driver = m_driver;
    other->m_params = m_params;
    other->m_afterConnect = m_afterConnect;
    other->open();
    return other;
}

void Connection::open() {
    if (isOpen())
        return;
    std::unique_ptr<Backend> b;
    const QString key = m_driver.toUpper();
    if (key == QLatin1String("SQLITE")) {
        b = makeSqliteBackend();
    } else {
        QtSqlBackend::registerDrivers();
        Factory f;
        {
            std::lock_guard lock(g_factoriesMutex);
            f = factories().value(key);
            if (!f)
                f = factories().value(QStringLiteral("QTSQL"));
        }
        if (f)
            b = f();
        else if (QSqlDatabase::isDriverAvailable(key)) // any other Qt SQL driver, by name
            b = std::make_unique<QtSqlBackend>(key);
        else
            throw DbError(QStringLiteral("Driver de banco de dados não disponível: %1").arg(m_driver));
    }
    b->open(m_params);
    m_backend = std::move(b);
    ++m_sessions;
    if (m_afterConnect) {
        try {
            m_afterConnect(*this);
        } catch (...) {
            m_backend->close();
            m_backend.reset();
            throw;
        }
    }
}

void Connection::close() {
    m_lost = false;
    if (m_backend) {
        m_backend->close();
        m_backend.reset();
    }
}

bool Connection::isOpen() const {
    return m_backend && m_backend->isOpen();
}

Backend& Connection::backend() const {
    if (!m_backend)
        throw DbError(QStringLiteral("Conexão com o banco de dados não está aberta."));
    return *m_backend;
}

Dialect Connection::dialect() const {
    return backend().dialect();
}

void Connection::reconnectIfLost() {
    if (m_lost) {
        open();
        m_lost = false;
        return;
    }
    if (!m_backend || m_backend->inTransaction() || !m_backend->connectionLost())
        return;
    // The server dropped us between transactions: a fresh session, with its set-up run again.
    m_backend->close();
    m_backend.reset();
    m_lost = true;
    open();
    m_lost = false;
}

void Connection::startTransaction() {
    reconnectIfLost();
    Backend& b = backend();
    ++m_stats.roundTrips;
    if (m_observer)
        m_observer(QStringLiteral("BEGIN"));
    try {
        b.begin();
        return;
    } catch (const DbError&) {
        // Nothing was written yet: a session dropped while idle is replaced and the start retried.
        if (!b.connectionLost())
            throw;
    }
    reconnectIfLost();
    backend().begin();
}
void Connection::startReadOnlyTransaction() {
    reconnectIfLost();
    Backend& b = backend();
    if (!b.beginsReadOnlyAtOnce()) {
        startTransaction();
        execute(QStringLiteral("SET TRANSACTION READ ONLY"));
        return;
    }
    ++m_stats.roundTrips;
    if (m_observer)
        m_observer(QStringLiteral("BEGIN READ ONLY"));
    try {
        b.beginReadOnly();
        return;
    } catch (const DbError&) {
        // Nothing was read yet: a session dropped while idle is replaced and the start retried.
        if (!b.connectionLost())
            throw;
    }
    reconnectIfLost();
    backend().beginReadOnly();
}
void Connection::commit() {
    Backend& b = backend();
    ++m_stats.roundTrips;
    if (m_observer)
        m_observer(QStringLiteral("COMMIT"));
    b.commit();
}
void Connection::rollback() {
    if (!m_backend)
        return; // nothing to undo on a closed connection
    ++m_stats.roundTrips;
    if (m_observer)
        m_observer(QStringLiteral("ROLLBACK"));
    m_backend->rollback();
}
bool Connection::inTransaction() const {
    return m_backend && m_backend->inTransaction();
}

void runInTransaction(Connection& connection, const std::function<void()>& work) {
    const bool own = !connection.inTransaction();
    if (own)
        connection.startTransaction();
    try {
        work();
        if (own)
            connection.commit();
    } catch (...) {
        if (own && connection.inTransaction())
            connection.rollback();
        throw;
    }
}

Result Connection::execute(const QString& oracleSql, const std::vector<Bind>& binds) {
    reconnectIfLost();
    Backend& b = backend();
    ++m_stats.statements;
    recordStatement(oracleSql);
    if (m_observer)
        m_observer(oracleSql);
    try {
        return b.execute(oracleSql, binds, m_stats);
    } catch (const DbError&) {
        // A query outside a transaction that met a dropped connection is run once more on a new
        // one; anything that writes is reported, as it may have reached the server.
        if (b.inTransaction() || !isQueryText(oracleSql) || !b.connectionLost())
            throw;
    }
    reconnectIfLost();
    return backend().execute(oracleSql, binds, m_stats);
}

} // namespace pcr1::db
