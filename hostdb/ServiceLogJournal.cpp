/*
 * Keeps service log lines on disk until they are in the database table, and brings in those that a
 * stopped process left behind. Each process appends to its own journal file beside the database
 * and holds a lock on it while it lives. A write with values opens a record and a closing event
 * ends it; a replay takes the journals it can lock and writes the records still open. The table
 * PCR1_SERVICE_LOG_RECORD remembers the ids written, so repeating a record adds no second line.
 */
#include "hostdb/ServiceLogJournal.h"

#include "platform/db/Connection.h"
#include "platform/db/SqliteBackend.h"
#include "platform/os/Clock.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QUuid>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <map>
#include <memory>
#include <sqlite3.h>
#include <stdexcept>
#include <sys/file.h>
#include <unistd.h>
#include <vector>

namespace pcr1::hostdb {

namespace {

const QLatin1String kMiddle("-servicelog-");
const QLatin1String kSuffix(".journal");

std::mutex g_registryMutex;
// One journal per database path and process, guarded by g_registryMutex. Entries are not erased,
// so pointers from of() stay usable until static destruction, except in a forked child.
std::map<QString, std::unique_ptr<ServiceLogJournal>>& registry() {
    static std::map<QString, std::unique_ptr<ServiceLogJournal>> r;
    return r;
}

// In-memory and temporary databases have no file name and give an empty string, which callers take
// as "no journal".
QString databaseFile(sqlite3* db) {
    if (!db)
        return {};
    const char* f = sqlite3_db_filename(db, "main");
    return f ? QString::fromUtf8(f) : QString();
}

// write() may take only part of the bytes or be interrupted by a signal, so this goes on from done
// until everything is out.
bool writeAll(int fd, const QByteArray& bytes) {
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.constData() + done, size_t(bytes.size() - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += n;
    }
    return true;
}

// The caller passes the time as "dd/mm/yyyy  hh:mm:ss"; the table keeps a date.
QString logTime(const QJsonValue& v) {
    if (v.isString()) {
        // simplified() reduces the caller's two spaces to one, which the first format needs. A
        // text with only a day gets the time 00:00:00, and one that fits no format falls through
        // to the current local time.
        const QString t = v.toString().simplified();
        for (const char* f : {"dd/MM/yyyy HH:mm:ss", "dd/MM/yyyy", "yyyy-MM-dd HH:mm:ss"}) {
            const QDateTime d = QDateTime::fromString(t, QString::fromLatin1(f));
            if (d.isValid())
                return d.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        }
    }
    return Clock::localNow().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

struct Statement {
    sqlite3* db;
    sqlite3_stmt* st = nullptr;
    Statement(sqlite3* h, const char* sql) : db(h) {
        // On failure the destructor does not run, but SQLite has left st null, so nothing is
        // leaked.
        if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK)
            throw std::runtime_error(sqlite3_errmsg(db));
    }
    ~Statement() { sqlite3_finalize(st); }
    void bind(int i, const QJsonValue& v) {
        if (v.isString()) {
            const QByteArray u = v.toString().toUtf8();
            if (u.isEmpty()) // Oracle: the empty text is null
                sqlite3_bind_null(st, i);
            else
                sqlite3_bind_text(st, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
        } else if (v.isDouble()) {
            const double d = v.toDouble();
            // Below 2^53 a whole double is exact, so 42.0 goes in as the integer 42 and 2.5 as a
            // real.
            if (std::fabs(d) < 9007199254740992.0 && d == std::trunc(d))
                sqlite3_bind_int64(st, i, sqlite3_int64(d));
            else
                sqlite3_bind_double(st, i, d);
        } else {
            sqlite3_bind_null(st, i);
        }
    }
    // Runs it; the first column of the first row, or 0.
    sqlite3_int64 run() {
        sqlite3_int64 first = 0;
        // Steps on to SQLITE_DONE even after the value is read, so the statement is complete
        // before a COMMIT follows.
        for (bool firstRow = true;; firstRow = false) {
            const int rc = sqlite3_step(st);
            if (rc == SQLITE_DONE)
                return first;
            if (rc != SQLITE_ROW)
                throw std::runtime_error(sqlite3_errmsg(db));
            if (firstRow && sqlite3_column_count(st) > 0)
                first = sqlite3_column_int64(st, 0);
        }
    }
};

void exec(sqlite3* db, const char* sql) {
    if (sqlite3_exec(db, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw std::runtime_error(sqlite3_errmsg(db));
}

void insertLine(sqlite3* db, const QJsonArray& values) {
    // The writer lock is held for the insert, so the highest id plus one is this row's alone.
    Statement ins(db,
                  "INSERT INTO \"VEXOR_MAT.INTEGRACAO_LOG\" (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, "
                  "DATA_HORA, IDENTIFICADOR, CHAVE, SITUACAO, JSON_ENVIO, JSON_RETORNO, MENSAGEM_RETORNO) "
                  "SELECT COALESCE(MAX(ID_INTEGRACAO_LOG), 0) + 1, ?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8 "
                  "FROM \"VEXOR_MAT.INTEGRACAO_LOG\"");
    // Parameter i + 1 takes entry i. The aggregate in the SELECT yields one row even for an empty
    // table, giving id 1; with a highest id of 41 the new one is 42. A missing entry is undefined
    // and is bound as null.
    for (int i = 0; i < 8; ++i)
        ins.bind(i + 1, i == 1 ? QJsonValue(logTime(values.at(1))) : values.at(i));
    ins.run();
}

} // namespace

ServiceLogJournal* ServiceLogJournal::of(db::Connection& connection) {
    // Any backend other than SQLite gives null, which means that there is no journal.
    auto* backend = dynamic_cast<db::SqliteBackend*>(connection.currentBackend());
    return backend ? of(backend->handle()) : nullptr;
}

ServiceLogJournal* ServiceLogJournal::of(sqlite3* db) {
    const QString database = databaseFile(db);
    if (database.isEmpty())
        return nullptr;
    std::lock_guard lock(g_registryMutex);
    auto& slot = registry()[database];
    // A forked child is a process of its own: the parent's journal and lock stay the parent's.
    if (slot && slot->m_pid != ::getpid()) {
        // This closes only the child's copy of the descriptor. The flock belongs to the open file
        // shared with the parent and holds until the parent closes its own.
        if (slot->m_fd >= 0)
            ::close(slot->m_fd);
        // release() gives the object up without destroying it, as its mutex may have been copied
        // while a thread of the parent held it. The empty slot then gets a journal with the
        // child's pid.
        slot->m_fd = -1;
        (void)slot.release();
    }
    if (!slot)
        slot.reset(new ServiceLogJournal(database));
    return slot.get();
}

// Opens no file; the first write() does, so a process that logs nothing leaves none.
ServiceLogJournal::ServiceLogJournal(const QString& database) : m_database(database), m_pid(::getpid()) {}

// With records still open the file stays, and closing the descriptor frees the lock, which lets a
// replay take it.
ServiceLogJournal::~ServiceLogJournal() {
    if (m_fd < 0)
        return;
    // Nothing left to replay: the journal goes with the process that wrote it.
    if (m_open.isEmpty() && m_pid == ::getpid())
        ::unlink(QFile::encodeName(m_path).constData());
    ::close(m_fd);
}

QString ServiceLogJournal::newRecord() {
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

bool ServiceLogJournal::openFile() {
    // The random part keeps a reused pid from meeting an older journal's name, and O_EXCL below
    // refuses an existing file.
    const QString name = m_database + kMiddle + QString::number(m_pid) + QLatin1Char('-') +
                         QString::number(QRandomGenerator::system()->generate(), 16) + kSuffix;
    // Locked under a name no replay looks at, then renamed: a replay never meets it unlocked.
    const QByteArray fresh = QFile::encodeName(name + QStringLiteral(".novo"));
    const int fd = ::open(fresh.constData(), O_WRONLY | O_CREAT | O_EXCL | O_APPEND | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 ||
        ::rename(fresh.constData(), QFile::encodeName(name).constData())) {
        ::unlink(fresh.constData());
        ::close(fd);
        return false;
    }
    // Syncing the directory makes the new name itself durable. It is done as far as possible: a
    // failure does not stop the journal.
    const int dir =
        ::open(QFile::encodeName(QFileInfo(name).absolutePath()).constData(), O_RDONLY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
    m_fd = fd;
    m_path = name;
    return true;
}

// True means that the line has reached the disk, or that a closing event found nothing to close.
// m_open changes only after the sync, so it does not run ahead of the file.
bool ServiceLogJournal::write(const QString& record, const char* event, const QJsonArray& values) {
    if (record.isEmpty())
        return false;
    std::lock_guard lock(m_mutex);
    if (m_fd < 0 && !openFile())
        return false;
    QJsonObject o{{QStringLiteral("r"), record}, {QStringLiteral("e"), QString::fromLatin1(event)}};
    if (!values.isEmpty())
        o.insert(QStringLiteral("v"), values);
    const bool closes = !qstrcmp(event, "gravado") || !qstrcmp(event, "sem-linha");
    if (closes && !m_open.contains(record))
        return true;
    if (!writeAll(m_fd, QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n') || ::fdatasync(m_fd) != 0)
        return false;
    if (!closes) {
        m_open.insert(record);
    } else {
        // O_APPEND makes the next write start at the file's new end, offset 0 after the
        // truncation, instead of leaving a gap.
        m_open.remove(record);
        // Every line is in the table: the journal starts again empty instead of growing all day.
        if (m_open.isEmpty())
            (void)::ftruncate(m_fd, 0);
    }
    return true;
}

void writeServiceLogLine(sqlite3* db, const QJsonArray& values, const QString& record) {
    if (record.isEmpty()) {
        insertLine(db, values);
        return;
    }
    // Takes the writer lock before the check, so no other connection can write the same record
    // between the SELECT and the INSERT. SQLite refuses a BEGIN inside a transaction, so db must
    // be in autocommit mode.
    exec(db, "BEGIN IMMEDIATE");
    try {
        exec(db, "CREATE TABLE IF NOT EXISTS PCR1_SERVICE_LOG_RECORD (ID VARCHAR2(40) PRIMARY KEY)");
        const QJsonValue id(record);
        Statement seen(db, "SELECT COUNT(*) FROM PCR1_SERVICE_LOG_RECORD WHERE ID = ?1");
        seen.bind(1, id);
        // Line and mark commit together. A record already marked adds nothing and still counts as
        // success.
        if (seen.run() == 0) {
            insertLine(db, values);
            Statement mark(db, "INSERT INTO PCR1_SERVICE_LOG_RECORD (ID) VALUES (?1)");
            mark.bind(1, id);
            mark.run();
        }
        exec(db, "COMMIT");
    } catch (...) {
        // Its result is ignored on purpose, so that the first error is the one rethrown.
        sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
        throw;
    }
}

int replayServiceLogJournals(sqlite3* db) {
    const QString database = databaseFile(db);
    // A replay needs a database file it can write and no open transaction, because each record
    // begins its own.
    if (database.isEmpty() || sqlite3_db_readonly(db, "main") == 1 || !sqlite3_get_autocommit(db))
        return 0;
    const QFileInfo base(database);
    const QString prefix = base.fileName() + kMiddle;
    const QStringList names = base.dir().entryList(QDir::Files | QDir::Hidden);
    int written = 0;
    for (const QString& name : names) {
        if (!name.startsWith(prefix) || !name.endsWith(kSuffix))
            continue;
        const QByteArray path = QFile::encodeName(base.dir().filePath(name));
        // A separate open has its own flock, so even this process's live journal shows as held and
        // is skipped.
        const int fd = ::open(path.constData(), O_RDWR | O_CLOEXEC);
        if (fd < 0)
            continue;
        // Held: its station is still working (or another connection is replaying it).
        if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            continue;
        }
        QByteArray text;
        char buf[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buf, sizeof buf);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            text.append(buf, n);
        }
        // The last values of each record, in the order the records began; closed ones drop out.
        std::vector<QString> order;
        QHash<QString, QJsonArray> values;
        QSet<QString> closed;
        for (const QByteArray& line : text.split('\n')) {
            const QJsonObject o = QJsonDocument::fromJson(line).object(); // a torn last line reads empty
            const QString r = o.value(QStringLiteral("r")).toString();
            const QString e = o.value(QStringLiteral("e")).toString();
            if (r.isEmpty())
                continue;
            if (e == QLatin1String("gravado") || e == QLatin1String("sem-linha")) {
                closed.insert(r);
            } else if (o.value(QStringLiteral("v")).isArray()) {
                // A repeated record keeps its first place and takes its last values: a1, b1, a2,
                // then b closed, leaves only a with a2.
                if (!values.contains(r))
                    order.push_back(r);
                values.insert(r, o.value(QStringLiteral("v")).toArray());
            }
        }
        // One failure keeps the whole file. Records already written are met again next time and
        // skipped by their id. Unlinking comes before the close, while the lock is still held.
        bool complete = true;
        for (const QString& r : order) {
            if (closed.contains(r))
                continue;
            try {
                writeServiceLogLine(db, values.value(r), r);
                ++written;
            } catch (const std::exception&) {
                complete = false; // kept for the next start
            }
        }
        if (complete)
            ::unlink(path.constData());
        ::close(fd);
    }
    return written;
}

} // namespace pcr1::hostdb
