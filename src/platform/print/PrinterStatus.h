#pragma once

#include "platform/print/PrinterOutput.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

namespace pcr1::print {

// What a printer says of itself before a label. Unknown when it cannot be asked (a device or
// file) or does not answer in time: that is not a failure, the label is sent anyway.
struct PrinterStatus {
    enum class State { Ready, Unknown, Problem };
    State state = State::Unknown;
    QStringList problems; // operator texts, one per condition ("Impressora sem etiquetas", ...)
    QString detail;       // for the log: why unknown, or the printer's raw answer
};

// Asks a network printer for its host status (~HS) or a CUPS queue for its state and reasons.
// Never waits longer than timeouts.statusMs for a network printer.
PrinterStatus queryStatus(const PortTarget& target, const Timeouts& timeouts = {});

// Reads a ZPL host status answer (three STX...ETX strings). Unknown when it is not one.
PrinterStatus parseHostStatus(const QByteArray& answer);
// Reads a CUPS printer-state (3 idle, 4 processing, 5 stopped) and its state reasons.
PrinterStatus cupsQueueStatus(const QString& queue, int printerState, const QStringList& reasons,
                              bool accepting);

} // namespace pcr1::print
