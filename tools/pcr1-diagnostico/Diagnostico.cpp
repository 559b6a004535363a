/*
 * Checks whether a workstation can run and reports one Item per check, each with the fault and its
 * remedy in the text. checkWorkstation drives the order: it opens the database first, because the
 * station row, its readers and the service address are read through that connection, while the
 * printer and the log folder are checked even without it. The station check fills the peripheral
 * settings that decide which reader ports are tried. Checks turn the failures they expect into a
 * fault Item, so one failing check does not stop the later ones, and a check skipped for lack of
 * the database counts as a fault.
 */
#include "Diagnostico.h"

#include "PlantCheck.h"
#include "hostdb/EmbeddedRoutines.h"
#include "integration/EcoTraceSettings.h"
#include "integration/U_FMXAutenticacao.h"
#include "labels/LabelOutput.h"
#include "library/LibrarySettings.h"
#include "library/StationFolders.h"
#include "library/U_Global_Library.h"
#include "library/U_VEXOR7.h"
#include "peripherals/U_Rotinas7.h"
#include "platform/Error.h"
#include "platform/db/ReadOnly.h"
#include "platform/http/HttpClient.h"
#include "platform/print/PrinterStatus.h"
#include "platform/serial/PortNames.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QTemporaryFile>
#include <QUrl>

#include <grp.h>
#include <netdb.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace pcr1::diagnostico {

