/*
 * Prepares each database session as it opens, switches its company, and appends to the station's
 * daily text log. The constructor hooks DBXConnectionAfterConnect to the connection, so the set-up
 * runs on a reconnect as well as on the first open. It takes the role first (Oracle only), then
 * the NLS parameters, then the company. SetEmpresa and that set-up share the SESSION COMPANY
 * parameter, through which a chosen company outlives a dropped session. Logging is separate and
 * uses no database.
 */
#include "library/U_Global_Library.h"

#include "library/LibrarySettings.h"
#include "library/LoginText.h"
#include "library/StationFolders.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/os/Clock.h"
#include "platform/os/CodePage.h"
#include "platform/os/Os.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QRegularExpression>

namespace pcr1 {

namespace {
// The same block is sent whatever the dialect, so each backend behind db::Query has to accept it.
void runSetEmpresa(db::Connection& c, double company) {
    db::Query q(c, QStringLiteral("BEGIN VEXOR.PKG_VEXOR.SET_EMPRESA(:empresa); END;"));
    q.bind(QStringLiteral("empresa"), Value(company));
    q.execute();
}
} // namespace

TGlobal_Library::TGlobal_Library() {
    // The handler holds this object's address, so the object must stay in place for as long as its
    // connection can open.
    DBXConnection.setAfterConnect([this](db::Connection& c) { DBXConnectionAfterConnect(c); });
}

TGlobal_Library::~TGlobal_Library() {
    DBXConnection.close();
}

void TGlobal_Library::DBXConnectionAfterConnect(db::Connection& Sender) {
    // The role only exists on the plant's Oracle database; the embedded and PostgreSQL
    // databases grant their rights to the login itself.
    if (Sender.dialect() == db::Dialect::Oracle) {
        const QString role = LibrarySettings::rolePassword();
        if (role.isEmpty())
            throw Error(
                QStringLiteral("Senha do papel VEXOR_USER não configurada (chave RolePassword do grupo "
                               "[Database] em %1).")
                    .arg(LibrarySettings::filePath()));
        // SET ROLE takes no bind variables; the password is spliced in, so it must be a plain word.
        static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$#]+$"));
        // "Ab_12" passes; a quote, a space or a hyphen is refused, since it would change or break
        // the statement built below.
        if (!plain.match(role).hasMatch())
            throw Error(
                QStringLiteral("Senha do papel VEXOR_USER inválida em %1: use apenas letras e dígitos.")
                    .arg(LibrarySettings::filePath()));
        db::Query q(Sender, QStringLiteral("SET ROLE VEXOR_USER IDENTIFIED BY ") + role);
        q.execute();
    }
    {
        db::Query q(Sender, QStringLiteral("BEGIN VEXOR.SET_NLS_PARAMETERS; END;"));
        q.execute();
    }
    // A session opened again after the server dropped it keeps the company the host chose last.
    const QString chosen = Sender.param(QStringLiteral("SESSION COMPANY"));
    runSetEmpresa(Sender, chosen.isEmpty() ? companyFromText(Sender.param(QStringLiteral("DEFAULT COMPANY")))
                                           : chosen.toDouble());
}

void TGlobal_Library::SetEmpresa(double codigo_empresa) {
    runSetEmpresa(DBXConnection, codigo_empresa);
    // Stored after the call, so if that throws, the next reconnect still uses the earlier company.
    // 17 significant digits bring back exactly the same double.
    DBXConnection.setParam(QStringLiteral("SESSION COMPANY"), QString::number(codigo_empresa, 'g', 17));
}

QString TGlobal_Library::logFolder() const {
    // A folder set on this object wins over the environment, the settings file and the default
    // place.
    if (!m_logFolder.isEmpty())
        return m_logFolder;
    return StationFolders::log();
}

void TGlobal_Library::SaveLog(const QString& msg, const QString& Nome) {
    appendLogEntry(logFolder(), msg, Nome);
}

void appendLogEntry(const QString& folder, const QString& msg, const QString& Nome) {
    // mkpath also succeeds when the folder already exists. A folder that cannot be made only loses
    // the entry, whereas trouble with the file itself raises Error further down.
    if (!QDir().mkpath(folder)) {
        // Said once: the station goes on without its text log.
        static bool told = false;
        if (!told)
            qWarning().noquote() << QStringLiteral(
                                        "pcr1: a pasta do log %1 não pode ser criada; o log de texto "
                                        "não será gravado (veja [Folders] Log no pcr1.ini).")
                                        .arg(folder);
        told = true;
        return;
    }
    // Read once for both the file name and the time stamp, so an entry written around midnight
    // lands in the file of its own date.
    const QDateTime now = Clock::localNow();
    // Nome replaces only the prefix; the date and ".txt" still follow it.
    const QString prefix = Nome.isEmpty() ? QStringLiteral("Notificacoes_") : Nome;
    const QString path =
        QDir(folder).filePath(prefix + now.toString(QStringLiteral("yyMMdd")) + QStringLiteral(".txt"));

    QString entry;
    // Start and end markers get no time stamp, and an end marker adds a blank line to close its
    // block. The words match in capitals anywhere in the text, even inside a longer word; a
    // message with both counts as a start.
    if (msg.contains(QLatin1String("INICIO")))
        entry = msg + QStringLiteral("\r\n");
    else if (msg.contains(QLatin1String("FIM")))
        entry = msg + QStringLiteral("\r\n\r\n");
    else
        entry = now.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")) + QStringLiteral(" - ") + msg +
                QStringLiteral("\r\n");

    QFile f(path);
    // Always throws, so the code after a call to it runs only on success. It must be called right
    // after the failing step, while errorString() still describes it.
    const auto fail = [&](const QString& what) {
        throw Error(
            QStringLiteral("Erro de E/S ao %1 o arquivo de log %2: %3").arg(what, path, f.errorString()));
    };
    if (!f.open(QIODevice::WriteOnly | QIODevice::Append))
        fail(QStringLiteral("abrir"));
    // The length is compared in encoded bytes, not in characters of the entry. The file is opened
    // without text mode, so the CR LF pairs are written as they are.
    const QByteArray bytes = os::toCp1252(entry);
    if (f.write(bytes) != bytes.size())
        fail(QStringLiteral("gravar"));
    // QFile buffers its writes, so a full disk may show up only here.
    if (!f.flush())
        fail(QStringLiteral("gravar"));
    // close() returns nothing; its failure can be seen only through error().
    f.close();
    if (f.error() != QFileDevice::NoError)
        fail(QStringLiteral("fechar"));
}

} // namespace pcr1
