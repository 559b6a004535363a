// The plug-in's entry point: the exports the host application calls, and what happens when the
// host loads us. It is the one place that knows every area (library, dialogs, peripherals,
// station, host database), so nothing below it includes it.
//
// Lifecycle, step by step:
//   load      (pcr1Load)   the toolkit (the host's application object, or ours), every handler
//                          (installHandlers), the session object with its connection closed,
//                          the search dialogs (hidden, until LibExit), the date format, the
//                          embedded database's host routines. Nothing touches the database.
//   DBSyncXE               the login arrives; the session's connection opens and is set up
//                          (role, language settings, company). The one connection every screen
//                          is handed from here on.
//   SetEmpresa             the host changes the current company on that connection.
//   Ex_F_...               the station screen, on the host's UI thread, modal or not, any number
//                          of times; it is given the session's connection and checks the clocks.
//   LibExit                search dialogs, then the stations still shown let go of the connection,
//                          then the session object (closing it), then the toolkit's pending
//                          deletions. Non-modal screens stay open.
// Every export catches at the boundary: the host sees a failure only through Pcr1LastError.
#include "plugin/Pcr1Exports.h"

#include "Pcr1Version.h"

#include "dialogs/SearchDemo.h"
#include "dialogs/TF_PesquisaGlobal7Report.h"
#include "dialogs/WidgetDoor.h"
#include "library/LibrarySettings.h"
#include "library/SessionEntry.h"
#include "library/U_Global_Library.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"
#include "platform/os/Clock.h"
#include "platform/os/Os.h"
#include "platform/os/QtTranslations.h"
#include "station/ui/ScriptedMode.h"
#include "station/ui/StationEntry.h"

#if __has_include("hostdb/EmbeddedRoutines.h")
#include "hostdb/EmbeddedRoutines.h"
#define PCR1_HAS_EMBEDDED_ROUTINES 1
#endif

#include <QApplication>
#include <QDialog>
#include <QPointer>
#include <QTextStream>
#include <QWidget>

#include <cstdio>
#include <memory>
#include <string>

#define PCR1_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The load hook runs before the dynamic initialisers of the static libraries linked after us,
// so everything it touches is constant-initialised or a function-local static.
std::string& lastError() {
    static std::string text;
    return text;
}
// The application object when the host has none of its own (a host that is not a Qt program).
QApplication* g_ownApplication = nullptr;
// Hidden owner window of the screens opened later.
QPointer<QWidget> g_ownerWindow;

// The host's session: the session object and its connection, which every screen is handed.
// Created at load, destroyed by LibExit; the one owner of the connection.
pcr1::TGlobal_Library* g_session = nullptr;

int g_argc = 1;
char g_arg0[] = "pcr1";
char* g_argv[] = {g_arg0, nullptr};

} // namespace

namespace pcr1 {
// The station screen created last.
QPointer<QDialog> F_PontoControleRastreabilidade1;
} // namespace pcr1

namespace {

void setLastError(const QString& message) {
    lastError() = pcr1::LibrarySettings::redactSecrets(message).toUtf8().toStdString();
}

// Runs one export: the host sees a failure only through Pcr1LastError.
template <typename F> bool guarded(F&& body) {
    lastError().clear();
    try {
        body();
        return true;
    } catch (const pcr1::SilentAbort&) {
        setLastError(QStringLiteral("Operação interrompida."));
    } catch (const std::exception& e) {
        setLastError(pcr1::errorMessage(e));
    } catch (...) {
        setLastError(QStringLiteral("Erro inesperado na biblioteca."));
    }
    if (lastError().empty())
        lastError() = "Erro inesperado na biblioteca.";
    return false;
}

void ensureApplication() {
    if (QCoreApplication::instance())
        return;
    // A host without a display must not be killed by the toolkit failing to find one.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    g_ownApplication = new QApplication(g_argc, g_argv);
}

QWidget* ownerWindow() {
    ensureApplication();
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()))
        throw pcr1::Error(QStringLiteral("A aplicação hospedeira não tem interface gráfica."));
    if (!g_ownerWindow) {
        g_ownerWindow = new QWidget();
        g_ownerWindow->setObjectName(QStringLiteral("pcr1OwnerWindow"));
        g_ownerWindow->setWindowTitle(QStringLiteral("pcr1"));
    }
    return g_ownerWindow;
}

pcr1::TGlobal_Library& session() {
    if (!g_session)
        throw pcr1::Error(QStringLiteral("Biblioteca não inicializada."));
    return *g_session;
}

