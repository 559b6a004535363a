/*
 * Turns a configured port name into a device path, using one mapping shared by the whole program.
 * resolvePortName tries an absolute path, the mapping, the COM rule and /dev in that order and
 * returns at the first that applies. An empty result means there is no device to open.
 */
#include "platform/serial/PortNames.h"

#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>

namespace pcr1::serial {

namespace {
PortMapping& mappingSlot() {
    static PortMapping mapping;
    return mapping;
}
// Port names are often kept upper-cased; Linux device paths are not. A path that does not
// exist as written is matched component by component without regard to case.
QString matchPathIgnoringCase(const QString& path) {
    if (QFileInfo::exists(path))
        return path;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    QString current = QStringLiteral("/");
    for (const QString& part : parts) {
        const QDir dir(current);
        QString found;
        // QDir::System is what lists device nodes; without it "/DEV/TTYUSB0" would get as far as
        // /dev and never find ttyUSB0 there.
        const QStringList entries = dir.entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot);
        for (const QString& e : entries) {
            if (e == part) {
                found = e;
                break;
            }
            // An exact entry ends the search; failing that, the first one differing only in case
            // is kept.
            if (found.isEmpty() && e.compare(part, Qt::CaseInsensitive) == 0)
                found = e;
        }
        if (found.isEmpty())
            return path;
        current = dir.filePath(found);
    }
    return current;
}

} // namespace

void setPortMapping(PortMapping mapping) {
    mappingSlot() = std::move(mapping);
}

QString resolvePortName(const QString& name) {
    const QString n = name.trimmed();
    if (n.isEmpty())
        return QString();
    if (n.startsWith(QLatin1Char('/')))
        return matchPathIgnoringCase(n);
    if (const PortMapping& map = mappingSlot()) {
        const QString mapped = map(n).trimmed();
        // A mapped name without a leading slash is returned unchanged: neither the COM rule nor
        // /dev applies to it.
        if (!mapped.isEmpty())
            return mapped.startsWith(QLatin1Char('/')) ? matchPathIgnoringCase(mapped) : mapped;
    }
    static const QRegularExpression com(QStringLiteral("^COM([0-9]{1,3})$"),
                                        QRegularExpression::CaseInsensitiveOption);
    const auto m = com.match(n);
    if (m.hasMatch()) {
        const int number = m.captured(1).toInt();
        // COM3 gives /dev/ttyS2; COM0 falls through and is looked for as /dev/COM0.
        if (number >= 1)
            return QStringLiteral("/dev/ttyS%1").arg(number - 1);
    }
    // A bare name never climbs out of /dev.
    if (n.contains(QLatin1Char('/')) || n == QLatin1String("..") || n == QLatin1String("."))
        return QString();
    return matchPathIgnoringCase(QStringLiteral("/dev/") + n);
}

} // namespace pcr1::serial
