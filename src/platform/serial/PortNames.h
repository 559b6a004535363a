#pragma once

#include <QString>
#include <functional>

namespace pcr1::serial {

// How a configured port name becomes a device the system can open:
//
//   1. an absolute path ("/dev/ttyUSB0", "/dev/pts/3") is used as it is; when it does not exist
//      as written, each part is matched without regard to case ("/DEV/TTYUSB0" finds
//      /dev/ttyUSB0), since port names are kept upper-cased in the workstation settings;
//   2. any other name is looked up in the workstation's port mapping (the [Ports] section of
//      the library settings, e.g. COM3=/dev/ttyUSB0); the lookup ignores case;
//   3. a name "COMn" (n >= 1) without a mapping is the n-th on-board port, /dev/ttyS(n-1);
//   4. anything else is taken as a device under /dev ("TTYACM0" -> /dev/ttyACM0), never above it.
//
// The mapping lives above this layer: library code installs it with setPortMapping. A mapping
// answers an empty text for names it does not know.
using PortMapping = std::function<QString(const QString& name)>;

void setPortMapping(PortMapping mapping);
QString resolvePortName(const QString& name);

} // namespace pcr1::serial
