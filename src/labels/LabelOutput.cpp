#include "labels/LabelOutput.h"

#include "library/LibrarySettings.h"
#include "platform/os/CodePage.h"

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