namespace {

Item ok(const QString& name, const QString& text) {
    return {name, true, text};
}
Item fault(const QString& name, const QString& text) {
    return {name, false, text};
}

// Used in the fault texts so the operator is told which file to edit.
QString settingsFile() {
    return LibrarySettings::filePath();
}

// Uses the effective user, since that is the account the messages tell the operator to grant
// rights to. An ID with no passwd entry gives a null record, and the placeholder USUARIO keeps the
// suggested command readable.
QString loginName() {
    if (const passwd* pw = ::getpwuid(::geteuid()))
        return QString::fromLocal8Bit(pw->pw_name);
    return QStringLiteral("USUARIO");
}

// Sets the driver and parameters, opens conn and then compares the database with the objects a
// plant needs. The connection belongs to the caller and is not closed here on an incomplete
// database, so later checks can still use it.
Item checkDatabase(db::Connection& conn, const Workstation& w) {
    const QString name = QStringLiteral("Banco de dados");
    const sqltool::DatabaseTarget where = sqltool::databaseTarget(w.database);
    // SQLite is exempt from the driver lookup. For the others a missing Qt plug-in is reported
    // before open(), so the operator reads about a package to install and not about a failed
    // login.
    if (where.driver != QLatin1String("SQLite") && !QSqlDatabase::isDriverAvailable(where.driver))
        return fault(name,
                     QStringLiteral("%1 pede o driver %2 do Qt, que não está instalado: instale o pacote "
                                    "do driver (libqt6sql6-psql para PostgreSQL).")
                         .arg(w.database, where.driver));
    conn.setDriver(where.driver);
    conn.setParam(QStringLiteral("Database"), where.database);
    // User and password are set only when given; an empty one leaves the connection parameter
    // untouched.
    if (!w.user.isEmpty())
        conn.setParam(QStringLiteral("User_Name"), w.user);
    if (!w.password.isEmpty())
        conn.setParam(QStringLiteral("Password"), w.password);
    try {
        conn.open();
    } catch (const Error& e) {
        // The driver's message may carry connection details, so it goes through redactSecrets
        // first. simplified() folds line breaks, which keeps the item on one line of the report.
        return fault(name, QStringLiteral("não foi possível entrar em %1: %2. Confira o endereço do banco, o "
                                          "usuário (--user) e a senha (variável PCR1_DB_PASSWORD).")
                               .arg(w.database, LibrarySettings::redactSecrets(e.message()).simplified()));
    }
    // A separate try block, so that an error while checking the objects is not reported as a login
    // failure.
    try {
        // The read-only session must exist before checkPlantDatabase, which takes it as an
        // argument, and it ends with this block. The callback drops what it is given because only
        // the summary is used.
        db::ReadOnlySession session(conn);
        const sqltool::PlantCheckSummary s =
            sqltool::checkPlantDatabase(conn, session, [](auto&&, auto&&) {});
        // The total is found plus missing, and at most three names are shown. With 95 found and 5
        // missing the text says 5 of 100 and lists three names followed by an ellipsis; with 2
        // missing it lists both and no ellipsis.
        if (s.missing > 0)
            return fault(name,
                         QStringLiteral("%1 não é um banco da planta completo: faltam %2 de %3 objetos (%4). "
                                        "A lista: pcr1-sql --check %1")
                             .arg(w.database)
                             .arg(s.missing)
                             .arg(s.ok + s.missing)
                             .arg(s.missingNames.mid(0, 3).join(QStringLiteral(", ")) +
                                  (s.missing > 3 ? QStringLiteral(", ...") : QString())));
        return ok(name,
                  QStringLiteral("%1: banco da planta, %2 objetos conferidos").arg(w.database).arg(s.ok));
    } catch (const Error& e) {
        return fault(
            name,
            QStringLiteral("não foi possível conferir %1: %2").arg(w.database, e.message().simplified()));
    }
}

// Why a reader port cannot be opened, and what to do about it.
QString portFault(const QString& port) {
    // The tests run from the cheapest explanation to the last one left: no mapping, no such
    // device, no permission, and otherwise in use. Their order matters, because each message
    // assumes that the earlier causes were ruled out.
    const QString device = serial::resolvePortName(port);
    if (device.isEmpty())
        return QStringLiteral(
                   "a porta %1 não está mapeada: ponha [Ports] %1=/dev/ttyS0 (ou /dev/ttyUSB0) em %2.")
            .arg(port, settingsFile());
    const QByteArray path = QFile::encodeName(device);
    // st is filled here and read again below for the owning group, so stat() has to succeed before
    // the permission test.
    struct stat st {};
    if (::stat(path.constData(), &st) != 0)
        return QStringLiteral("a porta %1 (%2) não existe neste computador: confira o cabo e o adaptador "
                              "USB-serial, ou o mapeamento [Ports] %1 em %3.")
            .arg(port, device, settingsFile());
    // Reading and writing are both required, so a port with only one of the two rights also ends
    // here.
    if (::access(path.constData(), R_OK | W_OK) != 0) {
        // getgrgid gives null for a group ID without a name; the number is shown then.
        const group* g = ::getgrgid(st.st_gid);
        const QString groupName = g ? QString::fromLocal8Bit(g->gr_name) : QString::number(st.st_gid);
        return QStringLiteral("sem permissão para abrir %1 (%2): só o grupo %3 abre a porta. Rode "
                              "\"sudo adduser %4 %3\" e entre de novo na sessão.")
            .arg(port, device, groupName, loginName());
    }
    // Reached by elimination only: the device exists and its permissions allow access, yet the
    // caller could not open it. Nothing here looks for the other program, hence the hint to run
    // fuser.
    return QStringLiteral(
               "a porta %1 (%2) está em uso por outro programa: feche-o (\"fuser %2\" mostra qual).")
        .arg(port, device);
}

// portFault runs only after PortExists has said no, as its last message relies on that failed
// attempt.
Item checkReader(const QString& label, const QString& port) {
    const QString name = QStringLiteral("%1 (%2)").arg(label, port);
    if (PortExists(port))
        return ok(name, QStringLiteral("%1 abre").arg(serial::resolvePortName(port)));
    return fault(name, portFault(port));
}

// Hands the loaded row back through settings for the reader checks. The caller may use settings
// only when the returned item is OK, because on an error or a missing row they do not describe
// this station.
Item checkStation(db::Connection& conn, const Workstation& w, TParametrizacaoPeriferico& settings) {
    const QString station = StationName();
    const QString name = QStringLiteral("Estação");
    try {
        settings = LoadPeripheralSettings(conn, w.company, station);
    } catch (const Error& e) {
        return fault(name,
                     QStringLiteral("não foi possível ler VEXOR_PCP.PARAMETRO_BALANCA: %1").arg(e.message()));
    }
    // A load without an exception is not enough: this flag tells a station that has a row from one
    // that has none. The message names the station exactly as it was looked up, so the operator
    // can register that same name.
    if (!settings.Parametrizado)
        return fault(name, QStringLiteral(
                               "não há linha para a estação %1 (empresa %2) em VEXOR_PCP.PARAMETRO_BALANCA: "
                               "cadastre os periféricos desta estação no sistema da planta com o nome %1 "
                               "(o nome do computador, ou a variável ClientName).")
                               .arg(station)
                               .arg(w.company));
    return ok(name, QStringLiteral("%1 cadastrada (empresa %2)").arg(station).arg(w.company));
}

// Goes from the stored address to a live answer in steps: read the URL, take its host, resolve the
// name, then make a request. Each step has its own message, so a DNS fault is not mistaken for a
// firewall or certificate fault.
Item checkService(db::Connection& conn, const Workstation& w) {
    const QString name = QStringLiteral("Serviço EcoTrace");
    QString url;
    QString host;
    try {
        // Building the object and reading BASEURL share one try block, so a failure of either is
        // reported as a missing address.
        integration::TFMXAutenticacao auth(&conn, w.company, QStringLiteral("ECOTRACE"), 0);
        url = auth.BASEURL();
        host = QUrl(url).host();
    } catch (const std::exception& e) {
        return fault(name, QStringLiteral("%1: cadastre o endereço do serviço em VEXOR_MAT.INTEGRACAO_API.")
                               .arg(QString::fromUtf8(e.what())));
    }
    if (host.isEmpty())
        return fault(name,
                     QStringLiteral("o endereço \"%1\" não é uma URL: corrija-o em VEXOR_MAT.INTEGRACAO_API.")
                         .arg(url));
    addrinfo hints{};
    // Asking for stream sockets only keeps the resolver from listing the same address once per
    // socket type.
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    // toAce turns a host with accented letters into the ASCII form that DNS uses. Only the return
    // code matters, so the address list is freed at once, before any return.
    const int rc = ::getaddrinfo(QUrl::toAce(host).constData(), nullptr, &hints, &found);
    if (found)
        ::freeaddrinfo(found);
    if (rc != 0)
        return fault(name, QStringLiteral("o nome %1 (de %2) não resolve: %3. Confira o DNS desta estação "
                                          "(/etc/resolv.conf) ou o endereço em VEXOR_MAT.INTEGRACAO_API.")
                               .arg(host, url, QString::fromLocal8Bit(::gai_strerror(rc))));
    // Starts from the service's own HTTP options, so a configured CA file is used here too. Only
    // the two timeouts are replaced, with 3000 ms each, to keep a dead service from holding up the
    // report.
    http::Options options = integration::ecoTraceHttpOptions();
    options.connectTimeoutMs = 3000;
    options.idleTimeoutMs = 3000;
    try {
        http::Request request;
        request.url = url;
        const http::Response r = http::perform(request, options);
        // Whatever status the returned response carries counts as OK: a 404 on the base address
        // still shows that the network and the service answer. The status is shown for
        // information.
        return ok(name,
                  QStringLiteral("%1 responde (HTTP %2), certificado confiável").arg(url).arg(r.status));
    } catch (const http::TransportError& e) {
        const QString trust =
            options.caFile.isEmpty() ? QStringLiteral("os certificados do sistema") : options.caFile;
        // TLS failures are split off because their remedy is a certificate on this station; the
        // remaining transport errors point to the network or the address.
        if (e.kind() == http::TransportError::Kind::Tls)
            return fault(
                name, QStringLiteral("o certificado de %1 não é confiável para esta estação (%2; conferido "
                                     "com %3): instale a autoridade certificadora do serviço em "
                                     "/usr/local/share/ca-certificates e rode update-ca-certificates, ou "
                                     "aponte [Tls] CaFile em %4.")
                          .arg(url, e.message().simplified(), trust, settingsFile()));
        return fault(name, QStringLiteral("%1 não responde: %2. Confira a rede, o firewall e o endereço em "
                                          "VEXOR_MAT.INTEGRACAO_API.")
                               .arg(url, e.message().simplified()));
    }
}

} // namespace

