#include "labels/LabelOutput.h"

#include "library/LibrarySettings.h"
#include "library/U_Global_Library.h"
#include "platform/Error.h"
#include "platform/os/CodePage.h"
#include "platform/print/PrinterStatus.h"

namespace pcr1::labels {

print::PortMap portMapFor(const QString& port) {
    print::PortMap map;
    const QString target = LibrarySettings::portMapping(port);
    if (!target.isEmpty())
        map.insert(port, target);
    return map;
}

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
    if (target.kind != print::PortTarget::Kind::Tcp && target.kind != print::PortTarget::Kind::Spool)
        return;
    const print::PrinterStatus status = print::queryStatus(target, printTimeouts());
    if (status.state == print::PrinterStatus::State::Ready)
        return;
    try {
        if (Global_Library)
            Global_Library->SaveLog(
                QStringLiteral("Estado da impressora na porta ") + port + QStringLiteral(": ") +
                    (status.problems.isEmpty() ? QStringLiteral("desconhecido")
                                               : status.problems.join(QStringLiteral("; "))) +
                    QStringLiteral(" (") + status.detail + QLatin1Char(')'),
                QStringLiteral("Impressao_"));
    } catch (...) {
        // The log is for whoever fixes the printer; the label must not wait on it.
    }
    if (status.state == print::PrinterStatus::State::Problem)
        throw Error(status.problems.join(QStringLiteral("; ")));
}

CodePageOutput::CodePageOutput(const QString& port)
    : m_out(print::prepareOutput(port, portMapFor(port), printTimeouts())) {
    m_out->open();
}

CodePageOutput::~CodePageOutput() = default;

void CodePageOutput::writeLine(const QString& text) {
    if (m_out->started())
        m_out->write(os::toCp1252(text) + QByteArrayLiteral("\r\n"));
}

void CodePageOutput::close() {
    m_out->close();
}

} // namespace pcr1::labels
