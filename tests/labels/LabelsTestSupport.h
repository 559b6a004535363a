#pragma once

#include "labels/LabelOutput.h"
#include "library/ScriptedDoor.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace pcr1 {
class TGlobal_Library;
}

namespace pcr1::labels::test {

// A session object of its own on a fresh embedded host database (company 1), as the library has
// it after the host's login.
class LabelsDb {
public:
    LabelsDb();
    ~LabelsDb();
    db::Connection& conn();
    void exec(const QString& sql, const std::vector<db::Bind>& binds = {});
    Value value(const QString& sql, const std::vector<db::Bind>& binds = {});
    // A registration of the given day (a lot and purchase order are made once).
    void registration(double id, const QDate& day, int sequence, const QString& cracha);

private:
    std::unique_ptr<TGlobal_Library> m_session;
    bool m_lot = false;
};

// The configured printer, as the screen passes it to the label routines.
PrinterSink& stationPrinter();

// A temporary current folder (PORT.INI) and a pcr1.ini of its own with the given [Ports] lines;
// both restored afterwards. Unless told otherwise, the usual device names (PRN, LPT1-3, COM1-3,
// ETIQUETA) not named in the lines are mapped to files of that name in the folder.
class Workstation {
public:
    explicit Workstation(const QStringList& portLines = {}, bool mapDevicesToFiles = true);
    ~Workstation();
    QString path(const QString& name) const { return m_dir.filePath(name); }
    QByteArray read(const QString& name) const;
    bool exists(const QString& name) const;

private:
    QTemporaryDir m_dir;
    QString m_oldCwd;
};

// A raw network printer on 127.0.0.1 that records what each connection sent.
class TcpSink {
public:
    explicit TcpSink(bool reads = true);
    ~TcpSink();
    quint16 port() const { return m_port; }
    QString url() const { return QStringLiteral("tcp://127.0.0.1:%1").arg(m_port); }
    // Waits until `count` connections have ended; returns what each sent.
    std::vector<QByteArray> waitFor(size_t count, int ms = 5000);

private:
    void run();
    int m_listen = -1;
    quint16 m_port = 0;
    bool m_reads;
    std::atomic<bool> m_stop{false};
    std::mutex m_mutex;
    std::vector<QByteArray> m_received;
    std::vector<int> m_open;
    std::thread m_thread;
};


} // namespace pcr1::labels::test
