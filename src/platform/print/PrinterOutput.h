#pragma once

#include "platform/Error.h"

#include <QByteArray>
#include <QMap>
#include <QString>
#include <QStringList>
#include <memory>

namespace pcr1::print {

// Port name -> target, from the library settings: a device or file path, or tcp://HOST:PORT.
// Names are matched without regard to case.
using PortMap = QMap<QString, QString>;

// The port name that stands for a raw job on the default CUPS destination.
inline constexpr const char* kSpoolPort = "TSPRN";

struct Timeouts {
    int connectMs = 5000; // network printers: time to accept the connection
    int writeMs = 10000;  // devices and network printers: time to take the data
    int statusMs = 1500;  // network printers: whole status question, connection included
};

// A failure of one stage of an output, with a clear operator-facing text of what went wrong.
class PrintError : public Error {
public:
    enum class Stage { Prepare, Open, Write, Close };
    PrintError(Stage stage, const QString& message) : Error(message), m_stage(stage) {}
    Stage stage() const { return m_stage; }

private:
    Stage m_stage;
};

// Where a port name leads.
struct PortTarget {
    enum class Kind { Spool, Path, Tcp, Unmapped };
    Kind kind = Kind::Path;
    QString path; // Path: device or file
    QString host; // Tcp
    quint16 tcpPort = 0;
    QString queue; // Spool: a named CUPS queue; empty for the default destination
};

// Resolves a port name: a mapped name goes to its target (a device or file path, "cups:QUEUE",
// or "tcp://HOST:PORT"); "TSPRN" (exact case) unmapped is the default CUPS destination; a name
// holding "/" is that file; any other name (an unmapped "LPT4", "COM1", "PRN") is Unmapped, whose
// output fails to open: a device name never becomes a stray file in the current folder. A name
// mapped to such a device name ("TSPRN=LPT4") leads where that name leads, Unmapped (with `path`
// the device name) when it leads nowhere. Raises
// PrintError(Prepare) for an empty name and for a mapped target that does not parse.
PortTarget resolvePort(const QString& port, const PortMap& map);

// One output session on a printer port: open, write bytes, close. Destroying an open output
// closes it (a spool job not finished is cancelled), swallowing errors.
class PrinterOutput {
public:
    virtual ~PrinterOutput() = default;
    virtual void open() = 0;
    // False when the spool took the request but started no job; nothing must be written then.
    virtual bool started() const { return true; }
    virtual void write(const QByteArray& bytes) = 0;
    virtual void close() = 0;
    const QString& port() const { return m_port; }

protected:
    explicit PrinterOutput(QString port) : m_port(std::move(port)) {}

private:
    QString m_port;
};

// Prepares (does not open) the output for a port. Raises PrintError(Prepare).
std::unique_ptr<PrinterOutput> prepareOutput(const QString& port, const PortMap& map = {},
                                             const Timeouts& timeouts = {});

} // namespace pcr1::print