// Every handler of the plug-in, installed here and nowhere else.
void installHandlers() {
    // Qt's own texts (standard buttons, input boxes) in Portuguese, when the application object
    // is ours; a host with its own keeps its translations.
    if (g_ownApplication)
        pcr1::os::installQtTranslations();
    // The modal door: every notice, message box, question, beep and sound (the reader ports'
    // warnings too) reaches the operator on the screen. The scripted mode puts its own door in
    // place for as long as it runs.
    pcr1::modal::installDoor(pcr1::dialogs::screenDoor());
    // The clock (platform/os/Clock) stays the system's: server time is the database's SYSDATE.
    // Fault points (platform/os/FaultPoint) get no hook: only test programs stop the process.
}

__attribute__((constructor)) void pcr1Load() {
    guarded([] {
        // 1. The toolkit: the host's application object, or ours; then the handlers, before
        //    any widget is made (standard buttons take their texts when created).
        ensureApplication();
        installHandlers();
        // 2. The session object, its connection closed.
        g_session = new pcr1::TGlobal_Library();
        // 3. The search dialogs, hidden; they live until LibExit.
        pcr1::createSearchDialogs(&g_session->DBXConnection);
#ifdef PCR1_HAS_EMBEDDED_ROUTINES
        // 4. The embedded database answers the host's stored routines from our code.
        pcr1::hostdb::registerEmbeddedRoutines();
#endif
    });
}

} // namespace

PCR1_EXPORT void DBSyncXE(int32_t, int32_t, const char* loginText) {
    guarded([loginText] {
        ownerWindow();
        QByteArray text;
        if (loginText)
            // Read one byte past the limit so an oversized text is refused, not cut.
            text =
                QByteArray(loginText, qsizetype(qstrnlen(loginText, size_t(pcr1::kMaxLoginTextBytes) + 1)));
        pcr1::connectWithLoginText(session(), text);
        // Which version served the day is in the log; a log that cannot be written stops nothing.
        try {
            session().SaveLog(QStringLiteral("pcr1 versão %1 iniciada na estação %2")
                                  .arg(QStringLiteral(PCR1_VERSION), pcr1::os::computerName()),
                              QString());
        } catch (const std::exception&) {
        }
    });
}

PCR1_EXPORT void SetEmpresa(double codigo_empresa) {
    guarded([codigo_empresa] { session().SetEmpresa(codigo_empresa); });
}

PCR1_EXPORT void Ex_F_PontoControleRastreabilidade1(intptr_t, bool modal) {
    guarded([modal] {
        QWidget* owner = ownerWindow();
        pcr1::db::Connection& connection = session().DBXConnection;
        std::unique_ptr<QDialog> screen(pcr1::station::createStationScreen(connection, owner));
        if (!screen)
            throw pcr1::Error(QStringLiteral("Não foi possível criar a tela do ponto de controle."));
        pcr1::F_PontoControleRastreabilidade1 = screen.get();
        const QDateTime server = pcr1::ServerDateTime(connection);
        const QDateTime local = pcr1::Clock::localNow();
        if (modal) {
            if (pcr1::clocksTooFarApart(server, local))
                pcr1::modal::door().warning(pcr1::clockWarningText());
            else
                screen->exec();
            return; // the screen is destroyed here either way
        }
        // Closing hides it; it goes with the application object.
        screen->show();
        screen.release();
    });
}

PCR1_EXPORT void LibExit(void) {
    guarded([] {
        // 1-2. The search dialogs go first.
        pcr1::destroySearchDialogs();
        // A station still shown non-modally stays, but lets go of the connection that goes next.
        pcr1::station::releaseStationScreens();
        // 3. The session object, closing the main connection.
        pcr1::TGlobal_Library* lib = g_session;
        g_session = nullptr;
        delete lib;
        pcr1::LibrarySettings::forgetSecrets();
        // 4. The toolkit's finalisation: pending deletions run now.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    });
}

PCR1_EXPORT const char* Pcr1LastError(void) {
    return lastError().c_str();
}

PCR1_EXPORT int Pcr1RunScript(const char* scriptPath) {
    int code = 2;
    guarded([&] {
        ownerWindow();
        QTextStream out(stdout);
        code = pcr1::station::runStationScript(session().DBXConnection,
                                               QString::fromLocal8Bit(scriptPath ? scriptPath : ""), out);
        out.flush();
    });
    return lastError().empty() ? code : 2;
}

PCR1_EXPORT void Pcr1OpenSearchDemo(int which) {
    guarded([which] {
        QWidget* owner = ownerWindow();
        pcr1::dialogs::openSearchDemo(session().DBXConnection, which, owner);
    });
}
