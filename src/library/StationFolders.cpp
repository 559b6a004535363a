#include "library/StationFolders.h"

#include "library/LibrarySettings.h"
#include "platform/os/Os.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <unistd.h>

namespace pcr1 {

namespace {

// Even root may write these; an installed station still never does.
bool isSystemFolder(const QString& absolute) {
    static const char* const roots[] = {"/usr", "/bin", "/sbin", "/lib", "/lib64", "/etc", "/boot"};
    for (const char* r : roots) {
        const QString root = QString::fromLatin1(r);
        if (absolute == root || absolute.startsWith(root + QLatin1Char('/')))
            return true;
    }
    return absolute == QLatin1String("/");
}

// The named setting, else `beside` where `checked` can be written, else the user's state folder;
// each joined with `name`.
QString choose(const QString& beside, const QString& name, const QString& checked) {
    const QString named = LibrarySettings::text(QStringLiteral("Folders"), QStringLiteral("State")).trimmed();
    if (!named.isEmpty())
        return QDir(named).filePath(name);
    if (StationFolders::writableOutsideSystem(checked))
        return QDir(beside).filePath(name);
    return QDir(StationFolders::userState()).filePath(name);
}

} // namespace

bool StationFolders::writableOutsideSystem(const QString& folder) {
    if (folder.isEmpty())
        return false;
    const QString absolute = QDir::cleanPath(QFileInfo(folder).absoluteFilePath());
    if (isSystemFolder(absolute))
        return false;
    // The nearest folder that exists decides whether the rest can be created.
    QFileInfo probe(absolute);
    while (!probe.exists()) {
        const QString parent = probe.absolutePath();
        if (parent == probe.absoluteFilePath())
            return false;
        probe = QFileInfo(parent);
    }
    return probe.isDir() &&
           ::access(QFile::encodeName(probe.absoluteFilePath()).constData(), W_OK | X_OK) == 0;
}

QString StationFolders::userState() {
    QString base = os::env("XDG_STATE_HOME");
    // The base directory specification ignores a relative path.
    if (base.isEmpty() || !QDir::isAbsolutePath(base))
        base = QDir::home().filePath(QStringLiteral(".local/state"));
    return QDir(base).filePath(QStringLiteral("pcr1"));
}

QString StationFolders::besideOrState(const QString& beside, const QString& name) {
    return choose(beside, name, QDir(beside).filePath(name));
}

QString StationFolders::log() {
    const QString fromEnv = os::env("PCR1_LOG_DIR");
    if (!fromEnv.isEmpty())
        return fromEnv;
    const QString named = LibrarySettings::text(QStringLiteral("Folders"), QStringLiteral("Log")).trimmed();
    if (!named.isEmpty())
        return named;
    return besideOrState(os::executableFolder(), QStringLiteral("LogPDV"));
}

QString StationFolders::readerPorts() {
    return besideOrState(os::executableFolder(), QStringLiteral("MORVELLE")) + QLatin1Char('/');
}

QString StationFolders::graphicPortFile() {
    const QString here = QDir::currentPath();
    const QString file = QDir(here).filePath(QStringLiteral("PORT.INI"));
    const QFileInfo existing(file);
    // A file already there that this user cannot rewrite belongs to someone else.
    if (existing.exists() && ::access(QFile::encodeName(file).constData(), W_OK) != 0)
        return choose(here, QStringLiteral("PORT.INI"), QString());
    return choose(here, QStringLiteral("PORT.INI"), here);
}

} // namespace pcr1
