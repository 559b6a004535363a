// The plug-in as the host sees it: loaded with dlopen, driven through its C exports only.
#include "plugin/Pcr1Exports.h"

#include "../support/TestSupport.h"

#include "tests/fixtures/HostDb.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <memory>

namespace {

struct Plugin {
    void* handle = nullptr;
    Pcr1DBSyncXEFn DBSyncXE = nullptr;
    Pcr1SetEmpresaFn SetEmpresa = nullptr;
    Pcr1ExFFn ExF = nullptr;
    Pcr1LibExitFn LibExit = nullptr;
    Pcr1LastErrorFn LastError = nullptr;

    QString error() const { return QString::fromUtf8(LastError()); }
};

QString libraryPath() {
    return QDir(pcr1::test::libDir()).filePath(QStringLiteral("libpcr1.so"));
}

// Loaded once per process, like a host does; never unloaded.
Plugin& plugin() {
    static Plugin p = [] {
        Plugin q;
        q.handle = dlopen(QFile::encodeName(libraryPath()).constData(), RTLD_NOW | RTLD_LOCAL);
        if (!q.handle)
            return q;
        q.DBSyncXE = reinterpret_cast<Pcr1DBSyncXEFn>(dlsym(q.handle, "DBSyncXE"));
        q.SetEmpresa = reinterpret_cast<Pcr1SetEmpresaFn>(dlsym(q.handle, "SetEmpresa"));
        q.ExF = reinterpret_cast<Pcr1ExFFn>(dlsym(q.handle, "Ex_F_PontoControleRastreabilidade1"));
        q.LibExit = reinterpret_cast<Pcr1LibExitFn>(dlsym(q.handle, "LibExit"));
        q.LastError = reinterpret_cast<Pcr1LastErrorFn>(dlsym(q.handle, "Pcr1LastError"));
        return q;
    }();
    return p;
}

[[maybe_unused]] void closeModalSoon() {
    auto* t = new QTimer(qApp);
    QObject::connect(t, &QTimer::timeout, t, [t] {
        if (QWidget* w = QApplication::activeModalWidget()) {
            w->close();
            t->deleteLater();
        }
    });
    t->start(50);
}

// The demo plant in a file other processes can open.
std::unique_ptr<pcr1::fixtures::HostDb> demoDatabase() {
    return std::make_unique<pcr1::fixtures::HostDb>(pcr1::fixtures::HostDb::File,
                                                    pcr1::fixtures::HostDb::Demo, QDate::currentDate());
}

} // namespace

// One test: the host's order ends with LibExit, after which the plug-in is spent.
TEST(Exports, HostOrderThroughDlopen) {
    Plugin& p = plugin();
    ASSERT_NE(p.handle, nullptr) << dlerror();
    ASSERT_TRUE(p.DBSyncXE && p.SetEmpresa && p.ExF && p.LibExit && p.LastError);
    EXPECT_NE(dlsym(p.handle, "Pcr1RunScript"), nullptr);
    EXPECT_NE(dlsym(p.handle, "Pcr1OpenSearchDemo"), nullptr);
    // Our own symbols stay inside.
    EXPECT_EQ(dlsym(p.handle, "_ZN4pcr114Global_LibraryE"), nullptr);
    EXPECT_EQ(p.error(), QString()) << "load hook";

    // Failures come back as text; nothing crashes.
    p.DBSyncXE(0, 0, nullptr);
    EXPECT_TRUE(p.error().contains(QStringLiteral("SERVER NAME"))) << p.error().toStdString();
    p.DBSyncXE(0, 0, "SERVER NAME=sqlite:/nonexistent/x.db\r\nPASSWORD=Segredo9\r\n");
    EXPECT_TRUE(p.error().contains(QStringLiteral("não encontrado"))) << p.error().toStdString();
    EXPECT_FALSE(p.error().contains(QStringLiteral("Segredo9")));
    p.SetEmpresa(1);
    EXPECT_FALSE(p.error().isEmpty());
    p.ExF(0, false);
    EXPECT_FALSE(p.error().isEmpty());

    const auto db = demoDatabase();
    const QByteArray login = "server name=sqlite:" + QFile::encodeName(db->path()) +
                             "\r\nuser name=op\r\npassword=x=y\r\ndefault company=1\r\n";
    p.DBSyncXE(0, 0, login.constData());
    ASSERT_EQ(p.error(), QString());
    p.SetEmpresa(2);
    EXPECT_EQ(p.error(), QString());

    // Non-modal: shown, and it stays after the call returns; each call makes a screen of its own.
    const auto shownCount = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() ? 1 : 0;
        return n;
    };
    const int before = shownCount();
    p.ExF(0, false);
    EXPECT_EQ(p.error(), QString());
    p.ExF(0, false);
    EXPECT_EQ(p.error(), QString());
    EXPECT_EQ(shownCount(), before + 2);
    // Modal: the clocks agree, so the screen opens; closing it returns.
    closeModalSoon();
    p.ExF(0, true);
    EXPECT_EQ(p.error(), QString());

    const auto visible = [] {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->isVisible() ? 1 : 0;
        return n;
    };
    const int shownBeforeExit = visible();
    p.LibExit();
    EXPECT_EQ(p.error(), QString());
    // A station still open non-modally is not closed by LibExit.
    EXPECT_EQ(visible(), shownBeforeExit);
    // ... but it no longer uses the connection LibExit closed: F3 (the lot search, a query and
    // a dialog) and a typed wedge read do nothing, where they used a freed connection before.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || w->objectName() != QLatin1String("F_PontoControleRastreabilidade1"))
            continue;
        closeModalSoon();
        for (const auto& [key, text] : {std::pair{int(Qt::Key_F3), QString()},
                                        {int(Qt::Key_X), QStringLiteral("X")},
                                        {int(Qt::Key_F), QStringLiteral("F")},
                                        {int(Qt::Key_3), QStringLiteral("3")},
                                        {int(Qt::Key_Return), QStringLiteral("\r")}}) {
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
            QApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : w, &press);
            QApplication::processEvents();
        }
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(w->isVisible());
    }
    p.SetEmpresa(1);
    EXPECT_EQ(p.error(), QStringLiteral("Biblioteca não inicializada."));
}

