// pcr1-host: loads libpcr1.so and drives it through its exports.
//
//   pcr1-host [--db PATH|URL] [--user NAME] [--company N] [--modal] [--script FILE]
//             [--offscreen] [--quit-after MS] [--lib PATH]
//
// The database password is read from PCR1_DB_PASSWORD only, never from the command line.
// Without a display it runs only off-screen (--script or --offscreen, or a QT_QPA_PLATFORM
// of the caller's choosing); otherwise it says so and exits.
#include "Pcr1Version.h"
#include "platform/os/QtMessages.h"
#include "platform/os/QtTranslations.h"
#include "plugin/Pcr1Exports.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QLabel>
#include <QMainWindow>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStringEncoder>
#include <QTimer>
#include <QToolBar>

#include <algorithm>
#include <cstdio>
#include <dlfcn.h>
#include <iterator>

namespace {

// The library's entry points as load() finds them. RunScript and OpenSearchDemo may stay null
// after a successful load, so their callers test them first; load() insists on the other five.
struct Plugin {
    Pcr1DBSyncXEFn DBSyncXE = nullptr;
    Pcr1SetEmpresaFn SetEmpresa = nullptr;
    Pcr1ExFFn ExF = nullptr;
    Pcr1LibExitFn LibExit = nullptr;
    Pcr1LastErrorFn LastError = nullptr;
    Pcr1RunScriptFn RunScript = nullptr;
    Pcr1OpenSearchDemoFn OpenSearchDemo = nullptr;

