/*
 * Checks LibrarySettings, whose state belongs to the whole process: where the ini file is looked
 * for, what the getters answer when a key or the file is missing, and how secrets are masked in a
 * text. The tests write an ini into a temporary folder, point the settings at it through
 * PCR1_CONFIG or the path override, and undo that at the end, so that a later test in the same
 * process does not read a folder that is gone.
 */
#include "library/LibrarySettings.h"

#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {
// The file is flushed and closed when f goes out of scope, so the content is on disk by the time
// the caller uses the path.
QString writeIni(const QTemporaryDir& dir, const QString& name, const QByteArray& content) {
    const QString path = dir.filePath(name);
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    f.write(content);
    return path;
}
} // namespace

TEST(LibrarySettings, FileFromEnvironmentOrOverrideWithDefaultsWhenMissing) {
    QTemporaryDir dir;
    const QString fromEnv =
        writeIni(dir, QStringLiteral("env.ini"),
                 "[Database]\nRolePassword=ABC\nBusyTimeoutMs=1500\n[Tls]\nCaFile=/etc/ca.pem\n"
                 "[Ports]\nLPT1=/dev/usb/lp0\nZEBRA=tcp://10.0.0.5:9100\n[Sound]\nErrorFile=/x/erro.wav\n");
    qputenv("PCR1_CONFIG", QFile::encodeName(fromEnv));
    EXPECT_EQ(LibrarySettings::filePath(), fromEnv);
    EXPECT_EQ(LibrarySettings::rolePassword(), QStringLiteral("ABC"));
    EXPECT_EQ(LibrarySettings::busyTimeoutMs(), 1500);
    EXPECT_EQ(LibrarySettings::caFile(), QStringLiteral("/etc/ca.pem"));
    // The file spells the key LPT1 and the question is lpt1: port names are found whatever their
    // case.
    EXPECT_EQ(LibrarySettings::portMapping(QStringLiteral("lpt1")), QStringLiteral("/dev/usb/lp0"));
    EXPECT_EQ(LibrarySettings::portMapping(QStringLiteral("ZEBRA")), QStringLiteral("tcp://10.0.0.5:9100"));
    EXPECT_EQ(LibrarySettings::portMapping(QStringLiteral("COM9")), QString());
    EXPECT_EQ(LibrarySettings::soundFile(), QStringLiteral("/x/erro.wav"));
    EXPECT_EQ(LibrarySettings::text(QStringLiteral("Tls"), QStringLiteral("CaFile")),
              QStringLiteral("/etc/ca.pem"));

    // The override wins; a missing file reads as defaults.
    LibrarySettings::setFilePathOverride(dir.filePath(QStringLiteral("missing.ini")));
    EXPECT_EQ(LibrarySettings::rolePassword(), QString());
    EXPECT_EQ(LibrarySettings::busyTimeoutMs(), 60000);
    EXPECT_EQ(LibrarySettings::value(QStringLiteral("X"), QStringLiteral("Y"), 7).toInt(), 7);
    // An empty path takes the override away; with the variable unset as well, the default pcr1.ini
    // is left.
    LibrarySettings::setFilePathOverride({});
    qunsetenv("PCR1_CONFIG");
    EXPECT_TRUE(LibrarySettings::filePath().endsWith(QStringLiteral("pcr1.ini")));
}

TEST(LibrarySettings, SecretsAreRedactedLongestFirst) {
    QTemporaryDir dir;
    LibrarySettings::setFilePathOverride(
        writeIni(dir, QStringLiteral("p.ini"), "[Database]\nRolePassword=R0LE\n"));
    LibrarySettings::registerSecret(QStringLiteral("abc"));
    LibrarySettings::registerSecret(QStringLiteral("abcdef"));
    LibrarySettings::registerSecret(QString());
    // With "abc" replaced first, "abcdef" would end as "****def" and show its tail. R0LE was not
    // registered here: it is masked because it is the RolePassword of the ini in use.
    EXPECT_EQ(LibrarySettings::redactSecrets(QStringLiteral("x abcdef y abc z R0LE")),
              QStringLiteral("x **** y **** z ****"));
    LibrarySettings::forgetSecrets();
    EXPECT_EQ(LibrarySettings::redactSecrets(QStringLiteral("abc")), QStringLiteral("abc"));
    LibrarySettings::setFilePathOverride({});
}
