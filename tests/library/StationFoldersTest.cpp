/*
 * Checks which folder a station writes to: the one beside the program or the current one where it
 * can be written, else the user's state folder, unless the [Folders] section of the ini or
 * PCR1_LOG_DIR names another. The fixture gives each test its own HOME, state folder and ini, so
 * the answers depend on neither the machine nor its user. Tests that need settings call ini()
 * first and then ask StationFolders; the last one goes through TGlobal_Library to a real log file.
 */
#include "library/StationFolders.h"
#include "library/LibrarySettings.h"
#include "library/U_Global_Library.h"
#include "platform/os/Clock.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

using namespace pcr1;

namespace {

// A home of its own: XDG_STATE_HOME and HOME point into a temporary folder, pcr1.ini is one the
// test writes, PCR1_LOG_DIR is unset; everything comes back afterwards.
class StationFoldersTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(tmp.isValid());
        // Saved before the first change below. qgetenv gives an empty array for an unset variable
        // as well as for an empty one, so wasSet is kept to let TearDown tell them apart.
        for (const char* name : {"XDG_STATE_HOME", "HOME", "PCR1_LOG_DIR"})
            saved.push_back({name, qgetenv(name), qEnvironmentVariableIsSet(name)});
        qputenv("HOME", QFile::encodeName(tmp.filePath(QStringLiteral("home"))));
        qputenv("XDG_STATE_HOME", QFile::encodeName(tmp.filePath(QStringLiteral("state"))));
        qunsetenv("PCR1_LOG_DIR");
        // An empty ini rather than none: the override keeps a pcr1.ini of the machine from
        // deciding the folders.
        ini(QByteArray());
    }
    void TearDown() override {
        LibrarySettings::setFilePathOverride({});
        for (const auto& s : saved)
            s.wasSet ? qputenv(s.name, s.value) : qunsetenv(s.name);
    }
    // May be called again within a test: Truncate drops the earlier text, and the file is closed
    // before the settings are pointed at it.
    void ini(const QByteArray& text) {
        const QString path = tmp.filePath(QStringLiteral("pcr1.ini"));
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text);
        f.close();
        LibrarySettings::setFilePathOverride(path);
    }
    QString path(const char* relative) const { return tmp.filePath(QString::fromUtf8(relative)); }

    struct Saved {
        const char* name;
        QByteArray value;
        bool wasSet;
    };
    std::vector<Saved> saved;
    QTemporaryDir tmp;
};

} // namespace

