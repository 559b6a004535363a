// pcr1-sql [--user NAME] [--read-only] [--bind NAME=VALUE]... DATABASE STATEMENT...
// pcr1-sql [--user NAME] --check DATABASE
//
// Runs Oracle-dialect statements, in order, on one connection through the database layer, and
// prints for each statement that returns rows a header line and one tab-separated line per row.
// The first error goes to standard error and ends the run with a non-zero status.
//
// DATABASE is named as the host's login names it: a SQLite file (PATH.db or sqlite:PATH),
// postgresql://USER@HOST:PORT/DB, or an Oracle connect identifier (oracle:IDENT or bare). The
// password comes only from PCR1_DB_PASSWORD: an argument would show in ps and in shell history.
//
// --check runs, read-only, one query per table and view of the host schema naming every column
// its DDL declares, and a call of each host function that only reads.
#include "BindArgs.h"
#include "Pcr1Version.h"
#include "PlantCheck.h"
#include "hostdb/EmbeddedRoutines.h"
#include "hostdb/Schema.h"
#include "library/LoginText.h"
#include "platform/Error.h"
#include "platform/db/OracleFunctions.h"
#include "platform/db/OracleTranslator.h"
#include "platform/db/Query.h"
#include "platform/db/ReadOnly.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QStringList>
#include <QUrl>
#include <cstdio>
#include <optional>

using namespace pcr1;