    // Converts the library's text into a QString of its own, which stays valid whatever the
    // library does next. The callers take an empty result to mean that the call before it
    // succeeded.
    QString lastError() const { return LastError ? QString::fromUtf8(LastError()) : QString(); }
};

// main() clears this, before anything can call fail(), when the run is scripted or off-screen.
bool g_showBoxes = true;

// Needs the application object, since it may open a message box; errors found before that object
// exists are printed directly in main(). The result is the exit code, so callers can write "return
// fail(...)".
int fail(const QString& message) {
    std::fprintf(stderr, "pcr1-host: %s\n", message.toLocal8Bit().constData());
    if (g_showBoxes)
        QMessageBox::critical(nullptr, QStringLiteral("pcr1-host"), message);
    return 1;
}

// PCR1_INSTALLED_PLUGIN_FULL is joined in at compile time and so has to be a string literal.
const char kUsage[] =
    "uso: pcr1-host [--db BANCO] [--user USUARIO] [--company N] [--modal] [--script ROTEIRO]\n"
    "               [--offscreen] [--quit-after MS] [--lib CAMINHO]\n"
    "  Janela de teste que carrega libpcr1.so e chama suas funções como o sistema da planta.\n"
    "  --db: banco: arquivo SQLite (CAMINHO.db ou sqlite:CAMINHO), postgresql://USUARIO@HOST:PORTA/BANCO\n"
    "        ou identificador Oracle (oracle:IDENT); sem ele, o banco de demonstração em\n"
    "        ~/.local/share/pcr1/demo.db (criado se faltar)\n"
    "  --user: usuário do banco (padrão pcr1); a senha vem só da variável PCR1_DB_PASSWORD\n"
    "  --company: código da empresa (padrão 1)\n"
    "  --modal: abre a estação na hora, modal, e sai quando ela fecha\n"
    "  --script: roda o roteiro na estação e sai com o resultado; sem tela, roda fora da tela\n"
    "            (a linguagem está em docs/scripted-mode.md)\n"
    "  --offscreen: desenha fora da tela (sem janela visível)\n"
    "  --quit-after: fecha todas as janelas depois de MS milissegundos\n"
    "  --lib: caminho de libpcr1.so (padrão: PCR1_LIBRARY, ../lib/libpcr1.so ao lado deste programa\n"
    "         ou, instalado, " PCR1_INSTALLED_PLUGIN_FULL ")\n"
    "  --version: mostra a versão\n";

// Numbers stay text here so that main() can quote a bad one in its message, and can tell a missing
// --quit-after from one of 0.
struct Options {
    QString db;
    QString user = QStringLiteral("pcr1");
    QString company = QStringLiteral("1");
    QString script;
    QString lib;
    QString quitAfter;
    bool modal = false;
    bool offscreen = false;
    bool help = false;
};

// What is wrong with the command line, or empty. Read before the application object exists,
// so that --help and the missing-display advice need no display.
QString parseArguments(const QStringList& args, Options& o) {
    struct Valued {
        const char* name;
        QString* target;
    };
    // Options that take a value, each with the field it fills. A new one needs only a row here and
    // a line in kUsage; if an option is repeated, the last value wins.
    const Valued valued[] = {{"--db", &o.db},         {"--user", &o.user}, {"--company", &o.company},
                             {"--script", &o.script}, {"--lib", &o.lib},   {"--quit-after", &o.quitAfter}};
    for (int i = 0; i < args.size(); ++i) {
        QString a = args[i];
        QString inlineValue;
        bool hasInline = false;
        // Accepts "--db=X" as well as "--db X". The cut is at the first '=', so
        // "--db=sqlite:/a=b.db" gives the name "--db" and the value "sqlite:/a=b.db".
        if (a.startsWith(QLatin1String("--")) && a.contains(QLatin1Char('='))) {
            inlineValue = a.mid(a.indexOf(QLatin1Char('=')) + 1);
            a = a.left(a.indexOf(QLatin1Char('=')));
            hasInline = true;
        }
        const auto flag = [&](const char* name, bool& target) {
            if (a != QLatin1String(name))
                return false;
            target = true;
            return true;
        };
        // A switch takes no value: "--modal=1" skips this test, is not in the table either, and
        // ends as an unknown option.
        if (!hasInline && (flag("--modal", o.modal) || flag("--offscreen", o.offscreen) ||
                           flag("--help", o.help) || flag("-h", o.help)))
            continue;
        const Valued* v = std::find_if(std::begin(valued), std::end(valued),
                                       [&](const Valued& x) { return a == QLatin1String(x.name); });
        if (v == std::end(valued))
            return QStringLiteral("opção desconhecida: %1").arg(args[i]);
        if (hasInline) {
            *v->target = inlineValue;
        } else {
            // The next argument is taken whatever it looks like, so "--user --modal" sets the user
            // to "--modal".
            if (i + 1 >= args.size())
                return QStringLiteral("falta o valor de %1").arg(a);
            *v->target = args[++i];
        }
    }
    return {};
}

// Looks only at the environment and tries no connection; a variable that is set but empty counts
// as missing.
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// Returns an error text, or empty on success. RTLD_NOW makes unresolved symbols fail here, with a
// message from dlerror(), and not in the middle of a later call. The handle is never closed, so
// the pointers in Plugin stay valid until the process ends.
QString load(const QString& path, Plugin& p) {
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h)
        return QStringLiteral("Não foi possível carregar %1: %2")
            .arg(path, QString::fromLocal8Bit(dlerror()));
    const auto sym = [h](const char* name) { return dlsym(h, name); };
    // dlsym() returns an untyped address, so nothing checks these casts: each type in
    // Pcr1Exports.h must match what the library really exports under that name.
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
    // The prefixes are tested before the file checks, so a full address is never taken for a path
    // because of its slashes.
    if (db.startsWith(QLatin1String("sqlite:")) || db.startsWith(QLatin1String("postgresql://")))
        return db;
    // Drops the seven characters of "oracle:", so "oracle:PROD" becomes "PROD".
    if (db.startsWith(QLatin1String("oracle:")))
        return db.mid(7);
    // Any one sign of a file is enough: it exists, has a slash or ends in ".db". From /tmp,
    // "demo.db" becomes "sqlite:/tmp/demo.db" even before the file exists, and the absolute path
    // no longer depends on the current folder.
    if (QFileInfo::exists(db) || db.contains(QLatin1Char('/')) || db.endsWith(QLatin1String(".db")))
        return QStringLiteral("sqlite:") + QFileInfo(db).absoluteFilePath();
    // A bare name such as "PROD" goes through unchanged, unless the current folder holds a file of
    // that name, which the test above picks up.
    return db;
}

