#pragma once

#include <QByteArray>
#include <QString>

// The workstation's 8-bit code page (Windows-1252), independent of the machine's locale.
namespace pcr1::os {

QString fromCp1252(const QByteArray& bytes);
// Characters outside the code page become '?'.
QByteArray toCp1252(const QString& text);

} // namespace pcr1::os