namespace {

const char kPasswordVariable[] = "PCR1_DB_PASSWORD";
const char kRolePasswordVariable[] = "PCR1_DB_ROLE_PASSWORD";

// The status 2 does not depend on the stream, so wrongCommandLine can return it directly; --help
// discards it and exits with 0.
int usage(FILE* to = stderr) {
    std::fputs(
        "uso: pcr1-sql [--user USUARIO] [--read-only] [--bind NOME=VALOR]... BANCO COMANDO...\n"
        "     pcr1-sql [--user USUARIO] --check BANCO\n"
        "  BANCO: arquivo SQLite (CAMINHO.db ou sqlite:CAMINHO), postgresql://USUARIO@HOST:PORTA/BANCO\n"
        "         ou identificador de conexão Oracle (oracle:IDENT ou só IDENT)\n"
        "  COMANDO: SQL no dialeto Oracle; cada um é executado em ordem na mesma conexão\n"
        "  --user: usuário do banco (ou o da URL postgresql://)\n"
        "  --read-only: transação somente leitura, desfeita no fim; só aceita SELECT e WITH\n"
        "  --check: verifica, só lendo, as tabelas, visões e funções que o plug-in usa;\n"
        "           uma linha OK ou FALTA por objeto e um resumo; status 0 só se nada falta\n"
        "  --bind: valor de :NOME em todo comando que o usa; números inteiros ou decimais\n"
        "          (com ponto) vão como números, o resto como texto, vazio como nulo\n"
        "  Cada consulta imprime uma linha de cabeçalho e uma linha por registro, separadas por\n"
        "  tabulação; INSERT, UPDATE, DELETE e MERGE informam as linhas afetadas (na saída de erros).\n"
        "  A senha vem só da variável de ambiente PCR1_DB_PASSWORD (nunca da linha de comando);\n"
        "  no Oracle, PCR1_DB_ROLE_PASSWORD habilita o papel VEXOR_USER, como faz o plug-in.\n",
        to);
    return 2;
}

// What is wrong, then how to call it.
int wrongCommandLine(const QString& what) {
    std::fprintf(stderr, "pcr1-sql: %s\n", what.toUtf8().constData());
    return usage();
}

// Machine-readable text of a value: no locale, tabs and line breaks escaped.
QString cell(const Value& v) {
    // A null and an empty text both print as an empty cell, so the output does not tell them
    // apart.
    if (v.isNull())
        return QString();
    QString s;
    // Integers are tested before the general numeric case, so a value such as 9007199254740993 is
    // not rounded by passing through a double.
    if (v.isDateTime())
        s = db::oracle::storedDate(v.toDateTime());
    else if (v.isInteger())
        s = QString::number(v.toInt64());
    else if (v.isNumeric())
        s = db::oracle::numberText(v.toDouble());
    else
        s = v.toString();
    // The backslash goes first, because the replacements below add backslashes that would
    // otherwise be doubled. A real tab becomes \t and a backslash followed by the letter t becomes
    // \\t, so a reader can tell them apart.
    s.replace(QLatin1Char('\\'), QStringLiteral("\\\\"));
    s.replace(QLatin1Char('\t'), QStringLiteral("\\t"));
    s.replace(QLatin1Char('\n'), QStringLiteral("\\n"));
    s.replace(QLatin1Char('\r'), QStringLiteral("\\r"));
    return s;
}

void print(const QString& line) {
    const QByteArray b = line.toUtf8();
    // Writing by length keeps a zero byte inside a value from cutting the line short.
    std::fwrite(b.constData(), 1, size_t(b.size()), stdout);
    std::fputc('\n', stdout);
}

// Secrets never reach the terminal, whatever a driver puts in its messages.
class Secrets {
public:
    void add(const QString& secret) {
        // Replacing an empty string would insert the mask between all characters, so an unset
        // variable must not get into the list.
        if (!secret.isEmpty())
            m_secrets << secret;
    }
    QString mask(QString text) const {
        for (const QString& s : m_secrets)
            text.replace(s, QStringLiteral("****"));
        return text;
    }

private:
    QStringList m_secrets;
};

void printError(const Secrets& secrets, const QString& message) {
    // Rows already printed are pushed out first, so the error appears after them when both streams
    // share a terminal.
    std::fflush(stdout);
    std::fprintf(stderr, "pcr1-sql: %s\n", secrets.mask(message).toUtf8().constData());
}

QString oneLine(QString text) {
    // Each run of line breaks, with the blanks around it, becomes one space. A driver message of
    // several lines then keeps to the single line per object that --check prints.
    text.replace(QRegularExpression(QStringLiteral("\\s*[\\r\\n]+\\s*")), QStringLiteral(" "));
    return text.trimmed();
}

// The statement's verb when it changes rows (INSERT, UPDATE, DELETE, MERGE), else empty.
QString changingVerb(const QString& sql) {
    // The statement has already run when this is called, so text the tokenizer rejects only costs
    // the report of affected rows and must not turn the run into a failure.
    try {
        for (const db::SqlToken& t : db::tokenizeSql(sql)) {
            if (t.kind == db::SqlToken::Space || t.kind == db::SqlToken::Comment)
                continue;
            // The first token that is not blank or comment decides, and the loop always returns
            // there. A statement that opens with WITH or a parenthesis therefore gives an empty
            // verb.
            const QString w = t.kind == db::SqlToken::Word ? t.text.toUpper() : QString();
            return w == QLatin1String("INSERT") || w == QLatin1String("UPDATE") ||
                           w == QLatin1String("DELETE") || w == QLatin1String("MERGE")
                       ? w
                       : QString();
        }
    } catch (const Error&) {
    }
    return {};
}

void printResult(const db::Result& r) {
    // A result without columns prints nothing, while a query that finds no rows still prints its
    // header.
    if (r.columns.empty())
        return;
    QStringList header;
    for (const db::Column& c : r.columns)
        header << c.name;
    print(header.join(QLatin1Char('\t')));
    for (const db::Row& row : r.rows) {
        QStringList cells;
        for (const Value& v : row)
            cells << cell(v);
        print(cells.join(QLatin1Char('\t')));
    }
}

// Prints a line for each object as soon as its probe is done, then the summary, and returns the
// exit status of the program.
int runCheck(db::Connection& conn, db::ReadOnlySession& session, const Secrets& secrets) {
    const sqltool::PlantCheckSummary summary =
        sqltool::checkPlantDatabase(conn, session, [&](const QString& name, const QString& fault) {
            // Masking comes before the line breaks are folded, since folding could alter a secret
            // inside the message and keep it from being matched.
            print(fault.isEmpty() ? QStringLiteral("OK ") + name
                                  : QStringLiteral("FALTA %1: %2").arg(name, oneLine(secrets.mask(fault))));
        });
    // The two lists go into one arg() call, so a place marker inside a sequence name would not be
    // filled with the procedures.
    print(
        QStringLiteral("RESUMO: %1 objetos verificados, %2 OK, %3 FALTA; não verificados, pois exigiriam "
                       "gravar ou mudar a sessão: as sequências (%4), os direitos de INSERT, UPDATE e DELETE "
                       "e os procedimentos (%5)")
            .arg(summary.ok + summary.missing)
            .arg(summary.ok)
            .arg(summary.missing)
            .arg(summary.sequences.join(QStringLiteral(", ")),
                 summary.procedures.join(QStringLiteral(", "))));
    return summary.missing == 0 ? 0 : 1;
}

} // namespace

