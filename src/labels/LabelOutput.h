#pragma once

#include "platform/print/PrinterOutput.h"

#include <QString>
#include <memory>

namespace pcr1::labels {

// The [Ports] mapping of the library settings for one port name.
print::PortMap portMapFor(const QString& port);

// Time limits of network and device ports; tests shorten them.
print::Timeouts& printTimeouts();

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
};

} // namespace pcr1::labels
