// pcr1-host: loads libpcr1.so and drives it through its exports.
//
//   pcr1-host [--db PATH|URL] [--user NAME] [--company N] [--modal] [--script FILE]
//             [--offscreen] [--quit-after MS] [--lib PATH]
//
// The database password is read from PCR1_DB_PASSWORD only, never from the command line.
#include "library/exports/Pcr1Exports.h"
#include "platform/os/QtTranslations.h"

#include <QAction>
#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>
#include <QToolBar>

#include <cstdio>
#include <cstring>
#include <dlfcn.h>

namespace {

struct Plugin {
    Pcr1DBSyncXEFn DBSyncXE = nullptr;
    Pcr1SetEmpresaFn SetEmpresa = nullptr;
    Pcr1ExFFn ExF = nullptr;
    Pcr1LibExitFn LibExit = nullptr;
    Pcr1LastErrorFn LastError = nullptr;
    Pcr1RunScriptFn RunScript = nullptr;
    Pcr1OpenSearchDemoFn OpenSearchDemo = nullptr;

    QString lastError() const { return LastError ? QString::fromUtf8(LastError()) : QString(); }
};

bool g_showBoxes = true;

int fail(const QString& message) {
    std::fprintf(stderr, "pcr1-host: %s\n", message.toLocal8Bit().constData());
    if (g_showBoxes)
        QMessageBox::critical(nullptr, QStringLiteral("pcr1-host"), message);
    return 1;
}

bool wantsOffscreen(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--offscreen") == 0)
            return true;
    return qEnvironmentVariableIsEmpty("DISPLAY") && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

QString load(const QString& path, Plugin& p) {
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return QStringLiteral("Não foi possível carregar %1: %2")
            .arg(path, QString::fromLocal8Bit(dlerror()));
    const auto sym = [h](const char* name) { return dlsym(h, name); };
    p.DBSyncXE = reinterpret_cast<Pcr1DBSyncXEFn>(sym("DBSyncXE"));
    p.SetEmpresa = reinterpret_cast<Pcr1SetEmpresaFn>(sym("SetEmpresa"));
    p.ExF = reinterpret_cast<Pcr1ExFFn>(sym("Ex_F_PontoControleRastreabilidade1"));
    p.LibExit = reinterpret_cast<Pcr1LibExitFn>(sym("LibExit"));
    p.LastError = reinterpret_cast<Pcr1LastErrorFn>(sym("Pcr1LastError"));
    p.RunScript = reinterpret_cast<Pcr1RunScriptFn>(sym("Pcr1RunScript"));
    p.OpenSearchDemo = reinterpret_cast<Pcr1OpenSearchDemoFn>(sym("Pcr1OpenSearchDemo"));
    if (!p.DBSyncXE || !p.SetEmpresa || !p.ExF || !p.LibExit || !p.LastError)
        return QStringLiteral("%1 não exporta as funções esperadas.").arg(path);
    // A failure while loading (reported by the load hook) shows up here.
    const QString atLoad = p.lastError();
    if (!atLoad.isEmpty())
        return QStringLiteral("Falha ao iniciar a biblioteca: %1").arg(atLoad);
    return {};
}

// What the login's "SERVER NAME" gets for --db: files go to the embedded database.
QString serverNameFor(const QString& db) {
    if (db.startsWith(QLatin1String("sqlite:")) || db.startsWith(QLatin1String("postgresql://")))
        return db;
    if (db.startsWith(QLatin1String("oracle:")))
        return db.mid(7);
    if (QFileInfo::exists(db) || db.contains(QLatin1Char('/')) || db.endsWith(QLatin1String(".db")))
        return QStringLiteral("sqlite:") + QFileInfo(db).absoluteFilePath();
    return db;
}

// The login travels in the workstation's 8-bit code page.
bool toCodePage(const QString& text, QByteArray& out) {
    out.clear();
    for (QChar c : text) {
        if (c.unicode() > 0xFF)
            return false;
        out.append(char(c.unicode()));
    }
    return true;
}

void closeEverything() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w->isVisible())
            w->close();
}

} // namespace

