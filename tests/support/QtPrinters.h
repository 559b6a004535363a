#pragma once

// How GoogleTest shows Qt values in failure messages: as text, not as raw object bytes.
// tests/CMakeLists.txt force-includes this header into every source that links the support
// library, so each translation unit instantiates gtest's printers for these types the same way.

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
