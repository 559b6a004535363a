/*
 * Runs a throwaway PostgreSQL server for the tests, in a temporary folder that holds its data,
 * socket and log. start() finds the programs, creates the cluster, tries ports until the server
 * comes up, sets a guard process and creates the first database; stop() undoes this and may be
 * called at any time. The PostgreSQL programs are started through run(), which leaves the reason
 * for a failure in m_error, except for the stop command the guard issues itself. When the tests
 * run as root, the folder, the programs and the guard all belong to the system user postgres.
 */
#include "PgServer.h"

#include <QCollator>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRandomGenerator>
#include <QTcpServer>
#include <QUrl>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace pcr1::test {

namespace {

// For .../postgresql/16/bin this gives 16. A folder name that is not a whole number gives 0 and so
// loses to any that is.
int versionOf(const QString& dir) {
    return QFileInfo(dir).dir().dirName().toInt(); // .../postgresql/<version>/bin
}

// A port nobody listens on right now; the server may still lose a race for it, so start()
// tries again with another.
int freePort() {
    // Port 0 lets the system choose. The listener closes on return, which is what frees the port
    // for the server. Should listening fail, a random port from 20000 to 39999 is tried instead.
    QTcpServer s;
    if (s.listen(QHostAddress::LocalHost, 0))
        return s.serverPort();
    return 20000 + int(QRandomGenerator::global()->bounded(20000));
}

bool chownTree(const QString& path, uid_t uid, gid_t gid) {
    // Changes the owner of path itself and of nothing below it. That is enough for start(), which
    // calls it on a folder just made and still empty.
    return ::chown(QFile::encodeName(path).constData(), uid, gid) == 0;
}

} // namespace

PgServer::PgServer() = default;

PgServer::~PgServer() {
    stop();
}

QString PgServer::findBinDir() {
    const QString env = qEnvironmentVariable("PCR1_PG_BINDIR");
    // A folder named by the variable is final: if pg_ctl is not there the answer is empty, and the
    // installed versions are not searched.
    if (!env.isEmpty())
        return QFileInfo::exists(env + QStringLiteral("/pg_ctl")) ? env : QString();
    QString best;
    const QDir root(QStringLiteral("/usr/lib/postgresql"));
    for (const QString& v : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QString bin = root.filePath(v + QStringLiteral("/bin"));
        if (!QFileInfo::exists(bin + QStringLiteral("/initdb")) ||
            !QFileInfo::exists(bin + QStringLiteral("/pg_ctl")))
            continue;
        // Compared as numbers, because as text 9 would come after 16.
        if (best.isEmpty() || versionOf(bin) > versionOf(best))
            best = bin;
    }
    return best;
}

bool PgServer::requiredByEnvironment() {
    // Only "true", in any case, and "1" count; another value, or none, lets callers skip when
    // PostgreSQL is missing.
    const QString ci = qEnvironmentVariable("CI").toLower();
    return ci == QLatin1String("true") || ci == QLatin1String("1");
}

bool PgServer::run(const QString& program, const QStringList& args, int timeoutMs, QString* output) {
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // A fixed locale keeps the programs from following the machine's language, and removing the PG
    // variables keeps a developer's own settings from pointing them at another server or data
    // folder.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("C"));
    env.remove(QStringLiteral("PGDATA"));
    env.remove(QStringLiteral("PGHOST"));
    env.remove(QStringLiteral("PGPORT"));
    env.remove(QStringLiteral("PGUSER"));
    env.remove(QStringLiteral("PGDATABASE"));
    env.remove(QStringLiteral("PGOPTIONS"));
    if (m_switchUser)
        env.insert(QStringLiteral("HOME"), m_dir);
    p.setProcessEnvironment(env);
    // After the change of user the current folder might not be readable; this one belongs to the
    // server's user.
    p.setWorkingDirectory(m_dir);
    p.setProcessChannelMode(QProcess::MergedChannels);
    if (m_switchUser) {
        const gid_t gid = m_gid;
        const uid_t uid = m_uid;
        // The server refuses to run as root; the child drops to the server's user.
        p.setChildProcessModifier([gid, uid] {
            // The order matters: once setuid() has given up root, the groups could no longer be
            // changed. If a step fails the program is not run at all, and the code 126 is reported
            // like any other failure.
            if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0)
                ::_exit(126);
        });
    }
    p.start(m_bin + QLatin1Char('/') + program, args);
    if (!p.waitForStarted(10000)) {
        m_error = QStringLiteral("%1 não iniciou: %2").arg(program, p.errorString());
        return false;
    }
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        m_error = QStringLiteral("%1 não terminou em %2 ms").arg(program).arg(timeoutMs);
        return false;
    }
    const QString out = QString::fromLocal8Bit(p.readAll());
    if (output)
        *output = out;
    if (p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        m_error = QStringLiteral("%1 falhou (%2): %3").arg(program).arg(p.exitCode()).arg(out.trimmed());
        return false;
    }
    return true;
}

