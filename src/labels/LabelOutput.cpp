/*
 * Carries label text to a printer port or into a memory buffer, behind one sink interface.
 * SendToPrinter opens an output on the sink, writes the text and closes it, turning errors from
 * each step into a fixed operator message. PrinterSink hands out PrinterWriter objects, which
 * resolve the port and encode the lines; LabelCapture collects the same encoded bytes. The
 * optional state check uses the same port mapping and time limits as the output.
 */
#include "labels/LabelOutput.h"

#include "library/LibrarySettings.h"
#include "library/StationFolders.h"
#include "library/U_Global_Library.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/os/CodePage.h"
#include "platform/print/PrinterStatus.h"

namespace pcr1::labels {

// Follows the chain until a name has no mapping. The contains() test ends a loop: with A=B and B=A
// both are stored once, then A is met again and the walk stops. An unmapped port gives an empty
// map.
print::PortMap portMapFor(const QString& port) {
    print::PortMap map;
    // A port mapped to another name (TSPRN=LPT1) takes that name's mapping along.
    for (QString name = port; !name.isEmpty() && !map.contains(name);) {
        const QString target = LibrarySettings::portMapping(name);
        if (target.isEmpty())
            break;
        map.insert(name, target);
        name = target.trimmed();
    }
    return map;
}

namespace {
// The log is for whoever fixes the printer; a label must not wait on it nor fail for it.
void logPrinterFault(const QString& text) {
    try {
        appendLogEntry(StationFolders::log(), text, QStringLiteral("Impressao_"));
    } catch (...) {
    }
}
} // namespace

// One shared object for the whole program, returned by reference, so a change applies to later
// state checks and outputs alike.
print::Timeouts& printTimeouts() {
    static print::Timeouts t;
    return t;
}

void checkPrinterReady(const QString& port) {
    print::PortTarget target;
    try {
        target = print::resolvePort(port, portMapFor(port));
    } catch (const Error&) {
        return; // the output itself reports a port it cannot use
    }
    // Only network and spool targets are asked for their state; other kinds pass without a check.
    if (target.kind != print::PortTarget::Kind::Tcp && target.kind != print::PortTarget::Kind::Spool)
        return;
    const print::PrinterStatus status = print::queryStatus(target, printTimeouts());
    if (status.state == print::PrinterStatus::State::Ready)
        return;
    // Each state other than Ready is logged, but only Problem stops the label. An unknown state
    // leaves just the log entry.
    logPrinterFault(QStringLiteral("Estado da impressora na porta ") + port + QStringLiteral(": ") +
                    (status.problems.isEmpty() ? QStringLiteral("desconhecido")
                                               : status.problems.join(QStringLiteral("; "))) +
                    QStringLiteral(" (") + status.detail + QLatin1Char(')'));
    if (status.state == print::PrinterStatus::State::Problem)
        throw Error(status.problems.join(QStringLiteral("; ")));
}

QByteArray encodeLabelLine(const QString& text, LabelEncoding encoding) {
    return (encoding == LabelEncoding::Utf8 ? text.toUtf8() : os::toCp1252(text)) + QByteArrayLiteral("\r\n");
}

// The output is prepared here, so an unusable port can raise an error before open() is called.
PrinterWriter::PrinterWriter(const QString& port, LabelEncoding encoding)
    : m_out(print::prepareOutput(port, portMapFor(port), printTimeouts())), m_encoding(encoding) {}

PrinterWriter::~PrinterWriter() = default;

void PrinterWriter::open() {
    m_out->open();
}

void PrinterWriter::writeLine(const QString& text) {
    if (m_out->started())
        m_out->write(encodeLabelLine(text, m_encoding));
}

void PrinterWriter::close() {
    m_out->close();
}

void PrinterSink::checkReady(const QString& port) {
    checkPrinterReady(port);
}

// Both preparing and opening happen in this call, so the error's stage is what tells them apart
// for SendToPrinter.
std::unique_ptr<LabelLines> PrinterSink::open(const QString& port, LabelEncoding encoding) {
    auto out = std::make_unique<PrinterWriter>(port, encoding);
    out->open();
    return out;
}

void PrinterSink::logFailure(const QString& text) {
    logPrinterFault(text);
}

namespace {
class CapturedLines : public LabelLines {
public:
    // Holds a reference to the capture's buffer, so the LabelCapture must outlive the lines it
    // hands out. Successive labels are appended to the same bytes in order.
    CapturedLines(QByteArray& into, LabelEncoding encoding) : m_into(into), m_encoding(encoding) {}
    void writeLine(const QString& text) override { m_into += encodeLabelLine(text, m_encoding); }
    void close() override {}

private:
    QByteArray& m_into;
    LabelEncoding m_encoding;
};
} // namespace

LabelCapture::LabelCapture(QString resolution) : m_resolution(std::move(resolution)) {}

std::unique_ptr<LabelLines> LabelCapture::open(const QString&, LabelEncoding encoding) {
    return std::make_unique<CapturedLines>(m_bytes, encoding);
}

QString LabelCapture::resolutionFor(const QString& workstation) {
    // The choice is remembered as well as returned, so resolutionUsed() can report it later.
    m_used = m_resolution.isEmpty() ? workstation : m_resolution;
    return m_used;
}

void SendToPrinter(LabelSink& sink, const QString& text, const QString& port) {
    if (trimControls(text).isEmpty())
        return;
    // The operator sees the fixed texts; the cause goes to the log for whoever fixes the printer.
    auto fail = [&](const QString& message, const Error& cause) -> Error {
        sink.logFailure(message + QLatin1Char(' ') + cause.message());
        return Error(message);
    };
    std::unique_ptr<LabelLines> out;
    try {
        out = sink.open(port, LabelEncoding::Utf8);
    } catch (const Error& e) {
        // An error that carries no stage is treated as a failed preparation; a later stage gives
        // the message about opening the port.
        const auto* stage = dynamic_cast<const print::PrintError*>(&e);
        if (!stage || stage->stage() == print::PrintError::Stage::Prepare)
            throw fail(QStringLiteral("Problemas ao abrir conexão com a porta ") + port +
                           QStringLiteral(" da impressora !"),
                       e);
        throw fail(QStringLiteral("Problemas ao abrir a porta ") + port + QStringLiteral(" da impressora !"),
                   e);
    }
    try {
        out->writeLine(text);
    } catch (const Error& e) {
        throw fail(QStringLiteral("Problemas ao enviar dados para a impressora !"), e);
    }
    // Closing has its own handler because an output may fail only when it is finished, after the
    // write succeeded.
    try {
        out->close();
    } catch (const Error& e) {
        throw fail(QStringLiteral("Problemas ao fechar a conexão com a impressora !"), e);
    }
}

} // namespace pcr1::labels
