#pragma once

#include "platform/print/PrinterOutput.h"

#include <QString>
#include <memory>

namespace pcr1::labels {

// The [Ports] mapping of the library settings for one port name.
print::PortMap portMapFor(const QString& port);

// Time limits of network and device ports; tests shorten them.
print::Timeouts& printTimeouts();

// Before a slaughter label: a network printer or CUPS queue that reports a condition that stops
// printing (no labels, no ribbon, head open, paused, buffer full, queue stopped or offline)
// raises an error with the operator's text of each condition. A printer that cannot be asked or
// does not answer in time is not known to fail: nothing is raised and the label goes out.
void checkPrinterReady(const QString& port);

// While one lives, the labels are collected here instead of reaching any port, the printer is not
// asked its state and the layout is not marked used: a preview shows exactly what would print.
// `resolution` ("1", "2", "3") stands for the workstation's printer resolution when not empty.
class LabelCapture {
public:
    explicit LabelCapture(QString resolution = {});
    ~LabelCapture();
    LabelCapture(const LabelCapture&) = delete;
    LabelCapture& operator=(const LabelCapture&) = delete;
    static LabelCapture* active();

    void append(const QByteArray& bytes) { m_bytes += bytes; }
    const QByteArray& bytes() const { return m_bytes; }
    const QString& resolution() const { return m_resolution; }
    // The resolution the template was chosen for ("1" when no template form label was made).
    const QString& resolutionUsed() const { return m_used; }
    void setResolutionUsed(const QString& r) { m_used = r; }

private:
    QByteArray m_bytes;
    QString m_resolution;
    QString m_used = QStringLiteral("1");
    LabelCapture* m_outer;
};

// An open output in the workstation's 8-bit code page, for record lines and graphic files.
// Failures raise the output's own error text.
class CodePageOutput {
public:
    explicit CodePageOutput(const QString& port);
    ~CodePageOutput();
    // Writes the text and a line end (CR LF).
    void writeLine(const QString& text);
    void close();

private:
    std::unique_ptr<print::PrinterOutput> m_out;
    LabelCapture* m_capture = nullptr;
};

} // namespace pcr1::labels
