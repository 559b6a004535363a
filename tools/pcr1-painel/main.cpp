// pcr1-painel --db BANCO [--user USUARIO] [--data dd/mm/aaaa] [--empresa N] [--estacao NOME]
//             [--intervalo SEGUNDOS] [--silencio MINUTOS] [--pdf ARQUIVO] [--csv PASTA]
//
// Opens "Painel do Dia" on the database, read-only. With --pdf or --csv it writes the day's report
// and exits without a window (no display needed).

#include "hostdb/EmbeddedRoutines.h"
#include "library/LoginText.h"
#include "painel/PainelDia.h"
#include "painel/TabelasPainel.h"
#include "painel/ui/JanelaPainel.h"
#include "painel/ui/RelatorioPdf.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/os/Clock.h"

#include "Pcr1Version.h"

#include <QApplication>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QUrl>
#include <cstdio>

using namespace pcr1;

namespace {

// Used both to read the password and to name the variable in the refusal message. kUsage spells
// the name out by itself, so a change here needs one there too.
const char kPasswordVariable[] = "PCR1_DB_PASSWORD";

// The defaults quoted here (company 1, 15 seconds, 10 minutes) are set separately in main as the
// starting texts of the options. Keep the two in step.
const char kUsage[] =
    "uso: pcr1-painel --db BANCO [--user USUARIO] [--data dd/mm/aaaa] [--empresa N] [--estacao NOME]\n"
    "                 [--intervalo SEGUNDOS] [--silencio MINUTOS] [--pdf ARQUIVO] [--csv PASTA]\n"
    "  Abre o Painel do Dia (somente leitura) do dia de abate.\n"
    "  --db: arquivo SQLite (CAMINHO.db ou sqlite:CAMINHO), postgresql://USUARIO@HOST:PORTA/BANCO ou\n"
    "        oracle:IDENTIFICADOR; a senha vem da variável de ambiente PCR1_DB_PASSWORD\n"
    "  --data: dia de abate (padrão: hoje)\n"
    "  --empresa: código da empresa (padrão 1)\n"
    "  --estacao: só os animais registrados por esta estação\n"
    "  --intervalo: segundos entre as atualizações da janela (padrão 15; 0 desliga)\n"
    "  --silencio: minutos sem registro que destacam uma estação (padrão 10)\n"
    "  --pdf: grava o relatório do dia neste arquivo PDF e sai, sem janela\n"
    "  --csv: grava as tabelas do dia como CSV nesta pasta e sai, sem janela\n";

// For mistakes in the command line: prints the reason and the usage, and gives exit code 2. The
// text goes out as UTF-8 whatever the locale.
int wrong(const QString& what) {
    std::fprintf(stderr, "pcr1-painel: %s\n%s", what.toUtf8().constData(), kUsage);
    return 2;
}

// For a command line that was understood but cannot be carried out. It leaves the usage out and
// gives exit code 1, so scripts can tell the two cases apart.
int fail(const QString& what) {
    std::fprintf(stderr, "pcr1-painel: %s\n", what.toUtf8().constData());
    return 1;
}

// Looks only at the environment and does not try to connect. A set QT_QPA_PLATFORM counts as a
// display, so a platform chosen by the user is not replaced by "offscreen".
bool hasDisplay() {
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ||
           !qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM");
}

} // namespace