TEST_F(StationFoldersTest, BesideWhereWritableElseTheUsersStateFolder) {
    // Only bin is created. The novo/bin of the second case does not exist, so its answer rests on
    // the nearest parent that does.
    QDir().mkpath(path("bin"));
    // The last case reaches /usr/bin through "..", so a plain comparison of the start of the path
    // would miss it.
    const struct {
        QString beside;
        QString expected;
    } cases[] = {
        // a build folder or a plant's own install: beside the program
        {path("bin"), path("bin/LogPDV")},
        // a folder still to be created inside a writable one
        {path("novo/bin"), path("novo/bin/LogPDV")},
        // an installed host: never the system's folders, whoever runs it
        {QStringLiteral("/usr/bin"), path("state/pcr1/LogPDV")},
        {QStringLiteral("/usr/local/bin"), path("state/pcr1/LogPDV")},
        {QStringLiteral("/opt/../usr/bin"), path("state/pcr1/LogPDV")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StationFolders::besideOrState(c.beside, QStringLiteral("LogPDV")), c.expected) << c.beside;

    // Without XDG_STATE_HOME (or with a relative one, which the base directory rules ignore).
    for (const char* value : {"", "relativo/estado"}) {
        // Both values lead to .local/state under HOME. A relative path, if taken, would move the
        // logs with the current folder.
        qputenv("XDG_STATE_HOME", value);
        EXPECT_EQ(StationFolders::besideOrState(QStringLiteral("/usr/bin"), QStringLiteral("LogPDV")),
                  path("home/.local/state/pcr1/LogPDV"))
            << value;
    }
}

TEST_F(StationFoldersTest, ReadOnlyFolderBesideTheProgramIsPassedBy) {
    if (::geteuid() == 0)
        GTEST_SKIP() << "root writes any folder; scripts/test-package checks this as a plain user";
    QDir().mkpath(path("bin/LogPDV"));
    // The log folder itself is read-only while bin around it stays writable, so looking at the
    // parent alone would give the wrong answer.
    ASSERT_EQ(::chmod(QFile::encodeName(path("bin/LogPDV")).constData(), 0555), 0);
    EXPECT_EQ(StationFolders::besideOrState(path("bin"), QStringLiteral("LogPDV")),
              path("state/pcr1/LogPDV"));
    ASSERT_EQ(::chmod(QFile::encodeName(path("bin/LogPDV")).constData(), 0755), 0);
    QDir().mkpath(path("ro"));
    // The other way round: LogPDV does not exist yet and the folder that would hold it refuses new
    // entries.
    ASSERT_EQ(::chmod(QFile::encodeName(path("ro")).constData(), 0555), 0);
    EXPECT_EQ(StationFolders::besideOrState(path("ro"), QStringLiteral("LogPDV")), path("state/pcr1/LogPDV"));
    ::chmod(QFile::encodeName(path("ro")).constData(), 0755);
}

TEST_F(StationFoldersTest, SettingsNameTheFoldersAndTheEnvironmentNamesTheLog) {
    // State is used as it stands, with no pcr1 level added, and the log, the reader ports and the
    // port file hang from it.
    ini("[Folders]\nState=" + QFile::encodeName(path("planta")) + "\n");
    EXPECT_EQ(StationFolders::log(), path("planta/LogPDV"));
    EXPECT_EQ(StationFolders::readerPorts(), path("planta/MORVELLE/"));
    EXPECT_EQ(StationFolders::graphicPortFile(), path("planta/PORT.INI"));

    // Log moves the log only; the reader ports stay under State.
    ini("[Folders]\nState=" + QFile::encodeName(path("planta")) + "\nLog=" + QFile::encodeName(path("logs")) +
        "\n");
    EXPECT_EQ(StationFolders::log(), path("logs"));
    EXPECT_EQ(StationFolders::readerPorts(), path("planta/MORVELLE/"));

    // The ini still names a Log folder here, so this shows that the variable comes before it.
    qputenv("PCR1_LOG_DIR", QFile::encodeName(path("env")));
    EXPECT_EQ(StationFolders::log(), path("env"));
}

TEST_F(StationFoldersTest, GraphicPortFileIsInTheCurrentFolderWhereItCanBeWritten) {
    // The current folder belongs to the whole process, so it is put back for the tests that
    // follow.
    const QString before = QDir::currentPath();
    QDir().mkpath(path("trabalho"));
    ASSERT_TRUE(QDir::setCurrent(path("trabalho")));
    EXPECT_EQ(StationFolders::graphicPortFile(), path("trabalho/PORT.INI"));
    ASSERT_TRUE(QDir::setCurrent(QStringLiteral("/usr")));
    EXPECT_EQ(StationFolders::graphicPortFile(), path("state/pcr1/PORT.INI"));
    QDir::setCurrent(before);
}

TEST_F(StationFoldersTest, SaveLogWritesIntoTheChosenFolderCreatingIt) {
    // Neither a nor a/b exists, so saving has to create every level down to LogPDV.
    ini("[Folders]\nLog=" + QFile::encodeName(path("a/b/LogPDV")) + "\n");
    {
        // The file name takes its date from this clock: 2 March 2026 becomes 260302.
        const ClockOverride clock(QDateTime(QDate(2026, 3, 2), QTime(8, 0, 0)));
        TGlobal_Library lib;
        EXPECT_EQ(lib.logFolder(), path("a/b/LogPDV"));
        lib.SaveLog(QStringLiteral("INICIO"), QString());
    }
    EXPECT_TRUE(QFile::exists(path("a/b/LogPDV/Notificacoes_260302.txt")));
}
