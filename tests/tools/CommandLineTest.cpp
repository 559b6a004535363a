// What a plant's IT person sees when a tool is called wrongly: the fault named first, in
// Portuguese, then the usage, and an exit status a script can test.
#include "tests/support/TestSupport.h"

#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>
#include <vector>

namespace {

// What one tool run left behind. The code stays -1 unless the process ended by itself, so a crash
// cannot pass for an exit status that a test expects.
struct ToolRun {
    int code = -1;
    QString out, err;
    bool finished = false;
};

// A desktop-less session, as over SSH or in a container: no display and no platform chosen.
QProcessEnvironment withoutDisplay() {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // TestMain.cpp sets QT_QPA_PLATFORM to offscreen in the test process when it is empty, and a
    // child would inherit it. Without this removal the tests for a missing display would start the
    // tools with a platform already chosen.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM", "XDG_RUNTIME_DIR"})
        env.remove(QString::fromLatin1(name));
    return env;
}

// Starts a tool from binDir() and blocks until it ends or timeoutMs passes. The environment has no
// display unless the caller hands over another one.
ToolRun run(const QString& tool, const QStringList& args, const QProcessEnvironment& env = withoutDisplay(),
            int timeoutMs = 60000) {
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(pcr1::test::binDir() + QLatin1Char('/') + tool, args);
    ToolRun r;
    // False covers a tool still running at the timeout and also one that could not be started.
    r.finished = p.waitForFinished(timeoutMs);
    if (!r.finished) {
        // The second wait collects the killed child, so that QProcess is not destroyed with a
        // process still running and the output written so far can be read below.
        p.kill();
        p.waitForFinished(5000);
    }
    // exitCode() means something only after a normal exit. A tool ended by a signal, including the
    // kill above, reports -1.
    r.code = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -1;
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// One wrong call and the answer expected to it. The message is a fragment, searched for after the
// tool's own name, so the table need not repeat the whole sentence.
struct Case {
    const char* tool;
    std::vector<const char*> args;
    int code;
    const char* message; // the first line of standard error (usage follows when code is 2)
};

// Runs each row as a real process. For example, pcr1-demo-db with a.db and b.db takes a.db as its
// path, meets b.db while the path is already set, prints "pcr1-demo-db: um banco só por vez
// (recebeu a.db e b.db)" followed by the usage, and returns 2.
TEST(ToolCommandLine, AWrongArgumentIsNamedBeforeTheUsage) {
    // Status 2 stands for a command line that is itself wrong. The one row with status 1 has valid
    // arguments but names a file that cannot be read, so no usage is expected from it.
    const Case cases[] = {
        {"pcr1-fake-ecotrace", {"--port", "99999"}, 2, "porta inválida \"99999\""},
        {"pcr1-fake-ecotrace", {"--port", "abc"}, 2, "porta inválida \"abc\""},
        {"pcr1-fake-ecotrace", {"--port", "-1"}, 2, "porta inválida \"-1\""},
        {"pcr1-fake-ecotrace", {"--port"}, 2, "falta o valor de --port"},
        {"pcr1-fake-ecotrace", {"--script", "/x=okay"}, 2, "comportamento desconhecido \"okay\""},
        {"pcr1-fake-ecotrace", {"--script", "/x=status:abc"}, 2, "status espera um código HTTP"},
        {"pcr1-fake-ecotrace", {"--script", "/x=status:99:{}"}, 2, "status espera um código HTTP"},
        {"pcr1-fake-ecotrace", {"--script", "/x=delay:logo"}, 2, "delay espera milissegundos"},
        {"pcr1-fake-ecotrace", {"--script", "/x=ok:1"}, 2, "ok não leva valor"},
        {"pcr1-fake-ecotrace", {"--script", "delay:10"}, 2, "CAMINHO=COMPORTAMENTO"},
        {"pcr1-fake-ecotrace", {"--cert", "c.pem"}, 2, "--cert e --key vão juntos"},
        {"pcr1-fake-ecotrace", {"--verbose"}, 2, "opção desconhecida: --verbose"},
        {"pcr1-sql", {}, 2, "faltam o BANCO e o COMANDO"},
        {"pcr1-sql", {"demo.db"}, 2, "falta o COMANDO depois de demo.db"},
        {"pcr1-sql", {"--bind", "ID", "demo.db", "SELECT 1 X FROM DUAL"}, 2, "--bind espera NOME=VALOR"},
        {"pcr1-sql", {"--bind==7", "demo.db", "SELECT 1 X FROM DUAL"}, 2, "--bind espera NOME=VALOR"},
        {"pcr1-sql", {"--bind"}, 2, "falta o valor de --bind"},
        {"pcr1-sql", {"--user"}, 2, "falta o valor de --user"},
        {"pcr1-sql", {"--readonly", "demo.db", "SELECT 1 X FROM DUAL"}, 2, "opção desconhecida: --readonly"},
        {"pcr1-sql", {"--check"}, 2, "--check pede o BANCO"},
        {"pcr1-sql", {"--check", "demo.db", "SELECT 1 X FROM DUAL"}, 2, "--check pede só o BANCO"},
        {"pcr1-demo-db", {}, 2, "falta o ARQUIVO ou a URL postgresql://"},
        {"pcr1-demo-db", {"--stations", "x.db"}, 2, "opção desconhecida: --stations"},
        {"pcr1-demo-db", {"a.db", "b.db"}, 2, "um banco só por vez"},
        {"pcr1-demo-db", {"x.db", "--station"}, 2, "falta o valor de --station"},
        {"pcr1-reader-sim", {"--delay", "logo"}, 2, "--delay espera milissegundos"},
        {"pcr1-reader-sim", {"--hold", "-5"}, 2, "--hold espera milissegundos"},
        {"pcr1-reader-sim", {"--start", "\\x0"}, 2, "dois dígitos hexadecimais"},
        {"pcr1-reader-sim", {"--file"}, 2, "falta o valor de --file"},
        {"pcr1-reader-sim", {"--baud", "9600"}, 2, "opção desconhecida: --baud"},
        {"pcr1-reader-sim", {"--file", "/nao/existe.txt"}, 1, "não foi possível ler /nao/existe.txt"},
        {"pcr1-host", {"--database", "x.db"}, 2, "opção desconhecida: --database"},
        {"pcr1-host", {"--db"}, 2, "falta o valor de --db"},
        {"pcr1-host", {"--company", "um"}, 2, "--company espera um número: um"},
        {"pcr1-host", {"--quit-after", "logo", "--offscreen"}, 2, "--quit-after espera milissegundos"},
    };
    for (const Case& c : cases) {
        const QString tool = QString::fromLatin1(c.tool);
        QStringList args;
        for (const char* a : c.args)
            args << QString::fromUtf8(a);
        // Puts the full command into each failure message below; without it a failure in this loop
        // would not tell which row it belongs to.
        SCOPED_TRACE(QStringLiteral("%1 %2").arg(tool, args.join(QLatin1Char(' '))).toStdString());
        // The file arguments name nothing that exists: the command line is refused before.
        const ToolRun r = run(tool, args);
        // A tool that hangs ends the whole test here, while the EXPECT checks below let the
        // remaining rows run.
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.code, c.code) << r.err.toStdString();
        // Only the text before the first line break counts, so a fault named after the usage, or
        // after some other remark, fails the row.
        const QString first = r.err.section(QLatin1Char('\n'), 0, 0);
        EXPECT_TRUE(first.startsWith(tool + QStringLiteral(": ")) &&
                    first.contains(QString::fromUtf8(c.message)))
            << r.err.toStdString();
        if (c.code == 2) {
            // Section 1 onwards is everything after the first line, so the usage has to start on
            // the second line with nothing in between.
            EXPECT_TRUE(r.err.section(QLatin1Char('\n'), 1).startsWith(QStringLiteral("uso: ") + tool))
                << r.err.toStdString();
        }
        // Errors belong on standard error alone; a script that reads the tool's output must not
        // take a message for data.
        EXPECT_TRUE(r.out.isEmpty()) << r.out.toStdString();
    }
}

// Help that was asked for is a success: status 0 and text on standard output, the opposite of the
// wrong calls above. The mentions column holds a piece of text particular to each tool's help.
TEST(ToolCommandLine, HelpGoesToStandardOutputInPortugueseWithoutADisplay) {
    const struct {
        const char* tool;
        const char* mentions;
    } tools[] = {
        {"pcr1-fake-ecotrace", "--script CAMINHO=COMPORTAMENTO"},
        {"pcr1-sql", "--bind NOME=VALOR"},
        {"pcr1-demo-db", "postgresql://USUARIO@HOST:PORTA/BANCO"},
        {"pcr1-reader-sim", "pseudoterminal"},
        {"pcr1-host", "docs/scripted-mode.md"},
    };
    for (const auto& t : tools) {
        const QString tool = QString::fromLatin1(t.tool);
        SCOPED_TRACE(t.tool);
        const ToolRun r = run(tool, {QStringLiteral("--help")});
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        EXPECT_TRUE(r.out.startsWith(QStringLiteral("uso: ") + tool)) << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(t.mentions))) << r.out.toStdString();
        // Ignoring case also catches "Usage:", the English heading that a ready-made option parser
        // would print.
        EXPECT_FALSE(r.out.contains(QStringLiteral("usage"), Qt::CaseInsensitive)) << r.out.toStdString();
        // Any remark on standard error fails this, including one from Qt about the missing display
        // or runtime folder.
        EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
    }
}