int main(int argc, char** argv) {
    const bool offscreen = wantsOffscreen(argc, argv);
    if (offscreen && qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pcr1-host"));
    pcr1::os::installQtTranslations();
    g_showBoxes = !offscreen;

    QCommandLineParser cli;
    cli.setApplicationDescription(QStringLiteral("Host shell of the traceability station plug-in."));
    cli.addHelpOption();
    const QCommandLineOption dbOpt(
        QStringLiteral("db"), QStringLiteral("Database: file, sqlite:PATH, postgresql://URL or oracle:TNS."),
        QStringLiteral("db"));
    const QCommandLineOption userOpt(QStringLiteral("user"), QStringLiteral("Database user."),
                                     QStringLiteral("name"), QStringLiteral("pcr1"));
    const QCommandLineOption companyOpt(QStringLiteral("company"), QStringLiteral("Company code."),
                                        QStringLiteral("n"), QStringLiteral("1"));
    const QCommandLineOption modalOpt(QStringLiteral("modal"),
                                      QStringLiteral("Open the station modally at once."));
    const QCommandLineOption scriptOpt(QStringLiteral("script"),
                                       QStringLiteral("Run a station script and exit with its result."),
                                       QStringLiteral("file"));
    const QCommandLineOption offOpt(QStringLiteral("offscreen"), QStringLiteral("Render off-screen."));
    const QCommandLineOption quitOpt(QStringLiteral("quit-after"),
                                     QStringLiteral("Close every window after MS milliseconds."),
                                     QStringLiteral("ms"));
    const QCommandLineOption libOpt(QStringLiteral("lib"), QStringLiteral("Path of libpcr1.so."),
                                    QStringLiteral("path"));
    cli.addOptions({dbOpt, userOpt, companyOpt, modalOpt, scriptOpt, offOpt, quitOpt, libOpt});
    cli.process(app);
    if (cli.isSet(scriptOpt))
        g_showBoxes = false;

    bool companyOk = false;
    const long long company = cli.value(companyOpt).toLongLong(&companyOk);
    if (!companyOk)
        return fail(QStringLiteral("--company espera um número: %1").arg(cli.value(companyOpt)));

    QString db = cli.value(dbOpt);
    if (db.isEmpty()) {
        db = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                 .filePath(QStringLiteral("pcr1/demo.db"));
        if (!QFileInfo::exists(db)) {
            QDir().mkpath(QFileInfo(db).absolutePath());
            const QString builder =
                QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("pcr1-demo-db"));
            if (!QFileInfo(builder).isExecutable())
                return fail(
                    QStringLiteral("Banco de demonstração ausente e %1 não encontrado.").arg(builder));
            std::fprintf(stderr, "pcr1-host: criando o banco de demonstração %s\n",
                         db.toLocal8Bit().constData());
            if (QProcess::execute(builder, {db}) != 0)
                return fail(QStringLiteral("Não foi possível criar o banco de demonstração %1.").arg(db));
        }
    }

    QString libPath = cli.value(libOpt);
    if (libPath.isEmpty())
        libPath = qEnvironmentVariable("PCR1_LIBRARY");
    if (libPath.isEmpty())
        libPath = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("../lib/libpcr1.so"));
    Plugin plugin;
    if (const QString err = load(QDir::cleanPath(libPath), plugin); !err.isEmpty())
        return fail(err);

    if (cli.isSet(quitOpt)) {
        const int ms = cli.value(quitOpt).toInt();
        auto* t = new QTimer(&app);
        t->setInterval(ms > 0 ? ms : 1);
        // Modal dialogs may open one after another; keep closing until the shell is done.
        QObject::connect(t, &QTimer::timeout, [] { closeEverything(); });
        t->start();
    }

    const QString login =
        QStringLiteral("SERVER NAME=") + serverNameFor(db) + QStringLiteral("\r\nUSER NAME=") +
        cli.value(userOpt) + QStringLiteral("\r\nPASSWORD=") + qEnvironmentVariable("PCR1_DB_PASSWORD") +
        QStringLiteral("\r\nDEFAULT COMPANY=") + QString::number(company) + QStringLiteral("\r\n");
    QByteArray loginBytes;
    if (!toCodePage(login, loginBytes))
        return fail(QStringLiteral("O login contém caracteres fora da página de código da estação."));
    plugin.DBSyncXE(0, 0, loginBytes.constData());
    if (const QString err = plugin.lastError(); !err.isEmpty())
        return fail(err);

    if (cli.isSet(scriptOpt)) {
        const int code =
            plugin.RunScript ? plugin.RunScript(QFile::encodeName(cli.value(scriptOpt)).constData()) : 2;
        const QString err = plugin.lastError();
        plugin.LibExit();
        if (!err.isEmpty())
            return fail(err);
        return code;
    }

    if (cli.isSet(modalOpt)) {
        plugin.ExF(0, true);
        const QString err = plugin.lastError();
        plugin.LibExit();
        if (!err.isEmpty())
            return fail(err);
        return 0;
    }

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("pcr1-host — %1").arg(db));
    auto* info = new QLabel(QStringLiteral("Banco: %1\nEmpresa: %2").arg(db).arg(company));
    info->setMargin(16);
    window.setCentralWidget(info);
    const auto report = [&window, &plugin] {
        const QString err = plugin.lastError();
        if (!err.isEmpty()) {
            std::fprintf(stderr, "pcr1-host: %s\n", err.toLocal8Bit().constData());
            if (g_showBoxes)
                QMessageBox::warning(&window, QStringLiteral("pcr1-host"), err);
        }
    };
    QMenu* station = window.menuBar()->addMenu(QStringLiteral("&Estação"));
    QAction* modal = station->addAction(QStringLiteral("Abrir (&modal)"), [&] {
        plugin.ExF(0, true);
        report();
    });
    QAction* modeless = station->addAction(QStringLiteral("Abrir (&não modal)"), [&] {
        plugin.ExF(0, false);
        report();
    });
    QAction* changeCompany = station->addAction(QStringLiteral("Trocar &empresa..."), [&] {
        bool ok = false;
        const int n =
            QInputDialog::getInt(&window, QStringLiteral("Empresa"), QStringLiteral("Código da empresa:"),
                                 int(company), 0, 999999, 1, &ok);
        if (!ok)
            return;
        plugin.SetEmpresa(double(n));
        report();
        if (plugin.lastError().isEmpty())
            info->setText(QStringLiteral("Banco: %1\nEmpresa: %2").arg(db).arg(n));
    });
    station->addSeparator();
    QAction* exit = station->addAction(QStringLiteral("&Sair"), [&] { window.close(); });
    QMenu* searches = window.menuBar()->addMenu(QStringLiteral("&Pesquisas"));
    searches->addAction(QStringLiteral("Raças (seleção simples)"), [&] {
        if (plugin.OpenSearchDemo)
            plugin.OpenSearchDemo(0);
        report();
    });
    searches->addAction(QStringLiteral("Lotes do dia (seleção múltipla)"), [&] {
        if (plugin.OpenSearchDemo)
            plugin.OpenSearchDemo(1);
        report();
    });
    QToolBar* bar = window.addToolBar(QStringLiteral("Estação"));
    bar->addActions({modal, modeless, changeCompany, exit});
    window.resize(520, 200);
    window.show();

    QApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(&app, &QApplication::aboutToQuit, [&plugin] { plugin.LibExit(); });
    // Closing the main window ends the session, even with non-modal stations still open.
    struct CloseWatcher : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            if (e->type() == QEvent::Close)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return false;
        }
    } watcher;
    window.installEventFilter(&watcher);
    return app.exec();
}
