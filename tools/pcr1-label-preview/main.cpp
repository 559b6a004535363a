// pcr1-label-preview: shows a label as a picture, without wasting one.
#include "Pcr1Version.h"
#include "hostdb/EmbeddedRoutines.h"
#include "labels/LabelOutput.h"
#include "labels/SlaughterLabel.h"
#include "labels/ui/ZplPreview.h"
#include "library/ScriptedDoor.h"
#include "library/U_Global_Library.h"
#include "platform/Error.h"
#include "platform/db/Query.h"
#include "platform/os/QtMessages.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>

#include <cstdio>
#include <memory>

using namespace pcr1;

namespace {

void usage() {
    std::fprintf(
        stderr, "uso: pcr1-label-preview [--dpi 203|300|600] [-o SAIDA.png] ETIQUETA.zpl\n"
                "     pcr1-label-preview --db BANCO --layout ID --sequencia N [--data dd/mm/aaaa]\n"
                "                        [--empresa N] [--dpi 203|300|600] [--zpl SAIDA.zpl] [-o SAIDA.png]\n"
                "  Desenha a etiqueta ZPL como a impressora a imprimiria (um ponto por pixel).\n"
                "  Com --db, a etiqueta do layout para o registro de abate da sequência N na data\n"
                "  (hoje, se omitida), como a estação a enviaria; nada é gravado no banco.\n"
                "  Comandos não suportados são listados na saída de erros e ignorados.\n");
}

// Turns a dpi into the resolution code that labelFromDatabase hands to LabelCapture. The three
// values main accepts give 203 -> 1, 300 -> 2 and 600 -> 3. The limits 250 and 450 only matter if
// main starts to accept others.
int resolutionOf(int dpi) {
    return dpi >= 450 ? 3 : dpi >= 250 ? 2 : 1;
}

// The label text the station would send for a registration, captured instead of printed.
QByteArray labelFromDatabase(const QString& database, int layout, int sequence, const QDate& day, int company,
                             int dpi) {
    hostdb::registerEmbeddedRoutines();
    TGlobal_Library session;
    db::Connection& c = session.DBXConnection;
    c.setDriver(QStringLiteral("SQLite"));
    c.setParam(QStringLiteral("Database"), database);
    c.setParam(QStringLiteral("Default Company"), QString::number(company));
    c.open();
    // The layout's own NOVO_LAYOUT goes into the state unchanged, so the label is built the way
    // that row asks.
    const Value novo = db::selectValue(
        c, QStringLiteral("SELECT NOVO_LAYOUT FROM VEXOR_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :ID"),
        {{QStringLiteral("ID"), Value(layout)}});
    labels::SlaughterLabelState s;
    s.defaultCompany = Value(company);
    s.metodoIdentificaAnimalAbate = Value(QStringLiteral("E"));
    s.idLayoutEtqIdentificaAbate = Value(layout);
    s.layout_etiqueta_ativo = Value(1);
    s.novo_layout = novo;
    s.dataAbate = day;
    // The sequence reaches the label through these two fields, so an existing registration is
    // looked up by number. It is converted to double before it goes into the Value.
    s.segundaVia = true;
    s.sequenciaSegundaVia = Value(double(sequence));
    // Nobody answers here: what the label would have told the operator becomes the error.
    modal::ScriptedDoor prompts;
    QString said;
    // Each message overwrites said, so only the latest one is left at the end. If there is no
    // notice, what was shown must be a box, which is why boxes.back() has an element to return.
    // Once a notice exists, the last notice is taken even if a box is shown after it.
    prompts.onShown = [&](const QString&) {
        said = prompts.notices.isEmpty() ? prompts.boxes.back().text : prompts.notices.last();
    };
    labels::LabelCapture capture(QString::number(resolutionOf(dpi)));
    labels::PrintSlaughterLabel(c, capture, s, prompts);
    // One message is enough to give up the label, even if some bytes were captured before it. The
    // Error is caught in main, which prints it and exits with 1.
    if (!said.isEmpty())
        throw Error(said);
    return capture.bytes();
}

} // namespace