// Without a display the host shell would wait for ever in a window nobody sees.
TEST(ToolCommandLine, HostWithoutADisplaySaysHowToRunOffscreen) {
    QTemporaryDir dir;
    // A host that opened its window would run until the 30 seconds are over and come back with
    // finished false.
    const ToolRun r =
        run(QStringLiteral("pcr1-host"), {QStringLiteral("--db"), dir.filePath(QStringLiteral("x.db"))},
            withoutDisplay(), 30000);
    ASSERT_TRUE(r.finished) << "still running without a display";
    EXPECT_EQ(r.code, 1);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("pcr1-host: não há tela"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("scripts/run-demo-offscreen"))) << r.err.toStdString();
    EXPECT_TRUE(r.err.contains(QStringLiteral("--script"))) << r.err.toStdString();
    // The database path was free when the host started, so a file there would mean that it got as
    // far as creating a database before it refused.
    EXPECT_FALSE(QFile::exists(dir.filePath(QStringLiteral("x.db")))) << "nothing was started";
}

// The host shell's own run off-screen: Qt's remarks about the platform are not the user's business.
TEST(ToolCommandLine, HostOffscreenShowsNoQtPlatformNoise) {
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("demo.db"));
    // The host needs a database to open, so the real demo tool builds one first; if that fails,
    // the runs below would prove nothing.
    const ToolRun made = run(QStringLiteral("pcr1-demo-db"), {db});
    ASSERT_EQ(made.code, 0) << made.err.toStdString();
    // The empty list is the host's default mode. Both modes use the same database, one after the
    // other.
    for (const QStringList& mode : {QStringList{}, QStringList{QStringLiteral("--modal")}}) {
        const ToolRun r =
            run(QStringLiteral("pcr1-host"),
                mode + QStringList{QStringLiteral("--offscreen"), QStringLiteral("--quit-after"),
                                   QStringLiteral("300"), QStringLiteral("--db"), db});
        // --quit-after 300 has the host leave by itself, far inside the 60 second limit of run().
        ASSERT_TRUE(r.finished);
        EXPECT_EQ(r.code, 0) << r.err.toStdString();
        // Qt's offscreen platform remarks on propagateSizeHints, and Qt complains about
        // XDG_RUNTIME_DIR when it is unset, as it is in this environment. Both streams are
        // searched, so moving the noise to the other one does not help.
        for (const char* noise : {"propagateSizeHints", "XDG_RUNTIME_DIR"})
            EXPECT_FALSE(r.err.contains(QLatin1String(noise)) || r.out.contains(QLatin1String(noise)))
                << r.err.toStdString();
    }
}