Item checkLogFolder() {
    const QString name = QStringLiteral("Pasta do log");
    const QString folder = StationFolders::log();
    // mkpath also succeeds when the folder already exists, so only a folder that cannot be made
    // fails here.
    if (!QDir().mkpath(folder))
        return fault(name, QStringLiteral("%1 não pode ser criada: crie-a com permissão para %2 ou aponte "
                                          "[Folders] Log em %3 para uma pasta que ele possa gravar.")
                               .arg(folder, loginName(), settingsFile()));
    // Writes a real file instead of reading permission bits. The X's are replaced by a unique
    // ending, so two runs do not collide, and QTemporaryFile deletes the file when probe goes out
    // of scope.
    QTemporaryFile probe(QDir(folder).filePath(QStringLiteral(".diagnostico-XXXXXX")));
    // The three bytes of "ok\n" must all be accepted, and flush() is needed because write() may
    // only fill a buffer: a full disk can show up as late as the flush.
    if (!probe.open() || probe.write("ok\n") != 3 || !probe.flush())
        return fault(name,
                     QStringLiteral("%1 não pode ser gravada por %2: \"sudo chown -R %2 %1\", ou aponte "
                                    "[Folders] Log em %3 para outra pasta.")
                         .arg(folder, loginName(), settingsFile()));
    return ok(name, QStringLiteral("%1 pode ser gravada").arg(folder));
}

