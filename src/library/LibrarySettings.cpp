/*
 * Reads the program's settings from one INI file and masks known secrets in text. Every read goes
 * through filePath(), which looks for the file anew, so a changed file or override takes effect on
 * the next call. g_mutex guards the path override and the list of secrets shared between threads.
 */
#include "library/LibrarySettings.h"

#include "platform/os/Os.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QStringList>

#include <mutex>

namespace pcr1 {

namespace {
std::mutex g_mutex;
QString g_override;
QStringList g_secrets;
} // namespace

void LibrarySettings::setFilePathOverride(const QString& path) {
    std::lock_guard lock(g_mutex);
    g_override = path;
}

// The override and the PCR1_CONFIG variable win even if their file does not exist; the later
// places count only when the file is there. If none is found, the user's path is returned, so
// callers must still expect a missing file.
QString LibrarySettings::filePath() {
    {
        std::lock_guard lock(g_mutex);
        if (!g_override.isEmpty())
            return g_override;
    }
    const QString fromEnv = os::env("PCR1_CONFIG");
    if (!fromEnv.isEmpty())
        return fromEnv;
    // Its address lies inside this module, which gives moduleFolder something to locate the module
    // by.
    static const int anchor = 0;
    const QString beside = QDir(os::moduleFolder(&anchor)).filePath(QStringLiteral("pcr1.ini"));
    if (QFileInfo::exists(beside))
        return beside;
    const QString user = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QStringLiteral("pcr1/") + QStringLiteral("pcr1.ini"));
    if (QFileInfo::exists(user))
        return user;
    // The workstation's own, as the package installs it.
    const QString system = systemFilePath();
    if (QFileInfo::exists(system))
        return system;
    return user;
}

QString LibrarySettings::systemFilePath() {
    return QStringLiteral("/etc/pcr1/pcr1.ini");
}

QVariant LibrarySettings::value(const QString& group, const QString& key, const QVariant& def) {
    const QString path = filePath();
    if (!QFileInfo::exists(path))
        return def;
    QSettings s(path, QSettings::IniFormat);
    return s.value(group + QLatin1Char('/') + key, def);
}

QString LibrarySettings::text(const QString& group, const QString& key, const QString& def) {
    return value(group, key, def).toString();
}

QString LibrarySettings::rolePassword() {
    return text(QStringLiteral("Database"), QStringLiteral("RolePassword"));
}
QString LibrarySettings::caFile() {
    return text(QStringLiteral("Tls"), QStringLiteral("CaFile"));
}
QString LibrarySettings::soundFile() {
    return text(QStringLiteral("Sound"), QStringLiteral("ErrorFile"));
}

QString LibrarySettings::portMapping(const QString& portName) {
    const QString path = filePath();
    if (portName.isEmpty() || !QFileInfo::exists(path))
        return {};
    QSettings s(path, QSettings::IniFormat);
    s.beginGroup(QStringLiteral("Ports"));
    // Port names are case-insensitive, as on the workstations.
    const QStringList keys = s.childKeys();
    // The keys are compared one by one because a direct lookup could depend on letter case.
    for (const QString& k : keys)
        if (k.compare(portName.trimmed(), Qt::CaseInsensitive) == 0)
            return s.value(k).toString();
    return {};
}

int LibrarySettings::busyTimeoutMs() {
    bool ok = false;
    const int v = value(QStringLiteral("Database"), QStringLiteral("BusyTimeoutMs"), 60000).toInt(&ok);
    // Zero, negative and unreadable values all fall back to 60000.
    return ok && v > 0 ? v : 60000;
}

QString LibrarySettings::connectOptions() {
    return text(QStringLiteral("Database"), QStringLiteral("ConnectOptions")).trimmed();
}

void LibrarySettings::registerSecret(const QString& secret) {
    // An empty entry must stay out of the list, since replacing an empty string would scatter
    // asterisks through the text.
    if (secret.isEmpty())
        return;
    std::lock_guard lock(g_mutex);
    if (!g_secrets.contains(secret))
        g_secrets.append(secret);
}

void LibrarySettings::forgetSecrets() {
    std::lock_guard lock(g_mutex);
    g_secrets.clear();
}

QString LibrarySettings::redactSecrets(const QString& text) {
    QStringList secrets;
    {
        // The lock must be released before rolePassword(), which takes g_mutex again through
        // filePath(); std::mutex is not recursive, so holding it would deadlock.
        std::lock_guard lock(g_mutex);
        secrets = g_secrets;
    }
    // The role password is masked without being registered, so forgetSecrets() does not affect it.
    const QString role = rolePassword();
    if (!role.isEmpty())
        secrets.append(role);
    QString out = text;
    // Longest first, so a secret that contains another is replaced whole.
    std::sort(secrets.begin(), secrets.end(),
              [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& s : secrets)
        out.replace(s, QStringLiteral("****"));
    return out;
}

} // namespace pcr1