// The label preview draws with a graphic application object too, in a session without one.
TEST(ToolCommandLine, LabelPreviewShowsNoQtPlatformNoise) {
    QTemporaryDir dir;
    QFile zpl(dir.filePath(QStringLiteral("etiqueta.zpl")));
    ASSERT_TRUE(zpl.open(QIODevice::WriteOnly));
    zpl.write("^XA^FO20,20^A0N,40,40^FDPCR1^FS^XZ");
    // Closing writes out the buffered bytes; the preview tool is another process and reads the
    // file from disk.
    zpl.close();
    const ToolRun r =
        run(QStringLiteral("pcr1-label-preview"),
            {zpl.fileName(), QStringLiteral("-o"), dir.filePath(QStringLiteral("etiqueta.png"))});
    ASSERT_TRUE(r.finished);
    EXPECT_EQ(r.code, 0) << r.err.toStdString();
    // The picture must exist, otherwise a tool that drew nothing would pass for a quiet one.
    EXPECT_TRUE(QFile::exists(dir.filePath(QStringLiteral("etiqueta.png"))));
    EXPECT_FALSE(r.err.contains(QLatin1String("XDG_RUNTIME_DIR")) ||
                 r.out.contains(QLatin1String("XDG_RUNTIME_DIR")))
        << r.err.toStdString();
}