// Exit codes: 0 when the pictures were saved or help was asked for, 2 for a bad command line, 1
// when reading, building, drawing or saving the label failed.
int main(int argc, char** argv) {
    if (pcr1::versionAsked(argc, argv, "pcr1-label-preview"))
        return 0;
    // Has to be set before QGuiApplication is constructed, because Qt picks its platform plugin
    // there. A value already in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    pcr1::os::silenceQtPlatformNoise();
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments().mid(1);
    int dpi = 203;
    QString out, input, database, zplOut;
    // -1 means "not given" for layout and sequence. The check after the loop refuses negative
    // numbers, so 0 still counts as given.
    int layout = -1, sequence = -1, company = 1;
    QDate day = QDate::currentDate();
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // An option that comes last without its value matches no branch that needs one. It ends in
        // the final else and is reported as an invalid argument.
        const bool hasValue = i + 1 < args.size();
        // Moves i on to the value, so the outer loop does not read it again as an argument. a
        // stays bound to the option itself, and the error message therefore names "--dpi", not the
        // bad number.
        auto integer = [&](int& into) {
            bool ok = false;
            into = args[++i].toInt(&ok);
            return ok;
        };
        bool ok = true;
        if (a == QLatin1String("--dpi") && hasValue)
            ok = integer(dpi) && (dpi == 203 || dpi == 300 || dpi == 600);
        else if ((a == QLatin1String("-o") || a == QLatin1String("--output")) && hasValue)
            out = args[++i];
        else if (a == QLatin1String("--db") && hasValue)
            database = args[++i];
        else if (a == QLatin1String("--layout") && hasValue)
            ok = integer(layout);
        else if (a == QLatin1String("--sequencia") && hasValue)
            ok = integer(sequence);
        else if (a == QLatin1String("--empresa") && hasValue)
            ok = integer(company);
        else if (a == QLatin1String("--zpl") && hasValue)
            zplOut = args[++i];
        else if (a == QLatin1String("--data") && hasValue)
            ok = (day = QDate::fromString(args[++i], QStringLiteral("dd/MM/yyyy"))).isValid();
        else if (a == QLatin1String("-h") || a == QLatin1String("--help")) {
            usage();
            return 0;
        } else if (!a.startsWith(QLatin1Char('-')) && input.isEmpty())
            input = a;
        else
            ok = false;
        if (!ok) {
            std::fprintf(stderr, "argumento inválido: %s\n", qPrintable(a));
            usage();
            return 2;
        }
    }
    // Exactly one source is allowed: the two isEmpty() results are equal when both --db and a file
    // are given, or neither. --db also needs --layout and --sequencia.
    if (database.isEmpty() == input.isEmpty() || (!database.isEmpty() && (layout < 0 || sequence < 0))) {
        usage();
        return 2;
    }

    QByteArray zpl;
    try {
        if (!database.isEmpty()) {
            zpl = labelFromDatabase(database, layout, sequence, day, company, dpi);
            if (out.isEmpty())
                out = QStringLiteral("etiqueta-%1-%2.png").arg(layout).arg(sequence);
        } else {
            // The default picture goes beside the input and loses only the last extension:
            // dir/a.b.zpl gives dir/a.b.png. With --db it goes to the current folder, for example
            // etiqueta-7-12.png for layout 7, sequence 12.
            QFile f(input);
            if (!f.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "não foi possível ler %s: %s\n", qPrintable(input),
                             qPrintable(f.errorString()));
                return 1;
            }
            zpl = f.readAll();
            if (out.isEmpty())
                out = QFileInfo(input).path() + QLatin1Char('/') + QFileInfo(input).completeBaseName() +
                      QStringLiteral(".png");
        }
    } catch (const Error& e) {
        std::fprintf(stderr, "%s\n", qPrintable(e.message()));
        return 1;
    }
    // Written before drawing, so the ZPL can be kept even when no label is found in it. A failure
    // here is only reported: the picture is still made and the exit code does not change.
    if (!zplOut.isEmpty()) {
        QFile z(zplOut);
        if (!z.open(QIODevice::WriteOnly) || z.write(zpl) != zpl.size())
            std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(zplOut));
    }
    // Must be the same dpi that labelFromDatabase was given, or the text would be laid out for one
    // resolution and drawn at another.
    const labels::ZplPreview preview = labels::renderZpl(zpl, dpi);
    for (const QString& s : preview.skipped)
        std::fprintf(stderr, "ignorado: %s\n", qPrintable(s));
    if (preview.labels.empty()) {
        std::fprintf(stderr, "nenhuma etiqueta (^XA ... ^XZ) encontrada\n");
        return 1;
    }
    const QFileInfo target(out);
    // A single label uses the name as it is. Several are numbered from 1: two labels with out.png
    // give out-1.png and out-2.png.
    for (size_t i = 0; i < preview.labels.size(); ++i) {
        const QString path = preview.labels.size() == 1
                                 ? out
                                 : target.path() + QLatin1Char('/') + target.completeBaseName() +
                                       QStringLiteral("-%1.").arg(i + 1) + target.suffix();
        // The format is fixed here, so the extension given with -o does not change it. The first
        // failure stops the loop, and pictures already saved stay on disk.
        if (!preview.labels[i].save(path, "PNG")) {
            std::fprintf(stderr, "não foi possível gravar %s\n", qPrintable(path));
            return 1;
        }
        std::printf("%s (%dx%d pontos, %d dpi)\n", qPrintable(path), preview.labels[i].width(),
                    preview.labels[i].height(), dpi);
    }
    return 0;
}