// The login travels in the workstation's 8-bit code page (Windows-1252, as the plug-in reads it:
// "€" and the other characters at 0x80-0x9F included).
bool toCodePage(const QString& text, QByteArray& out) {
    QStringEncoder encoder("windows-1252");
    // The conversion runs at this assignment, so hasError() has an answer only after it. A
    // character with no place in the code page makes the function return false.
    out = encoder.encode(text);
    return encoder.isValid() && !encoder.hasError();
}

// Hidden top-level widgets are passed over. A window may refuse to close, which is one reason the
// --quit-after timer keeps calling this.
void closeEverything() {
    const auto windows = QApplication::topLevelWidgets();
    for (QWidget* w : windows)
        if (w->isVisible())
            w->close();
}

} // namespace

int main(int argc, char** argv) {
    if (pcr1::versionAsked(argc, argv, "pcr1-host"))
        return 0;
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    // Everything down to the QApplication below works without a display and reports errors on the
    // console, with exit code 2 for a bad command line.
    Options opt;
    if (const QString error = parseArguments(args, opt); !error.isEmpty()) {
        std::fprintf(stderr, "pcr1-host: %s\n%s", error.toLocal8Bit().constData(), kUsage);
        return 2;
    }
    if (opt.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    bool companyOk = false;
    const long long company = opt.company.toLongLong(&companyOk);
    if (!companyOk) {
        std::fprintf(stderr, "pcr1-host: --company espera um número: %s\n%s",
                     opt.company.toLocal8Bit().constData(), kUsage);
        return 2;
    }
    // Starts true because an absent option skips the conversion and must not count as an error.
    bool quitOk = true;
    const int quitAfterMs = opt.quitAfter.isEmpty() ? 0 : opt.quitAfter.toInt(&quitOk);
    if (!quitOk || quitAfterMs < 0) {
        std::fprintf(stderr, "pcr1-host: --quit-after espera milissegundos: %s\n%s",
                     opt.quitAfter.toLocal8Bit().constData(), kUsage);
        return 2;
    }
    const bool scripted = !opt.script.isEmpty();
    // Read before the qputenv() below, which would otherwise make our own choice look like the
    // caller's.
    const bool platformChosen = !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
    if (!hasDisplay() && !platformChosen && !scripted && !opt.offscreen) {
        // The window would open where nobody sees it and wait for ever.
        std::fputs("pcr1-host: não há tela (as variáveis DISPLAY e WAYLAND_DISPLAY estão vazias), então a "
                   "janela da estação não teria onde aparecer.\n"
                   "  Para a demonstração sem tela:  scripts/run-demo-offscreen\n"
                   "  Para rodar um roteiro na estação:  pcr1-host --db BANCO --script ROTEIRO "
                   "(docs/scripted-mode.md)\n"
                   "  Numa máquina com tela, rode-o numa sessão gráfica (ou com ssh -X).\n",
                   stderr);
        return 1;
    }
    // Without a display this is true even when the caller chose a platform: that choice is kept,
    // but message boxes are still turned off.
    const bool offscreen = opt.offscreen || !hasDisplay() || qgetenv("QT_QPA_PLATFORM") == "offscreen";
    // Has to come before the QApplication, which picks its platform while it is constructed.
    if (offscreen && !platformChosen)
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pcr1::os::silenceQtPlatformNoise();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pcr1-host"));
    pcr1::os::installQtTranslations();
    // A box nobody can see would wait for ever.
    g_showBoxes = !offscreen && !scripted;

    QString db = opt.db;
    if (db.isEmpty()) {
        db = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation))
                 .filePath(QStringLiteral("pcr1/demo.db"));
        // An existing demonstration database is used as it is; the builder runs only when the file
        // is missing.
        if (!QFileInfo::exists(db)) {
            QDir().mkpath(QFileInfo(db).absolutePath());
            const QString builder =
                QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("pcr1-demo-db"));
            if (!QFileInfo(builder).isExecutable())
                return fail(
                    QStringLiteral("Banco de demonstração ausente e %1 não encontrado.").arg(builder));
            std::fprintf(stderr, "pcr1-host: criando o banco de demonstração %s\n",
                         db.toLocal8Bit().constData());
            // Waits for the builder to end. execute() returns a negative number if the program
            // can't start or crashes, so the one comparison covers those cases as well as a
            // failing exit code.
            if (QProcess::execute(builder, {db}) != 0)
                return fail(QStringLiteral("Não foi possível criar o banco de demonstração %1.").arg(db));
        }
    }

    // The first source that gives a path wins: --lib, then PCR1_LIBRARY, then the two places
    // relative to this program. A path from --lib or the variable is not checked here; a wrong one
    // shows up as the load error.
    QString libPath = opt.lib;
    if (libPath.isEmpty())
        libPath = qEnvironmentVariable("PCR1_LIBRARY");
    if (libPath.isEmpty()) {
        // The build folder's layout first, then where the package puts it.
        const QDir here(QApplication::applicationDirPath());
        libPath = here.filePath(QStringLiteral("../lib/libpcr1.so"));
        if (!QFileInfo::exists(libPath))
            libPath = here.filePath(QStringLiteral(PCR1_INSTALLED_PLUGIN));
    }
    Plugin plugin;
    if (const QString err = load(QDir::cleanPath(libPath), plugin); !err.isEmpty())
        return fail(err);

    // Tests the text and not the number, so "--quit-after 0" still closes the windows, while
    // leaving the option out never does. The timer is started before the library calls below
    // because those may block in dialogs with event loops of their own, where it has to fire too.
    if (!opt.quitAfter.isEmpty()) {
        auto* t = new QTimer(&app);
        // An interval of 0 would fire on every turn of the event loop, so 1 ms is the least.
        t->setInterval(quitAfterMs > 0 ? quitAfterMs : 1);
        // Modal dialogs may open one after another; keep closing until the shell is done.
        QObject::connect(t, &QTimer::timeout, [] { closeEverything(); });
        t->start();
    }

    // One KEY=value pair per line, each ended by CR LF, such as "USER NAME=pcr1". If
    // PCR1_DB_PASSWORD is not set, the PASSWORD line is sent with an empty value.
    const QString login = QStringLiteral("SERVER NAME=") + serverNameFor(db) +
                          QStringLiteral("\r\nUSER NAME=") + opt.user + QStringLiteral("\r\nPASSWORD=") +
                          qEnvironmentVariable("PCR1_DB_PASSWORD") + QStringLiteral("\r\nDEFAULT COMPANY=") +
                          QString::number(company) + QStringLiteral("\r\n");
    QByteArray loginBytes;
    if (!toCodePage(login, loginBytes))
        return fail(QStringLiteral("O login contém caracteres fora da página de código da estação."));
    // The login comes before any other use of the library, and its failure ends the program in all
    // three modes: scripted, modal and with the window.
    plugin.DBSyncXE(0, 0, loginBytes.constData());
    if (const QString err = plugin.lastError(); !err.isEmpty())
        return fail(err);

    if (scripted) {
        // A library without the script export gives exit code 2.
        const int code = plugin.RunScript ? plugin.RunScript(QFile::encodeName(opt.script).constData()) : 2;
        // Read before LibExit(), so that nothing done while shutting down can replace the message.
        // An error text outranks the script's own result: the exit code is then 1.
        const QString err = plugin.lastError();
        plugin.LibExit();
        if (!err.isEmpty())
            return fail(err);
        return code;
    }

    if (opt.modal) {
        // The same order as for a script: run the station, fetch the error, shut the library down,
        // and only then report.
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
    // Called after each library call made from the menus. It always prints to stderr and adds a
    // box only when someone can see it. Like the menu handlers, it refers to locals of main(),
    // which live until app.exec() has returned.
    const auto report = [&window, &plugin] {
        const QString err = plugin.lastError();
        if (!err.isEmpty()) {
            std::fprintf(stderr, "pcr1-host: %s\n", err.toLocal8Bit().constData());
            if (g_showBoxes)
                QMessageBox::warning(&window, QStringLiteral("pcr1-host"), err);
        }
    };
    // Follows the company the library last accepted, so that the day view opens for that one and
    // not for the one given at the start.
    long long currentCompany = company;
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
        // The export takes a double; the dialog's range, 0 to 999999, is represented in it
        // exactly.
        plugin.SetEmpresa(double(n));
        report();
        // If the library refuses the change, both currentCompany and the label keep the old
        // company.
        if (plugin.lastError().isEmpty())
            currentCompany = n;
        if (plugin.lastError().isEmpty())
            info->setText(QStringLiteral("Banco: %1\nEmpresa: %2").arg(db).arg(n));
    });
    station->addSeparator();
    QAction* exit = station->addAction(QStringLiteral("&Sair"), [&] { window.close(); });
    QMenu* searches = window.menuBar()->addMenu(QStringLiteral("&Pesquisas"));
    searches->addAction(QStringLiteral("Raças (seleção simples)"), [&] {
        // If the library lacks this export, the menu entry opens nothing.
        if (plugin.OpenSearchDemo)
            plugin.OpenSearchDemo(0);
        report();
    });
    searches->addAction(QStringLiteral("Lotes do dia (seleção múltipla)"), [&] {
        if (plugin.OpenSearchDemo)
            plugin.OpenSearchDemo(1);
        report();
    });
    // The day view is a program of its own beside the shell (it reads on its own read-only connection
    // and keeps refreshing while the station works); the shell only starts it.
    QMenu* views = window.menuBar()->addMenu(QStringLiteral("P&ainel"));
    QAction* dayView = views->addAction(QStringLiteral("Painel do &Dia"), [&] {
        const QString tool = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("pcr1-painel"));
        // Passes db in the form the user gave and not as serverNameFor() rewrites it. The password
        // is left out of the arguments; the new process inherits this one's environment,
        // PCR1_DB_PASSWORD included.
        QStringList args{QStringLiteral("--db"), db, QStringLiteral("--empresa"),
                         QString::number(currentCompany)};
        if (!opt.user.isEmpty())
            args << QStringLiteral("--user") << opt.user;
        // A detached process goes on after the shell has closed. The result tells only whether it
        // could be started, not whether it then opened the database.
        if (!QProcess::startDetached(tool, args))
            QMessageBox::warning(&window, QStringLiteral("Painel do Dia"),
                                 QStringLiteral("Não foi possível abrir o Painel do Dia (%1).").arg(tool));
    });
    dayView->setObjectName(QStringLiteral("acaoPainelDoDia"));
    QMenu* help = window.menuBar()->addMenu(QStringLiteral("&Ajuda"));
    help->addAction(QStringLiteral("&Sobre o pcr1..."), [&window] {
        QMessageBox::about(&window, QStringLiteral("Sobre o pcr1"),
                           QStringLiteral("pcr1 — Ponto de Controle da Rastreabilidade #1\nVersão %1")
                               .arg(QStringLiteral(PCR1_VERSION)));
    });
    QToolBar* bar = window.addToolBar(QStringLiteral("Estação"));
    // The tool bar shares the menu's action objects, so each handler exists once and serves both.
    bar->addActions({modal, modeless, changeCompany, dayView, exit});
    window.resize(520, 200);
    window.show();

    // Leaves the decision to quit to the CloseWatcher below, so it hangs on the main window alone
    // and not on which window happens to close last.
    QApplication::setQuitOnLastWindowClosed(false);
    // Shuts the library down while the application object and the windows still exist. The
    // scripted and modal runs return before app.exec() and so call LibExit() themselves.
    QObject::connect(&app, &QApplication::aboutToQuit, [&plugin] { plugin.LibExit(); });
    // Closing the main window ends the session, even with non-modal stations still open.
    struct CloseWatcher : QObject {
        bool eventFilter(QObject*, QEvent* e) override {
            // The quit is queued with a zero timer so that the close event is fully handled first;
            // returning false lets the window process it as usual. The --quit-after timer ends the
            // session by this way too, as it closes the main window.
            if (e->type() == QEvent::Close)
                QTimer::singleShot(0, qApp, &QCoreApplication::quit);
            return false;
        }
    } watcher;
    window.installEventFilter(&watcher);
    return app.exec();
}
