#include "labels/LabelOutput.h"

#include "library/LibrarySettings.h"
#include "library/U_Global_Library.h"
#include "platform/Error.h"
#include "platform/os/CodePage.h"
#include "platform/print/PrinterStatus.h"

namespace pcr1::labels {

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

print::Timeouts& printTimeouts() {
    static print::Timeouts t;
    return t;
}

namespace {
LabelCapture* g_capture = nullptr;
}

LabelCapture::LabelCapture(QString resolution) : m_resolution(std::move(resolution)), m_outer(g_capture) {
    g_capture = this;
}

LabelCapture::~LabelCapture() {
    g_capture = m_outer;
}

LabelCapture* LabelCapture::active() {
    return g_capture;
}

void checkPrinterReady(const QString& port) {
    if (LabelCapture::active())
        return;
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

CodePageOutput::CodePageOutput(const QString& port) : m_capture(LabelCapture::active()) {
    if (m_capture)
        return;
    m_out = print::prepareOutput(port, portMapFor(port), printTimeouts());
    m_out->open();
}

CodePageOutput::~CodePageOutput() = default;

void CodePageOutput::writeLine(const QString& text) {
    if (m_capture)
        m_capture->append(os::toCp1252(text) + QByteArrayLiteral("\r\n"));
    else if (m_out->started())
        m_out->write(os::toCp1252(text) + QByteArrayLiteral("\r\n"));
}

void CodePageOutput::close() {
    if (m_out)
        m_out->close();
}

} // namespace pcr1::labels