// Resolves the port name to a target first, then treats the kinds apart. A path can only be tested
// for write access, while a network printer or a CUPS queue is asked for its state.
Item checkPrinter(const QString& port) {
    const QString name = QStringLiteral("Impressora de etiquetas (%1)").arg(port);
    print::PortTarget target;
    try {
        target = print::resolvePort(port, labels::portMapFor(port));
    } catch (const Error& e) {
        return fault(name,
                     QStringLiteral("%1: corrija [Ports] %2 em %3.").arg(e.message(), port, settingsFile()));
    }
    switch (target.kind) {
    case print::PortTarget::Kind::Unmapped:
        return fault(name,
                     QStringLiteral("a porta %1 não está mapeada: ponha [Ports] %1=tcp://ENDERECO:9100 (ou "
                                    "cups:FILA, ou /dev/usb/lp0) em %2.")
                         .arg(port, settingsFile()));
    case print::PortTarget::Kind::Path: {
        const QFileInfo file(target.path);
        // An existing file or device must itself be writable. If it does not exist yet, its folder
        // must be, since printing would have to create it: for a missing /tmp/saida.prn the test
        // is on /tmp.
        if (file.exists() ? !file.isWritable() : !QFileInfo(file.absolutePath()).isWritable())
            return fault(name,
                         QStringLiteral("%1 não pode ser gravado por %2: confira as permissões (grupo lp).")
                             .arg(target.path, loginName()));
        return ok(name,
                  QStringLiteral("%1 (um dispositivo ou arquivo não informa o seu estado)").arg(target.path));
    }
    case print::PortTarget::Kind::Tcp:
    case print::PortTarget::Kind::Spool:
        // Both kinds leave the switch to share the state query below.
        break;
    }
    const QString where =
        target.kind == print::PortTarget::Kind::Tcp
            ? QStringLiteral("%1:%2").arg(target.host).arg(target.tcpPort)
            : (target.queue.isEmpty() ? QStringLiteral("a fila padrão do CUPS")
                                      : QStringLiteral("a fila %1 do CUPS").arg(target.queue));
    const print::PrinterStatus s = print::queryStatus(target, labels::printTimeouts());
    switch (s.state) {
    case print::PrinterStatus::State::Ready:
        return ok(name, QStringLiteral("%1 pronta").arg(where));
    case print::PrinterStatus::State::Problem:
        return fault(name,
                     QStringLiteral("%1 responde: %2. Resolva na impressora e rode o diagnóstico de novo.")
                         .arg(where, s.problems.join(QStringLiteral("; "))));
    case print::PrinterStatus::State::Unknown:
        // No usable state counts as a fault, reported after the switch with the detail from the
        // query.
        break;
    }
    return fault(name,
                 QStringLiteral("%1 não responde ao pedido de estado (%2): confira se está ligada e na rede, "
                                "e o mapeamento [Ports] %3 em %4.")
                     .arg(where, s.detail, port, settingsFile()));
}