int main(int argc, char** argv) {
    if (pcr1::versionAsked(argc, argv, "pcr1-sql"))
        return 0;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    std::vector<db::Bind> binds;
    QString user;
    bool readOnly = false;
    bool check = false;
    // Options end at the first argument without two leading dashes, which is the database. A
    // statement after it may therefore begin with a -- comment and is not taken for an option.
    while (!args.isEmpty() && args.first().startsWith(QLatin1String("--"))) {
        const QString opt = args.takeFirst();
        // The comma operator drops the 2 that usage() returns, so asking for help counts as
        // success.
        if (opt == QLatin1String("--help"))
            return usage(stdout), 0;
        if (opt == QLatin1String("--read-only")) {
            readOnly = true;
            continue;
        }
        if (opt == QLatin1String("--check")) {
            check = true;
            continue;
        }
        // Only the forms with a separate value need another argument; --user= and --bind= carry
        // theirs with them.
        if (opt == QLatin1String("--user") || opt == QLatin1String("--bind")) {
            if (args.isEmpty())
                return wrongCommandLine(QStringLiteral("falta o valor de %1").arg(opt));
        }
        if (opt == QLatin1String("--user")) {
            user = args.takeFirst();
            continue;
        }
        if (opt.startsWith(QLatin1String("--user="))) {
            // Seven is the length of "--user=", and equally of "--bind=" below.
            user = opt.mid(7);
            continue;
        }
        QString atribuicao;
        if (opt == QLatin1String("--bind"))
            atribuicao = args.takeFirst();
        else if (opt.startsWith(QLatin1String("--bind=")))
            atribuicao = opt.mid(7);
        else
            return wrongCommandLine(QStringLiteral("opção desconhecida: %1").arg(opt));
        const auto bind = sqltool::parseBindArgument(atribuicao);
        if (!bind)
            return wrongCommandLine(
                QStringLiteral("--bind espera NOME=VALOR (por exemplo --bind ID=7), recebeu \"%1\"")
                    .arg(atribuicao));
        // A repeated name is not merged or refused here: each --bind adds its own entry, in
        // command-line order.
        binds.push_back(*bind);
    }
    if (check && args.size() != 1)
        return wrongCommandLine(args.isEmpty() ? QStringLiteral("--check pede o BANCO")
                                               : QStringLiteral("--check pede só o BANCO, sem comandos"));
    if (!check && args.size() < 2)
        return wrongCommandLine(args.isEmpty()
                                    ? QStringLiteral("faltam o BANCO e o COMANDO")
                                    : QStringLiteral("falta o COMANDO depois de %1").arg(args.first()));
    // From here on --check counts as read-only. It has no statements, so the refusal loop below
    // finds nothing to examine.
    readOnly = readOnly || check;

    const QString databaseName = args.takeFirst();
    const sqltool::DatabaseTarget where = sqltool::databaseTarget(databaseName);
    // Tested before anything is opened. The message names only the variable to use and leaves out
    // the URL, which would show the password once more.
    if (where.driver == QLatin1String("QPSQL") && !QUrl(where.database).password().isEmpty()) {
        std::fprintf(stderr,
                     "pcr1-sql: a senha não pode ir na linha de comando (fica visível no ps e no "
                     "histórico do shell); informe-a na variável de ambiente %s\n",
                     kPasswordVariable);
        return 2;
    }
    Secrets secrets;
    const QString password = qEnvironmentVariable(kPasswordVariable);
    const QString rolePassword = qEnvironmentVariable(kRolePasswordVariable);
    // Both secrets are registered ahead of the first printError call, so each message sent through
    // it is masked.
    secrets.add(password);
    secrets.add(rolePassword);

    if (readOnly) {
        // The whole list is examined before the connection opens, so a single refusal stops the
        // run: given a SELECT and then a DELETE, not even the SELECT is executed.
        for (const QString& sql : args) {
            const QString why = db::readOnlyRefusal(sql);
            if (!why.isEmpty()) {
                printError(secrets, QStringLiteral("comando recusado, nada foi executado (%1): %2")
                                        .arg(why, oneLine(sql).left(200)));
                return 1;
            }
        }
    }

    hostdb::registerEmbeddedRoutines();
    db::Connection conn;
    conn.setDriver(where.driver);
    conn.setParam(QStringLiteral("Database"), where.database);
    if (!user.isEmpty())
        conn.setParam(QStringLiteral("User_Name"), user);
    if (!password.isEmpty())
        conn.setParam(QStringLiteral("Password"), password);
    // A local path taken for an Oracle identifier: most likely an embedded file not named *.db.
    const QString hint =
        where.driver == QLatin1String("QOCI") && QFileInfo::exists(where.database)
            ? QStringLiteral(" (\"%1\" existe neste computador: para o banco embutido use sqlite:%1)")
                  .arg(where.database)
            : QString();
    // "SQLite" is not the name Qt gives its own driver (QSQLITE), so it is left out of the
    // question put to Qt.
    if (where.driver != QLatin1String("SQLite") && !QSqlDatabase::isDriverAvailable(where.driver)) {
        printError(secrets, QStringLiteral("o banco %1 pede o driver %2 do Qt, que não está instalado neste "
                                           "computador%3.")
                                .arg(databaseName, where.driver, hint));
        return 1;
    }
    // Opening has its own try so that a failed login gets advice about user and password; errors
    // from statements take the other path, which rolls back.
    try {
        conn.open();
    } catch (const Error& e) {
        printError(secrets,
                   QStringLiteral("não foi possível entrar no banco %1%2: %3\nConfira o banco, o usuário "
                                  "(--user) e a senha (variável de ambiente %4).")
                       .arg(databaseName, user.isEmpty() ? QString() : QStringLiteral(" como ") + user,
                            e.message() + hint, QString::fromLatin1(kPasswordVariable)));
        return 1;
    }

    try {
        if (!rolePassword.isEmpty() && conn.dialect() == db::Dialect::Oracle) {
            // The plug-in's rights come through this role; without it the checks see less.
            static const QRegularExpression plain(QStringLiteral("^[A-Za-z0-9_$#]+$"));
            // SET ROLE takes the password as part of its text and not as a bind, so the value is
            // joined into the SQL. Restricting it to letters, digits, _, $ and # keeps it a single
            // word there; the Error raised otherwise ends in the catch below with status 1.
            if (!plain.match(rolePassword).hasMatch())
                throw Error(
                    QStringLiteral("senha do papel VEXOR_USER inválida em %1: use apenas letras e dígitos")
                        .arg(QString::fromLatin1(kRolePasswordVariable)));
            conn.execute(QStringLiteral("SET ROLE VEXOR_USER IDENTIFIED BY ") + rolePassword);
        }
        if (check) {
            // Not begun here, because checkPlantDatabase begins and ends a transaction of its own
            // for each probe.
            db::ReadOnlySession session(conn);
            return runCheck(conn, session, secrets);
        }
        // Stays empty in a normal run. Being declared inside the try, it is destroyed before the
        // catch block calls rollback.
        std::optional<db::ReadOnlySession> session;
        if (readOnly) {
            session.emplace(conn);
            session->begin();
        }
        // Statements run strictly in order and the first Error leaves the loop, so the ones after
        // it are not executed. Rows printed by earlier statements stay in the output.
        for (const QString& sql : args) {
            // Only the binds this statement names: the layer reports a missing one itself.
            const db::Result r = conn.execute(sql, binds);
            printResult(r);
            if (const QString verb = changingVerb(sql); !verb.isEmpty()) {
                // Counts go to standard error, so redirected output holds query rows alone. The
                // flush keeps both in statement order on a shared terminal.
                std::fflush(stdout);
                std::fprintf(stderr, "%s: %lld %s\n", qPrintable(verb), r.rowsAffected,
                             r.rowsAffected == 1 ? "linha afetada" : "linhas afetadas");
            }
        }
        // Reached only when all statements succeeded; after an Error the catch below handles the
        // connection instead.
        if (session)
            session->end();
    } catch (const Error& e) {
        conn.rollback();
        printError(secrets, e.message());
        return 1;
    }
    return 0;
}