bool PgServer::start(const QString& database) {
    // Makes a second start() on the same object valid: the former server and its folder go first.
    stop();
    m_error.clear();
    m_bin = findBinDir();
    if (m_bin.isEmpty()) {
        m_error = QStringLiteral("PostgreSQL não encontrado (initdb e pg_ctl em /usr/lib/postgresql/*/bin)");
        return false;
    }
    // PostgreSQL refuses to run as root, so everything is then done as the postgres user looked up
    // here.
    m_switchUser = ::geteuid() == 0;
    if (m_switchUser) {
        const passwd* pw = ::getpwnam("postgres");
        if (!pw) {
            m_error = QStringLiteral("Executando como root e o usuário de sistema postgres não existe");
            return false;
        }
        m_uid = pw->pw_uid;
        m_gid = pw->pw_gid;
    }
    // Under /tmp: a short socket path, and a parent the server's user can traverse.
    QByteArray tmpl = QFile::encodeName(QStringLiteral("/tmp/pcr1-pg-XXXXXX"));
    // mkdtemp() writes the final name into tmpl, which is why the buffer is read back below.
    if (!::mkdtemp(tmpl.data())) {
        m_error = QStringLiteral("Não foi possível criar a pasta temporária");
        return false;
    }
    m_dir = QFile::decodeName(tmpl);
    if (m_switchUser && !chownTree(m_dir, m_uid, m_gid)) {
        m_error = QStringLiteral("Não foi possível entregar a pasta %1 ao usuário postgres").arg(m_dir);
        removeDir();
        return false;
    }
    const QString data = m_dir + QStringLiteral("/data");
    // Character classes of UTF-8 (UPPER folds accented letters, as on Oracle); C elsewhere so
    // nothing depends on the machine's language.
    const QStringList initdb{QStringLiteral("-D"),         data,
                             QStringLiteral("-U"),         m_user,
                             QStringLiteral("-A"),         QStringLiteral("trust"),
                             QStringLiteral("-E"),         QStringLiteral("UTF8"),
                             QStringLiteral("--locale=C"), QStringLiteral("--no-sync")};
    // C.UTF-8 is not known on every system. If initdb fails, what it left in the data folder is
    // removed, since it refuses a folder that is not empty, and it runs again with C for the
    // character classes too.
    if (!run(QStringLiteral("initdb"), initdb + QStringList{QStringLiteral("--lc-ctype=C.UTF-8")}, 180000)) {
        QDir(data).removeRecursively();
        if (!run(QStringLiteral("initdb"), initdb, 180000)) {
            removeDir();
            return false;
        }
    }
    const QString logFile = m_dir + QStringLiteral("/server.log");
    // Each attempt takes another port, as a port can be lost between freePort() and the server's
    // start. The loop ends with the first server that answers, or after five tries.
    for (int attempt = 0; attempt < 5 && !m_running; ++attempt) {
        m_port = freePort();
        // The listener is bound to loopback, and the socket goes into the temporary folder.
        // Flushing to disk is turned off for speed, which is acceptable because the data never
        // outlives the run.
        const QString options = QStringLiteral("-p %1 -k %2 -c listen_addresses=127.0.0.1 -c fsync=off "
                                               "-c synchronous_commit=off -c full_page_writes=off "
                                               "-c max_connections=40 -c shared_buffers=16MB "
                                               "-c timezone=UTC -c max_prepared_transactions=0")
                                    .arg(m_port)
                                    .arg(m_dir);
        // pg_ctl waits up to 120 seconds by itself; the 150 allowed here are more, so that it can
        // give its own reason before being killed.
        if (run(QStringLiteral("pg_ctl"),
                {QStringLiteral("start"), QStringLiteral("-D"), data, QStringLiteral("-w"),
                 QStringLiteral("-t"), QStringLiteral("120"), QStringLiteral("-l"), logFile,
                 QStringLiteral("-o"), options},
                150000))
            m_running = true;
    }
    if (!m_running) {
        // The log lies in the folder about to be removed, so it has to be read first.
        m_error += QStringLiteral("\n") + log();
        removeDir();
        return false;
    }
    // Set up as soon as the server runs, so that it is covered while the first database is
    // created.
    startGuard();
    if (!createDatabase(database)) {
        // Keeps the reason createdb gave for the caller, whatever the cleanup does.
        const QString e = m_error;
        stop();
        m_error = e;
        return false;
    }
    m_database = database;
    return true;
}