int main(int argc, char** argv) {
    if (pcr1::versionAsked(argc, argv, "pcr1-painel"))
        return 0;
    // Usage is printed before Qt starts, so it needs no display (the man page is made from it).
    for (int i = 1; i < argc; ++i)
        if (qstrcmp(argv[i], "-h") == 0 || qstrcmp(argv[i], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
    // The report needs no display: without one, Qt draws off-screen.
    bool semJanela = false;
    // Reads argv directly because the platform must be chosen before QApplication exists, and the
    // real parsing comes after it. Both "--pdf X" and "--pdf=X" are recognised; the 6 compared
    // characters include the equals sign.
    for (int i = 1; i < argc; ++i)
        semJanela = semJanela || qstrcmp(argv[i], "--pdf") == 0 || qstrcmp(argv[i], "--csv") == 0 ||
                    qstrncmp(argv[i], "--pdf=", 6) == 0 || qstrncmp(argv[i], "--csv=", 6) == 0;
    if (semJanela && !hasDisplay())
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("pcr1-painel"));

    // All options are kept as text until parsing is over. The numeric ones start with their
    // default as text, so defaults and typed values go through the same conversion and checks.
    QString banco, usuario, data, empresaTexto = QStringLiteral("1"), estacao,
                                  intervaloTexto = QStringLiteral("15"), silencioTexto = QStringLiteral("10"),
                                  pdf, csv;
    const QStringList args = app.arguments().mid(1);
    struct Opcao {
        const char* nome;
        QString* valor;
    };
    // Ties each option name to the variable it fills. A new option needs a variable, a row here
    // and a line in kUsage. If an option is repeated, the last value wins.
    const Opcao opcoes[] = {{"--db", &banco},
                            {"--user", &usuario},
                            {"--data", &data},
                            {"--empresa", &empresaTexto},
                            {"--estacao", &estacao},
                            {"--intervalo", &intervaloTexto},
                            {"--silencio", &silencioTexto},
                            {"--pdf", &pdf},
                            {"--csv", &csv}};
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        bool conhecida = false;
        // Accepts "--empresa 3" and "--empresa=3"; in the second form mid(10) leaves "3". The loop
        // goes on after a match, but a still refers to the option and not to the value just taken,
        // so no other row matches.
        for (const Opcao& o : opcoes) {
            const QString nome = QString::fromLatin1(o.nome);
            if (a == nome) {
                if (i + 1 >= args.size())
                    return wrong(QStringLiteral("falta o valor de %1").arg(nome));
                *o.valor = args[++i];
                conhecida = true;
            } else if (a.startsWith(nome + QLatin1Char('='))) {
                *o.valor = a.mid(nome.size() + 1);
                conhecida = true;
            }
        }
        if (!conhecida)
            return wrong(QStringLiteral("opção desconhecida: %1").arg(a));
    }
    if (banco.isEmpty())
        return wrong(QStringLiteral("falta --db BANCO"));
    painel::FiltroPainel filtro;
    filtro.dia = Clock::localNow().date();
    if (!data.isEmpty()) {
        filtro.dia = painel::lerData(data);
        if (!filtro.dia.isValid())
            return wrong(
                QStringLiteral("data inválida: \"%1\" (use dd/mm/aaaa com um dia que exista, por exemplo %2)")
                    .arg(data, Clock::localNow().date().toString(QStringLiteral("dd/MM/yyyy"))));
    }
    bool ok = false;
    // toInt also clears ok for empty or overflowing text, so those are refused along with negative
    // numbers. Company 0 is accepted.
    filtro.empresa = empresaTexto.toInt(&ok);
    if (!ok || filtro.empresa < 0)
        return wrong(QStringLiteral("--empresa espera um número: %1").arg(empresaTexto));
    // Spaces around the name and its letter case do not matter: " sala1 " becomes "SALA1".
    filtro.estacao = estacao.trimmed().toUpper();
    // 0 is valid here because it turns the updates off, while the silence limit below must be at
    // least 1.
    const int intervalo = intervaloTexto.toInt(&ok);
    if (!ok || intervalo < 0)
        return wrong(QStringLiteral("--intervalo espera segundos (0 ou mais): %1").arg(intervaloTexto));
    const int silencio = silencioTexto.toInt(&ok);
    if (!ok || silencio <= 0)
        return wrong(QStringLiteral("--silencio espera minutos (1 ou mais): %1").arg(silencioTexto));

    // A plain path to an existing file gets the sqlite: prefix: dia.db becomes sqlite:dia.db.
    // Other text goes to chooseBackend as typed. The oracle: test comes first, so a file that
    // happens to have such a name is not taken for SQLite.
    const QString alvo = banco.startsWith(QLatin1String("oracle:"), Qt::CaseInsensitive)
                             ? banco
                             : (QFileInfo::exists(banco) && !banco.startsWith(QLatin1String("sqlite:"))
                                    ? QStringLiteral("sqlite:") + banco
                                    : banco);
    const BackendChoice onde = chooseBackend(alvo);
    if (onde.driver == QLatin1String("QPSQL") && !QUrl(onde.database).password().isEmpty())
        return fail(
            QStringLiteral("a senha não pode ir na linha de comando (fica visível no ps e no histórico do "
                           "shell); informe-a na variável de ambiente %1")
                .arg(QString::fromLatin1(kPasswordVariable)));
    // Checked before anything is opened, so a mistyped path is answered with a clear message.
    if (onde.driver == QLatin1String("SQLite") && !QFileInfo::exists(onde.database))
        return fail(QStringLiteral("o banco %1 não existe (o painel só lê; crie o banco de demonstração com "
                                   "pcr1-demo-db)")
                        .arg(onde.database));
    // Only the other drivers are looked up among Qt's plugins. The message repeats banco as typed,
    // so the password check on the URL has to stay ahead of it.
    if (onde.driver != QLatin1String("SQLite") && !QSqlDatabase::isDriverAvailable(onde.driver))
        return fail(
            QStringLiteral("o banco %1 pede o driver %2 do Qt, que não está instalado neste computador")
                .arg(banco, onde.driver));
    const QString senha = qEnvironmentVariable(kPasswordVariable);
    hostdb::registerEmbeddedRoutines();
    // Nothing is opened until this is called, and each call makes a new connection that the caller
    // owns. Values are captured by copy, so it does not depend on main's variables. User and
    // password are set only when given. If open throws, the unique_ptr frees the connection.
    auto abrir = [onde, usuario, senha]() {
        auto c = std::make_unique<db::Connection>();
        c->setDriver(onde.driver);
        c->setParam(QStringLiteral("Database"), onde.database);
        if (!usuario.isEmpty())
            c->setParam(QStringLiteral("User_Name"), usuario);
        if (!senha.isEmpty())
            c->setParam(QStringLiteral("Password"), senha);
        c->open();
        return c;
    };

    if (!pdf.isEmpty() || !csv.isEmpty()) {
        try {
            // Declared before leitor, which works on *c, so the connection is destroyed after its
            // reader.
            auto c = abrir();
            painel::LeitorPainel leitor(*c);
            // The day is read once, and the warnings, PDF, CSV and final summary all use that one
            // result, so their figures agree.
            const painel::PainelDia dia = leitor.ler(filtro, Clock::localNow());
            for (const QString& aviso : painel::avisos(dia))
                std::fprintf(stderr, "pcr1-painel: aviso: %s\n", aviso.toUtf8().constData());
            // --pdf and --csv can be used together. The PDF comes first, so it is already written
            // if the CSV step fails.
            if (!pdf.isEmpty()) {
                painel::gravarPdf(dia, pdf, silencio);
                std::printf("Relatório gravado: %s\n", qPrintable(QFileInfo(pdf).absoluteFilePath()));
            }
            if (!csv.isEmpty()) {
                // The list is used only for its count. The cast is there because the size type of
                // Qt lists differs between Qt 5 and Qt 6, and %lld needs a fixed one.
                const QStringList arquivos = painel::gravarCsv(dia, csv, silencio);
                std::printf("%lld arquivos CSV gravados em %s\n", static_cast<long long>(arquivos.size()),
                            qPrintable(QFileInfo(csv).absoluteFilePath()));
            }
            // Without a company name the line shows the code instead, such as "empresa 3".
            std::printf(
                "  %s, dia %s: %s animais registrados de %s programados\n",
                qPrintable(dia.empresaNome.isEmpty() ? QStringLiteral("empresa %1").arg(filtro.empresa)
                                                     : dia.empresaNome),
                qPrintable(filtro.dia.toString(QStringLiteral("dd/MM/yyyy"))),
                qPrintable(painel::numeroBr(dia.registrados)), qPrintable(painel::numeroBr(dia.programados)));
        } catch (const Error& e) {
            return fail(QStringLiteral("não foi possível ler o dia em %1: %2").arg(banco, e.message()));
        }
        return 0;
    }

    if (!hasDisplay())
        return fail(
            QStringLiteral("não há tela (DISPLAY) para a janela; para o relatório sem janela use --pdf "
                           "ARQUIVO ou --csv PASTA"));
    // The window receives the function abrir, not an open connection, so it decides when to
    // connect. It is declared after app and is therefore destroyed before it, as Qt requires of
    // widgets.
    painel::JanelaPainel janela(abrir, filtro);
    janela.setMinutosSilencio(silencio);
    janela.setIntervaloSegundos(intervalo);
    janela.show();
    return app.exec();
}
