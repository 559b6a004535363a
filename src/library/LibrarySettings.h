#pragma once

#include <QString>
#include <QVariant>

namespace pcr1 {

// The library's own settings file, pcr1.ini: what the plant keeps outside the code and
// outside the host database. Found by PCR1_CONFIG, else beside the library, else in the
// user's config folder, else the workstation's /etc/pcr1/pcr1.ini. A missing file reads as all
// defaults.
//
//   [Database]  RolePassword=...   BusyTimeoutMs=60000   ConnectOptions="connect_timeout=5"
//   [Tls]       CaFile=/etc/ssl/certs/ca-certificates.crt
//   [Ports]     LPT1=/dev/usb/lp0  COM1=/dev/ttyS0  ZEBRA=tcp://10.0.0.5:9100
//   [Sound]     ErrorFile=/usr/share/sounds/pcr1/erro.wav
//   [Folders]   Log=/var/log/pcr1  State=/srv/pcr1 (StationFolders.h)
//
// Secrets (RolePassword and any key named *Password*) are never logged or shown: use
// redactSecrets() on any text that may carry one before it leaves the library.
class LibrarySettings {
public:
    // The file in use (may not exist).
    static QString filePath();
    // The workstation's settings, last in the search: /etc/pcr1/pcr1.ini.
    static QString systemFilePath();
    // Any setting; `def` when the file or the key is missing.
    static QVariant value(const QString& group, const QString& key, const QVariant& def = {});
    static QString text(const QString& group, const QString& key, const QString& def = {});

    static QString rolePassword();
    static QString caFile();
    // Device a printer or reader port name maps to ("LPT1" -> "/dev/usb/lp0"); empty when unmapped.
    static QString portMapping(const QString& portName);
    static QString soundFile();
    static int busyTimeoutMs();
    // The Qt SQL driver's own connection options, as QSqlDatabase::setConnectOptions takes them.
    static QString connectOptions();

    // Replaces every known secret in `text` (role password, registered ones) by "****".
    static QString redactSecrets(const QString& text);
    // A secret known at run time (the database password of the session) to redact too.
    static void registerSecret(const QString& secret);
    static void forgetSecrets();

    // Tests point the settings at a file of their own; empty restores the search.
    static void setFilePathOverride(const QString& path);
};

} // namespace pcr1
