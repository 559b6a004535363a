/*
 * Runs SaveLog under a fixed clock in a temporary folder and compares the resulting log files byte
 * for byte. The fixture shares the clock, the folder and the library object: the clock sets both
 * the time stamps and the date in the file name, and SetUp points the library at the folder. Tests
 * write through SaveLog and read the raw bytes back through file(). The last test uses a library
 * object of its own to see the default folder.
 */
#include "library/U_Global_Library.h"
#include "platform/Error.h"
#include "platform/os/Clock.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

class SaveLog : public ::testing::Test {
protected:
    void SetUp() override { lib.setLogFolder(dir.filePath(QStringLiteral("LogPDV"))); }

    void at(const QDateTime& t) { clock.set(t); }
    // A file that can't be opened gives "<missing>", so it can't pass for an empty one. Without
    // the Text flag the CR LF pairs arrive untouched.
    QByteArray file(const QString& name) const {
        QFile f(QDir(lib.logFolder()).filePath(name));
        if (!f.open(QIODevice::ReadOnly))
            return "<missing>";
        return f.readAll();
    }

    // Members are destroyed in reverse order, so the clock and the folder outlive the library that
    // uses them.
    ClockOverride clock{QDateTime(QDate(2024, 5, 17), QTime(14, 3, 27))};
    QTemporaryDir dir;
    TGlobal_Library lib;
};

} // namespace

TEST_F(SaveLog, InicioAndFimFrameABlockWithoutTimeStamps) {
    // INICIO and FIM count only in upper case, and either one drops the stamp. FIM adds a blank
    // line to close the block, but not when INICIO is in the same message. An empty message still
    // writes its stamp.
    const struct {
        const char* msg;
        QByteArray written;
    } cases[] = {
        {"INICIO do envio", "INICIO do envio\r\n"},
        {"FIM do envio", "FIM do envio\r\n\r\n"},
        {"FIM e INICIO juntos", "FIM e INICIO juntos\r\n"},
        {"inicio e fim em minúsculas", "17/05/2024 14:03:27 - inicio e fim em min\xfasculas\r\n"},
        {"Lote 12 gravado", "17/05/2024 14:03:27 - Lote 12 gravado\r\n"},
        {"", "17/05/2024 14:03:27 - \r\n"},
    };
    for (const auto& c : cases) {
        // SaveLog appends, so the previous row's line has to go before an exact comparison.
        QFile::remove(QDir(lib.logFolder()).filePath(QStringLiteral("Notificacoes_240517.txt")));
        lib.SaveLog(QString::fromUtf8(c.msg), QString());
        EXPECT_EQ(file(QStringLiteral("Notificacoes_240517.txt")), c.written) << c.msg;
    }
}

// An empty prefix stands for "Notificacoes_". The date is taken at each call: one second after
// 23:59:59 the text goes to 240518.
TEST_F(SaveLog, OneFilePerPrefixAndDayAlwaysAppended) {
    lib.SaveLog(QStringLiteral("INICIO"), QString());
    lib.SaveLog(QStringLiteral("um"), QStringLiteral("EcoTrace_"));
    at(QDateTime(QDate(2024, 5, 17), QTime(23, 59, 59)));
    lib.SaveLog(QStringLiteral("dois"), QString());
    at(QDateTime(QDate(2024, 5, 18), QTime(0, 0, 0)));
    lib.SaveLog(QStringLiteral("três"), QString());

    EXPECT_EQ(file(QStringLiteral("Notificacoes_240517.txt")),
              QByteArray("INICIO\r\n17/05/2024 23:59:59 - dois\r\n"));
    EXPECT_EQ(file(QStringLiteral("EcoTrace_240517.txt")), QByteArray("17/05/2024 14:03:27 - um\r\n"));
    EXPECT_EQ(file(QStringLiteral("Notificacoes_240518.txt")),
              QByteArray("18/05/2024 00:00:00 - tr\xeas\r\n"));
}

TEST_F(SaveLog, ExistingFileIsAppendedNeverTruncated) {
    // QFile::open creates no folders.
    QDir().mkpath(lib.logFolder());
    {
        QFile f(QDir(lib.logFolder()).filePath(QStringLiteral("Notificacoes_240517.txt")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("linha antiga\r\n");
    }
    lib.SaveLog(QStringLiteral("nova"), QString());
    EXPECT_EQ(file(QStringLiteral("Notificacoes_240517.txt")),
              QByteArray("linha antiga\r\n17/05/2024 14:03:27 - nova\r\n"));
}

TEST_F(SaveLog, FolderThatCannotBeCreatedIsSkippedButAFileThatCannotBeWrittenRaises) {
    // A plain file where the folder should be: no folder can be made there.
    const QString blocker = dir.filePath(QStringLiteral("blocker"));
    {
        QFile f(blocker);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    lib.setLogFolder(blocker + QStringLiteral("/LogPDV"));
    EXPECT_NO_THROW(lib.SaveLog(QStringLiteral("perdida"), QString()));

    // The folder exists but the log "file" is a folder: the error reaches the caller.
    lib.setLogFolder(dir.filePath(QStringLiteral("LogPDV")));
    // mkpath also creates LogPDV on the way, so only opening the log file can fail.
    QDir().mkpath(QDir(lib.logFolder()).filePath(QStringLiteral("Notificacoes_240517.txt")));
    try {
        lib.SaveLog(QStringLiteral("x"), QString());
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Notificacoes_240517.txt")))
            << e.message().toStdString();
    }
}

TEST_F(SaveLog, DefaultFolderIsLogPdvBesideTheExecutable) {
    TGlobal_Library plain;
    // Cleared so that a value from the environment of the test run can't affect the result.
    qunsetenv("PCR1_LOG_DIR");
    EXPECT_TRUE(plain.logFolder().endsWith(QStringLiteral("/LogPDV")));
    // The parent folders are compared because canonicalPath() is empty for a path that doesn't
    // exist, and LogPDV may not.
    EXPECT_EQ(QDir(QFileInfo(plain.logFolder()).absolutePath()).canonicalPath(),
              QDir(QCoreApplication::applicationDirPath()).canonicalPath());
}