bool PgServer::createDatabase(const QString& name) {
    // Connects through the socket folder, and can be called again for further databases as long as
    // the server runs. A name already in use makes createdb fail.
    return run(QStringLiteral("createdb"),
               {QStringLiteral("-h"), m_dir, QStringLiteral("-p"), QString::number(m_port),
                QStringLiteral("-U"), m_user, name},
               60000);
}

void PgServer::stop() {
    if (m_running) {
        // run() overwrites m_error if pg_ctl fails; the earlier message is put back, as callers
        // read it after a failed start.
        const QString keep = m_error;
        run(QStringLiteral("pg_ctl"),
            {QStringLiteral("stop"), QStringLiteral("-D"), m_dir + QStringLiteral("/data"),
             QStringLiteral("-m"), QStringLiteral("immediate"), QStringLiteral("-w"), QStringLiteral("-t"),
             QStringLiteral("60")},
            90000);
        m_error = keep;
        m_running = false;
    }
    // Comes before the guard is let go. The guard then wakes to a folder already gone: its pg_ctl
    // fails unheard and its rm finds nothing.
    removeDir();
    if (m_guard >= 0) {
        ::close(m_guard);
        m_guard = -1;
    }
}

// The server outlives any process (pg_ctl detaches it), so a test process killed by its time
// limit would leave it running for hours. A guard, detached too, holds the reading end of a
// pipe whose writing end only this process has: when the process ends, however it ends, the
// guard reads the end of the pipe, stops the server and removes its folder. stop() does the same
// itself and then lets the guard go.
void PgServer::startGuard() {
    int fds[2];
    // Both ends close on exec, so programs started later do not inherit the writing end and keep
    // the guard waiting. If there is no pipe the server runs without a guard, and only stop() ends
    // it.
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return;
    // Prepared before fork: the child runs only async-signal-safe calls until exec.
    const QByteArray script = "read _ignored; \"$1/pg_ctl\" stop -D \"$2/data\" -m immediate -w -t 60 "
                              ">/dev/null 2>&1; rm -rf \"$2\"";
    // These two become $1 and $2 of the script, passed as arguments so that the shell does not
    // parse the paths as code.
    const QByteArray bin = QFile::encodeName(m_bin);
    const QByteArray dir = QFile::encodeName(m_dir);
    const bool switchUser = m_switchUser;
    const uid_t uid = m_uid;
    const gid_t gid = m_gid;
    const pid_t child = ::fork();
    if (child == 0) {
        // The first child leaves at once, so the guard is adopted by another process and never
        // becomes a zombie of ours.
        if (::fork() != 0)
            ::_exit(0); // the guard is the grandchild: no parent of ours waits for it
        ::setsid();
        ::dup2(fds[0], 0);
        // The guard must not hold on to the test's output: whoever reads that to its end would
        // wait for the guard as well.
        const int devnull = ::open("/dev/null", O_RDWR);
        if (devnull >= 0) {
            ::dup2(devnull, 1);
            ::dup2(devnull, 2);
        }
        // pg_ctl refuses to run as root too, and the folder belongs to this user.
        if (switchUser && (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0))
            ::_exit(126);
        ::execl("/bin/sh", "sh", "-c", script.constData(), "pcr1-pg-guard", bin.constData(), dir.constData(),
                static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(fds[0]);
    if (child < 0) {
        ::close(fds[1]);
        return;
    }
    // Collects the short-lived first child; a signal may interrupt the wait, which is then taken
    // up again.
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    // Holding this end open is the sign of life: closing it, in stop() or by the process ending,
    // wakes the guard.
    m_guard = fds[1];
}

void PgServer::removeDir() {
    // An empty path would stand for the current folder, so nothing is removed then. Clearing the
    // name afterwards makes a second call harmless.
    if (m_dir.isEmpty())
        return;
    QDir(m_dir).removeRecursively();
    m_dir.clear();
}

QString PgServer::url() const {
    return url(m_database);
}

QString PgServer::url(const QString& database) const {
    // No password is given, because initdb set the cluster to trust its local connections.
    return QStringLiteral("postgresql://%1@127.0.0.1:%2/%3").arg(m_user).arg(m_port).arg(database);
}

QMap<QString, QString> PgServer::socketParams() const {
    return {{QStringLiteral("DATABASE"), m_database},
            {QStringLiteral("HOSTNAME"), m_dir},
            {QStringLiteral("PORT"), QString::number(m_port)},
            {QStringLiteral("USER_NAME"), m_user}};
}

QString PgServer::log() const {
    QFile f(m_dir + QStringLiteral("/server.log"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    // Only the last 4000 bytes, where the reason for a failed start is to be found, so that a
    // message stays readable.
    return QString::fromLocal8Bit(f.readAll().right(4000));
}

} // namespace pcr1::test