namespace {

struct HostRun {
    int code = -1;
    QString out;
};

HostRun host(const QStringList& args, const QProcessEnvironment& extra = {}) {
    QProcess proc;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    for (const QString& k : extra.keys())
        env.insert(k, extra.value(k));
    proc.setProcessEnvironment(env);
    proc.setProcessChannelMode(QProcess::MergedChannels);
    proc.start(QDir(pcr1::test::binDir()).filePath(QStringLiteral("pcr1-host")), args);
    if (!proc.waitForFinished(60000)) {
        proc.kill();
        proc.waitForFinished();
        return {-2, QString::fromLocal8Bit(proc.readAll())};
    }
    return {proc.exitStatus() == QProcess::NormalExit ? proc.exitCode() : -3,
            QString::fromLocal8Bit(proc.readAll())};
}

} // namespace

TEST(HostShell, BadDatabasesFailWithAMessageAndWithoutThePassword) {
    QTemporaryDir dir;
    const QString text = dir.filePath(QStringLiteral("notes.db"));
    {
        QFile f(text);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("not a database\n");
    }
    QProcessEnvironment env;
    env.insert(QStringLiteral("PCR1_DB_PASSWORD"), QStringLiteral("Segredo9=x"));
    const struct {
        QString db;
        const char* expected;
    } cases[] = {{dir.filePath(QStringLiteral("missing.db")), "não encontrado"},
                 {text, "not a database"},
                 {QStringLiteral("sqlite:") + dir.path(), "não é um arquivo"}};
    for (const auto& c : cases) {
        const HostRun r = host(
            {QStringLiteral("--offscreen"), QStringLiteral("--modal"), QStringLiteral("--db"), c.db}, env);
        EXPECT_NE(r.code, 0) << c.db.toStdString();
        EXPECT_GT(r.code, 0) << "crashed: " << r.out.toStdString();
        EXPECT_TRUE(r.out.contains(QString::fromUtf8(c.expected))) << r.out.toStdString();
        EXPECT_FALSE(r.out.contains(QStringLiteral("Segredo9"))) << r.out.toStdString();
    }
}

TEST(HostShell, ModalStationStartsOffscreenAndIsClosedByTheTimeout) {
    const auto db = demoDatabase();
    // 1 ms closes the station while it is still opening: it used to hide before its modal loop
    // began and the host waited for ever.
    for (const char* ms : {"300", "1"}) {
        SCOPED_TRACE(ms);
        const HostRun r =
            host({QStringLiteral("--offscreen"), QStringLiteral("--modal"), QStringLiteral("--quit-after"),
                  QString::fromLatin1(ms), QStringLiteral("--db"), db->path()});
        EXPECT_EQ(r.code, 0) << r.out.toStdString();
    }
}

TEST(HostShell, MainWindowStartsAndTheTimeoutEndsTheSession) {
    const auto db = demoDatabase();
    const HostRun r =
        host({QStringLiteral("--offscreen"), QStringLiteral("--quit-after"), QStringLiteral("300"),
              QStringLiteral("--company"), QStringLiteral("2"), QStringLiteral("--db"), db->path()});
    EXPECT_EQ(r.code, 0) << r.out.toStdString();
}

// The login reaches the plug-in in the workstation's code page, Windows-1252: "€" (0x80) is in
// it and goes through; a character outside it is refused before the plug-in sees the login.
TEST(HostShell, LoginTravelsInTheWorkstationsCodePage) {
    const auto db = demoDatabase();
    const struct {
        const char* senha;
        bool aceita;
    } cases[] = {{"Senha€9", true}, {"Ação§9", true}, {"Senha中9", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.senha);
        QProcessEnvironment env;
        env.insert(QStringLiteral("PCR1_DB_PASSWORD"), QString::fromUtf8(c.senha));
        const HostRun r = host({QStringLiteral("--offscreen"), QStringLiteral("--quit-after"),
                                QStringLiteral("100"), QStringLiteral("--db"), db->path()},
                               env);
        if (c.aceita) {
            EXPECT_EQ(r.code, 0) << r.out.toStdString();
        } else {
            EXPECT_GT(r.code, 0) << r.out.toStdString();
            EXPECT_TRUE(r.out.contains(QStringLiteral("fora da página de código"))) << r.out.toStdString();
        }
    }
}
