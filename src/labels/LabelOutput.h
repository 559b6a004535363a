#pragma once

#include "platform/print/PrinterOutput.h"

#include <QString>
#include <memory>

namespace pcr1::labels {

// The [Ports] mapping of the library settings for one port name.
print::PortMap portMapFor(const QString& port);

// Time limits of network and device ports; tests shorten them.
print::Timeouts& printTimeouts();

// Before a slaughter label on the printer: a network printer or CUPS queue that reports a condition that
// stops printing (no labels, no ribbon, head open, paused, buffer full, queue stopped or offline) raises an
// error with the operator's text of each condition. A printer that cannot be asked or does not answer in time
// is not known to fail: nothing is raised and the label goes out.
void checkPrinterReady(const QString& port);

// How a label's text becomes bytes: the ZPL labels in UTF-8, record lines and graphic files in
// the workstation's 8-bit code page. Every line ends in CR LF.
enum class LabelEncoding { Utf8, CodePage };
QByteArray encodeLabelLine(const QString& text, LabelEncoding encoding);

// One output of label lines on a port.
class LabelLines {
public:
    virtual ~LabelLines() = default;
    virtual void writeLine(const QString& text) = 0;
    virtual void close() = 0;
};

// The one writer of the printer: the port's output (device, file, network printer or spool, as
// the port rule says), lines encoded as asked. Failures raise print::PrintError of their stage,
// with the output's own text.
class PrinterWriter : public LabelLines {
public:
    // Prepares the port's output (raises PrintError(Prepare)); open() opens it.
    PrinterWriter(const QString& port, LabelEncoding encoding);
    ~PrinterWriter() override;
    void open();
    // Written only when the output started: a spool that took the request but began no job
    // gets nothing.
    void writeLine(const QString& text) override;
    void close() override;

private:
    std::unique_ptr<print::PrinterOutput> m_out;
    LabelEncoding m_encoding;
};

// Where the label routines send labels, passed in by whoever asks for the label: the screen
// passes the printer, a preview or a test passes a capture.
class LabelSink {
public:
    virtual ~LabelSink() = default;
    // Before a slaughter label: raises when the printer says it cannot print (checkPrinterReady).
    virtual void checkReady(const QString& port) = 0;
    // An opened output on the port.
    virtual std::unique_ptr<LabelLines> open(const QString& port, LabelEncoding encoding) = 0;
    // Whether a label sent here counts as a use of its layout.
    virtual bool usesLayouts() const = 0;
    // The resolution ("1", "2", "3") the template is chosen for, given the workstation's.
    virtual QString resolutionFor(const QString& workstation) = 0;
    // Called with the cause of a printer failure the operator sees only as a fixed text.
    virtual void logFailure(const QString& text) = 0;
};

// The configured printer of the port. Failures the operator sees as fixed texts are logged
// (prefix "Impressao_") in the station's log folder.
class PrinterSink : public LabelSink {
public:
    void checkReady(const QString& port) override;
    std::unique_ptr<LabelLines> open(const QString& port, LabelEncoding encoding) override;
    bool usesLayouts() const override { return true; }
    QString resolutionFor(const QString& workstation) override { return workstation; }
    void logFailure(const QString& text) override;
};

// Collects the labels instead of printing them: the printer is not asked its state and the layout
// is not marked used, so a preview shows exactly what would print. `resolution` ("1", "2", "3")
// stands for the workstation's printer resolution when not empty.
class LabelCapture : public LabelSink {
public:
    explicit LabelCapture(QString resolution = {});
    LabelCapture(const LabelCapture&) = delete;
    LabelCapture& operator=(const LabelCapture&) = delete;

    void checkReady(const QString&) override {}
    std::unique_ptr<LabelLines> open(const QString& port, LabelEncoding encoding) override;
    bool usesLayouts() const override { return false; }
    QString resolutionFor(const QString& workstation) override;
    void logFailure(const QString&) override {}

    const QByteArray& bytes() const { return m_bytes; }
    // The resolution the template was chosen for ("1" when no template form label was made).
    const QString& resolutionUsed() const { return m_used; }

private:
    QByteArray m_bytes;
    QString m_resolution;
    QString m_used = QStringLiteral("1");
};

// One label text to the sink's port as one output; blank text sends nothing. A printer failure
// reaches the operator as one of the four port messages, its cause going to the sink's log.
void SendToPrinter(LabelSink& sink, const QString& text, const QString& port);

} // namespace pcr1::labels