// A second stand-in service on the port of the first must not start: both would answer, one
// with a certificate the station does not trust.
TEST(ToolCommandLine, FakeServiceRefusesAPortInUse) {
    QTemporaryDir dir;
    const QString ready = dir.filePath(QStringLiteral("ready"));
    // Started directly instead of through run(), which would wait for it to end: this service has
    // to keep its port while the second one tries. It is declared after dir, so the folder
    // outlives the process object.
    QProcess first;
    first.start(pcr1::test::binDir() + QStringLiteral("/pcr1-fake-ecotrace"),
                {QStringLiteral("--exit-with-parent"), QStringLiteral("--port"), QStringLiteral("0"),
                 QStringLiteral("--cert-dir"), dir.filePath(QStringLiteral("cert")),
                 QStringLiteral("--ready-file"), ready});
    ASSERT_TRUE(first.waitForStarted(10000));
    int port = 0;
    // Port 0 lets the system pick a free port, and the ready file tells which. The file is opened
    // anew every 20 ms for up to 20 seconds; a line "PORT 40123" loses its first five characters
    // and gives 40123. A missing file or a line without a number leaves port at 0, and the loop
    // goes on.
    for (QDeadlineTimer deadline(20000); port == 0 && !deadline.hasExpired();) {
        QFile f(ready);
        if (f.open(QIODevice::ReadOnly))
            for (const QByteArray& line : f.readAll().split('\n'))
                if (line.startsWith("PORT "))
                    port = line.mid(5).toInt();
        if (first.state() == QProcess::NotRunning)
            break;
        QThread::msleep(20);
    }
    ASSERT_GT(port, 0) << first.readAllStandardError().toStdString();

    // The second service gets its own certificate folder, so the port is the only thing the two
    // share and the only reason to refuse.
    const ToolRun second = run(QStringLiteral("pcr1-fake-ecotrace"),
                               {QStringLiteral("--port"), QString::number(port), QStringLiteral("--cert-dir"),
                                dir.filePath(QStringLiteral("cert2"))},
                               withoutDisplay(), 30000);
    ASSERT_TRUE(second.finished) << "the second service started on the same port";
    EXPECT_EQ(second.code, 1);
    EXPECT_TRUE(second.err.contains(QStringLiteral("a porta %1 de 127.0.0.1 já está em uso").arg(port)))
        << second.err.toStdString();
    // The refusal must not cost the first service its life.
    EXPECT_EQ(first.state(), QProcess::Running);
    first.kill();
    first.waitForFinished(5000);
}

} // namespace
