/*
 * Answers questions about the machine and the process through Qt, /proc and the dynamic loader.
 * The folder look-ups fall back on one another: moduleFolder on executableFolder, and that on the
 * current directory.
 */
#include "platform/os/Os.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QSysInfo>

#include <dlfcn.h>

namespace pcr1::os {

QString env(const char* name) {
    return qEnvironmentVariable(name);
}
bool hasEnv(const char* name) {
    return qEnvironmentVariableIsSet(name);
}

QString computerName() {
    QString name = QSysInfo::machineHostName();
    const qsizetype dot = name.indexOf(QLatin1Char('.'));
    if (dot >= 0)
        name.truncate(dot);
    // The domain is cut first, then the length: "balanca-entrada-01.local" becomes
    // "balanca-entrada-01" and then "balanca-entrada".
    return name.left(15);
}

QString tempFolder() {
    QString t = QDir::tempPath();
    if (!t.endsWith(QLatin1Char('/')))
        t += QLatin1Char('/');
    return t;
}

QString executableFolder() {
    // Works before and without an application object.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    if (!target.isEmpty())
        return QFileInfo(target).absolutePath();
    return QDir::currentPath();
}

QString moduleFolder(const void* address) {
    Dl_info info{};
    // dladdr returns 0 when no loaded module holds the address; the executable's folder is the
    // answer then.
    if (dladdr(address, &info) && info.dli_fname && *info.dli_fname) {
        const QString file = QFile::decodeName(info.dli_fname);
        // The main program reports its bare name; resolve it through /proc.
        if (!file.contains(QLatin1Char('/')))
            return executableFolder();
        return QFileInfo(file).absolutePath();
    }
    return executableFolder();
}

bool playSoundFile(const QString& path) {
    // ALSA's player comes with every Debian desktop; nothing else is needed.
    const QString player = QStandardPaths::findExecutable(QStringLiteral("aplay"));
    if (player.isEmpty() || !QFileInfo::exists(path))
        return false;
    // Detached, so the sound can outlast the caller; true means the player started, not that the
    // file was playable.
    return QProcess::startDetached(player, {QStringLiteral("-q"), path});
}

} // namespace pcr1::os