// Items are reported as soon as they are known, not collected, so the caller can show progress
// during slow network checks.
bool checkWorkstation(const Workstation& w, const Report& report) {
    bool all = true;
    // Every item passes through here, so the return value cannot disagree with what was reported.
    // One fault turns the result false and later OK items do not turn it back.
    const auto say = [&](const Item& item) {
        all = all && item.ok;
        report(item);
    };
    hostdb::registerEmbeddedRoutines();
    // The station's own session set-up (role, language settings, company), as the plug-in opens it.
    TGlobal_Library session;
    // conn is a reference into session, so session must outlive every check that uses it. The
    // company is set before checkDatabase opens the connection.
    db::Connection& conn = session.DBXConnection;
    conn.setParam(QStringLiteral("DEFAULT COMPANY"), QString::number(w.company));
    const Item database = checkDatabase(conn, w);
    say(database);
    // Asks the connection and not database.ok: an incomplete plant database can still be open, and
    // then the station and service checks are worth running.
    const bool connected = conn.isOpen();
    const auto skipped = [&](const QString& name) {
        say(fault(name, QStringLiteral("não conferido: sem o banco de dados.")));
    };
    if (connected) {
        TParametrizacaoPeriferico settings;
        const Item station = checkStation(conn, w, settings);
        say(station);
        // Without the station row the settings would say nothing about readers, so a single fault
        // stands in for them.
        if (station.ok) {
            // The ports the station opens: serial readers ("S"), the second only when active.
            bool any = false;
            // Each reader needs the terminal to have serial ports and its own type to be "S"; the
            // second must also be switched on. TipoLeitor "S" with AtivaLeitor2 at 0 gives one
            // reader item.
            if (settings.TerminalSemPortaSerial == 0 && settings.TipoLeitor == QLatin1String("S")) {
                say(checkReader(QStringLiteral("Leitor de código de barras"),
                                settings.PortaComunicacaoLeitor.trimmed()));
                any = true;
            }
            if (settings.TerminalSemPortaSerial == 0 && settings.TipoLeitor2 == QLatin1String("S") &&
                settings.AtivaLeitor2 == 1) {
                say(checkReader(QStringLiteral("Leitor RFID"), settings.PortaComunicacaoLeitor2.trimmed()));
                any = true;
            }
            // A station without serial readers is valid. It still gets an item, so the report does
            // not look as if the readers were forgotten.
            if (!any)
                say(ok(QStringLiteral("Leitores"),
                       QStringLiteral("a estação não usa leitor em porta serial")));
        } else {
            say(fault(QStringLiteral("Leitores"),
                      QStringLiteral("não conferidos: falta a linha da estação.")));
        }
    } else {
        // Keeps the same item names in the report when the database is down, each marked as a
        // fault, so the result stays false.
        skipped(QStringLiteral("Estação"));
        skipped(QStringLiteral("Leitores"));
    }
    // The station prints its labels on this port until the operator picks another.
    say(checkPrinter(QStringLiteral("TSPRN")));
    if (connected)
        say(checkService(conn, w));
    else
        skipped(QStringLiteral("Serviço EcoTrace"));
    say(checkLogFolder());
    return all;
}

} // namespace pcr1::diagnostico
