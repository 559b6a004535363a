// pcr1-diagnostico: is this workstation ready for its first animal? One line per item, OK or
// what is wrong and how to fix it; exit status 0 only when every item is OK.
#include "Pcr1Version.h"

#include "Diagnostico.h"

#include <QCoreApplication>
#include <QStringList>
#include <cstdio>

namespace {

// Turns the command line and one environment variable into a Workstation, hands it to
// checkWorkstation and prints each Item as it arrives. Mistakes on the command line end the run
// before any check starts, with status 2, which keeps them apart from status 1 for a station with
// faults. This text is printed on stdout for --help and on stderr after a mistake.
const char kUsage[] =
    "uso: pcr1-diagnostico --db BANCO [--user USUARIO] [--company N]\n"
    "  Confere esta estação antes do primeiro animal e mostra uma linha por item, OK ou o que está\n"
    "  errado e como resolver: o banco de dados (conecta e é um banco da planta), a linha da estação\n"
    "  para o nome deste computador, as portas dos leitores (existem e abrem), a impressora de\n"
    "  etiquetas (responde ao pedido de estado), o serviço EcoTrace (o nome resolve e o certificado\n"
    "  é confiável) e a pasta do log (pode ser gravada).\n"
    "  --db: banco como o pcr1-host recebe: arquivo SQLite, postgresql://USUARIO@HOST:PORTA/BANCO\n"
    "        ou oracle:IDENT; a senha vem só da variável PCR1_DB_PASSWORD\n"
    "  --user: usuário do banco (padrão pcr1)\n"
    "  --company: código da empresa (padrão 1)\n"
    "  --version: mostra a versão\n"
    "  Saída 0: tudo OK; 1: algum item com problema; 2: linha de comando errada.\n";

// Returns the exit status, so main can report a mistake and leave in one statement.
int usageError(const QString& what) {
    std::fprintf(stderr, "pcr1-diagnostico: %s\n%s", what.toUtf8().constData(), kUsage);
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    // Answered before the Qt application object is built, as a version request needs nothing from
    // it.
    if (pcr1::versionAsked(argc, argv, "pcr1-diagnostico"))
        return 0;
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments().mid(1);
    pcr1::diagnostico::Workstation w;
    // A default that --user can replace, even with an empty value; checkDatabase then sends no
    // user name at all.
    w.user = QStringLiteral("pcr1");
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        const bool valued =
            a == QLatin1String("--db") || a == QLatin1String("--user") || a == QLatin1String("--company");
        // Unknown options are refused before a value is looked for, so the message names the
        // option and not a missing value.
        if (!valued)
            return usageError(QStringLiteral("opção desconhecida: %1").arg(a));
        if (i + 1 >= args.size())
            return usageError(QStringLiteral("falta o valor de %1").arg(a));
        // Steps over the value as well, so the next round starts at the following option.
        const QString value = args[++i];
        if (a == QLatin1String("--db")) {
            w.database = value;
        } else if (a == QLatin1String("--user")) {
            w.user = value;
        } else {
            bool ok = false;
            // toInt gives 0 for text such as "12a", so only the flag tells a typing mistake from a
            // real 0.
            w.company = value.toInt(&ok);
            if (!ok)
                return usageError(QStringLiteral("--company espera um número: %1").arg(value));
        }
    }
    if (w.database.isEmpty())
        return usageError(QStringLiteral("falta --db BANCO"));
    // Read from the environment because arguments can be seen in the process list. An unset
    // variable gives an empty string, and no password is then passed on.
    w.password = qEnvironmentVariable("PCR1_DB_PASSWORD");

    const bool allOk = pcr1::diagnostico::checkWorkstation(w, [](const pcr1::diagnostico::Item& item) {
        const QString line =
            QStringLiteral("%1  %2: %3")
                .arg(item.ok ? QStringLiteral("OK  ") : QStringLiteral("ERRO"), item.name, item.text);
        std::printf("%s\n", line.toUtf8().constData());
        // Without the flush, output sent to a pipe would stay buffered until the end and hide the
        // progress of slow checks.
        std::fflush(stdout);
    });
    std::printf("%s\n",
                allOk
                    ? "Estação pronta para o primeiro animal."
                    : "Estação NÃO está pronta: resolva os itens com ERRO e rode pcr1-diagnostico de novo.");
    return allOk ? 0 : 1;
}
