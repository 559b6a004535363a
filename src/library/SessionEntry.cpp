/*
 * Opens the session's database from the host's login text and judges whether two clocks agree.
 * connectWithLoginText checks everything it can before it touches the library's connection, so a
 * login refused early leaves an open session as it was. Passwords are registered for redaction
 * before the first message that could quote the server or the driver. Opening the connection also
 * triggers the library's after-connect step, which reads the company parameters set here.
 */
#include "library/SessionEntry.h"

#include "library/LibrarySettings.h"
#include "library/LoginText.h"
#include "library/U_Global_Library.h"
#include "platform/Error.h"

#include <QFileInfo>
#include <QUrl>

namespace pcr1 {

void connectWithLoginText(TGlobal_Library& library, const QByteArray& loginText) {
    // Tested before parsing, so an oversized text is neither decoded nor split.
    if (loginText.size() > kMaxLoginTextBytes)
        throw Error(QStringLiteral("Texto de login muito grande (%1 bytes).").arg(loginText.size()));
    const LoginText login = parseLoginText(loginText);
    LibrarySettings::registerSecret(login.password);
    // A PostgreSQL URL may carry its own password.
    LibrarySettings::registerSecret(QUrl(login.serverName.trimmed()).password());

    const QString server = login.serverName.trimmed();
    if (server.isEmpty())
        throw Error(QStringLiteral("Banco de dados não informado no login (SERVER NAME)."));
    // trim() has already removed tabs at the ends, so this refuses control characters inside the
    // name.
    for (QChar c : server)
        if (c.unicode() < 0x20)
            throw Error(QStringLiteral("Nome do banco de dados inválido no login (SERVER NAME)."));

    const BackendChoice backend = chooseBackend(server);
    if (backend.driver == QLatin1String("SQLite")) {
        // SQLite by default creates a file that is missing, so a mistyped path could otherwise
        // open as an empty database.
        const QFileInfo file(backend.database);
        if (!file.exists())
            throw Error(QStringLiteral("Banco de dados não encontrado: %1").arg(backend.database));
        if (!file.isFile())
            throw Error(QStringLiteral("Banco de dados não é um arquivo: %1").arg(backend.database));
    }
    if (backend.driver == QLatin1String("QOCI") && LibrarySettings::rolePassword().isEmpty())
        throw Error(QStringLiteral("Senha do papel VEXOR_USER não configurada (chave RolePassword do grupo "
                                   "[Database] em %1).")
                        .arg(LibrarySettings::filePath()));

    db::Connection& c = library.DBXConnection;
    // The earlier session ends here: a failure from this point on does not bring it back.
    c.close();
    c.setDriver(backend.driver);
    c.setParam(QStringLiteral("DATABASE"), backend.database);
    c.setParam(QStringLiteral("USER_NAME"), login.userName);
    c.setParam(QStringLiteral("PASSWORD"), login.password);
    c.setParam(QStringLiteral("DEFAULT COMPANY"), login.defaultCompany);
    // Cleared so that a company chosen in an earlier session does not win over this login's
    // DEFAULT COMPANY when the connection opens.
    c.setParam(QStringLiteral("SESSION COMPANY"), QString());
    c.setParam(QStringLiteral("BUSYTIMEOUT"), QString::number(LibrarySettings::busyTimeoutMs()));
    const QString options = LibrarySettings::connectOptions();
    if (!options.isEmpty())
        c.setParam(QStringLiteral("CONNECTOPTIONS"), options);
    try {
        c.open();
    } catch (const std::exception& e) {
        // The driver's message may repeat connection data, and the server name may be a URL with a
        // password, so the finished text is redacted as a whole.
        throw Error(LibrarySettings::redactSecrets(
            QStringLiteral("Não foi possível conectar ao banco de dados %1: %2")
                .arg(server, errorMessage(e))));
    }
}

bool clocksTooFarApart(const QDateTime& server, const QDateTime& local) {
    constexpr qint64 limit = 3 * 60 * 60;
    // Positive when the local clock is ahead. Server 12:00:00 and local 15:00:00 give 10800, which
    // passes; one second more gives 10801 and is too far. An invalid time makes secsTo return 0,
    // which counts as no difference.
    const qint64 diff = server.secsTo(local);
    return diff > limit || diff < -limit;
}

QString clockWarningText() {
    return QStringLiteral("Data/hora do servidor é muito diferente do computador local.");
}

} // namespace pcr1
