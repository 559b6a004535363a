#pragma once

// How GoogleTest shows Qt values and the layer's Value in failure messages: as text, not as raw object bytes.
// tests/CMakeLists.txt force-includes this header into every source that links the support
// library, so each translation unit instantiates gtest's printers for these types the same way.

#include "platform/db/Value.h"

#include <QByteArray>
#include <QString>
#include <ostream>

QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& s, std::ostream* os) {
    *os << '"' << s.toStdString() << '"';
}
inline void PrintTo(const QByteArray& b, std::ostream* os) {
    *os << '"' << b.toStdString() << "\" (" << b.toHex(' ').toStdString() << ')';
}
// For QStrings streamed into an assertion's message.
inline std::ostream& operator<<(std::ostream& os, const QString& s) {
    return os << s.toStdString();
}
QT_END_NAMESPACE

namespace pcr1 {
inline void PrintTo(const Value& v, std::ostream* os) {
    *os << v.debugString().toStdString();
}
} // namespace pcr1
