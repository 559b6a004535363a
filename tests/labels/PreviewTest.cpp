// Label previews: the demo labels against stored pictures at each resolution, the Code 128 read
// back from the picture, and ZPL that is broken or absurd.
#include "LabelsTestSupport.h"

#include "hostdb/DemoSeed.h"
#include "labels/LabelOutput.h"
#include "labels/SlaughterLabel.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "labels/ui/TF_ImpressaoGRF7.h"
#include "labels/ui/TF_Impressora.h"
#include "labels/ui/TF_VisualizaEtiqueta.h"
#include "labels/ui/ZplPreview.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QSet>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>
#include <optional>

using namespace pcr1;
using namespace pcr1::labels;
using namespace pcr1::labels::test;

namespace {

// The seed, the inserted registration and the label state all use this one day, so the
// registration looked up for the label is the one just inserted.
const QDate kDay(2024, 5, 17);

// The label the station sends for registration 9001 (sequence 17, badge 0017) of the demo plant.
QByteArray demoLabel(int layout, const char* resolution) {
    // Each call builds its own database, so the use date of a layout, checked further down, cannot
    // come from an earlier case.
    LabelsDb db;
    hostdb::seedDemo(db.conn(), kDay, {LabelStationName()});
    db.exec(
        QStringLiteral(
            "INSERT INTO VEXOR_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, DATA_ABATE, CODIGO_EMPRESA, CRACHA, "
            "NUMERO_BRINCO, ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, RESULTADO_CLASSIFICACAO) "
            "VALUES (9001, :d, 1, '0017', '105350001234567', 101, 17, 'M', 'NR')"),
        {{QStringLiteral("d"), Value(kDay)}});
    SlaughterLabelState s;
    // Layout id, activity flag and new-layout flag have to agree: the template layout goes with
    // novo_layout 1, the record layout with 0.
    s.defaultCompany = Value(1);
    s.metodoIdentificaAnimalAbate = Value(QStringLiteral("E"));
    s.idLayoutEtqIdentificaAbate = Value(layout);
    s.layout_etiqueta_ativo = Value(1);
    s.novo_layout = Value(layout == hostdb::demo::kLayoutTemplate ? 1 : 0);
    s.portaImpressora = QStringLiteral("SEM-MAPEAMENTO"); // a preview reaches no port
    s.idRegistroAbate = Value(9001.0);
    s.dataAbate = kDay;
    modal::ScriptedDoor prompts;
    // The capture takes the place of the printer sink and keeps the bytes in memory. Its
    // resolution is a text code, which the cases below pair with a dpi: "1" with 203, "2" with
    // 300, "3" with 600.
    LabelCapture capture(QString::fromLatin1(resolution));
    PrintSlaughterLabel(db.conn(), capture, s, prompts);
    // EXPECT is used here because gtest's ASSERT macros return without a value and do not compile
    // in a function that returns one.
    EXPECT_TRUE(db.value(QStringLiteral("SELECT DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP WHERE "
                                        "ID_LAYOUT_EXP = :id"),
                         {{QStringLiteral("id"), Value(layout)}})
                    .isNull()); // a preview is no use of the layout
    return capture.bytes();
}

// Reads the first Code 128 symbol crossed by a row of the picture: bars and spaces measured in
// modules from the start symbol's width, the check value verified.
std::optional<QString> readCode128(const QImage& image) {
    // The reader uses the same pattern table as the drawing code, so an error in the table itself
    // would go unseen here; Code128TableAndCheckValue checks the table separately.
    const auto& patterns = code128Patterns();
    // Rows are tried from the top. A row that crosses plain text or lines fails one of the checks
    // below and is skipped, and the first row that passes them all gives the result.
    for (int y = 0; y < image.height(); ++y) {
        std::vector<int> runs;
        bool black = false;
        int length = 0;
        for (int x = 0; x < image.width(); ++x) {
            const bool b = qGray(image.pixel(x, y)) < 128;
            // White before the first dark pixel is not recorded, so runs[0] is a bar, and from
            // there even indexes are bars and odd ones spaces.
            if (runs.empty() && length == 0 && !b)
                continue;
            if (b == black || length == 0) {
                black = b;
                ++length;
                continue;
            }
            runs.push_back(length);
            black = b;
            length = 1;
        }
        // A bar touching the right edge still counts as a run, while trailing white is dropped
        // because no symbol ends in a space.
        if (black && length)
            runs.push_back(length);
        // The shortest symbol accepted has a start, one data character and a check character of
        // six runs each, plus the stop symbol of seven: 25 runs.
        if (runs.size() < 6 * 3 + 7)
            continue;
        // A start symbol is 11 modules wide over its six runs, so 22 pixels give a module of 2.
        // Below one pixel per module the widths could not be told apart.
        const double module = (runs[0] + runs[1] + runs[2] + runs[3] + runs[4] + runs[5]) / 11.0;
        if (module < 1)
            continue;
        std::vector<int> values;
        size_t at = 0;
        bool stopped = false;
        // Each pass consumes six runs. The loop ends at the stop symbol, at a pattern not in the
        // table, or when fewer than six runs remain; only the first of these sets stopped.
        while (at + 6 <= runs.size() && !stopped) {
            // Run widths are turned into module digits by rounding: with a module of 2, runs of 4,
            // 2, 2, 4, 4 and 6 pixels become "211223".
            QString symbol;
            for (size_t e = 0; e < 6; ++e)
                symbol += QString::number(qRound(runs[at + e] / module));
            // These are the first six elements of the stop symbol, whose seventh is a closing bar,
            // hence the demand for one more run than usual.
            if (symbol == QLatin1String("233111") && at + 7 <= runs.size()) {
                stopped = true;
                break;
            }
            int value = -1;
            // Value 106, the stop symbol, is left out of the search because it has seven elements
            // and was handled above.
            for (int v = 0; v < 106; ++v)
                if (symbol == QLatin1String(patterns[size_t(v)]))
                    value = v;
            if (value < 0)
                break;
            values.push_back(value);
            at += 6;
        }
        // A start, at least one data value and the check value are needed, and the start must be
        // one of the codes 103 to 105.
        if (!stopped || values.size() < 3 || values[0] < 103)
            continue;
        // The start value counts once and each following value is multiplied by its position; the
        // last value is the check itself and stays out of the sum. For 105, 0, 17 the sum is 105 +
        // 0 + 34 = 139, so the check value must be 36.
        long sum = values[0];
        for (size_t k = 1; k + 1 < values.size(); ++k)
            sum += long(k) * values[k];
        if (sum % 103 != values.back())
            continue;
        QString text;
        // Start code 105 selects subset C, where a value stands for two digits.
        bool subsetC = values[0] == 105;
        // In subset C the values 0 and 17 give "00" and "17", so the leading zeros of "0017"
        // survive. Otherwise a value is the character code less 32, so 33 gives "A". The check
        // value is again left out.
        for (size_t k = 1; k + 1 < values.size(); ++k) {
            const int v = values[k];
            if (v == 99)
                subsetC = true;
            else if (v == 100)
                subsetC = false;
            else if (subsetC)
                text += QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0'));
            else
                text += QChar(v + 32);
        }
        return text;
    }
    return std::nullopt;
}

// The folder comes from a macro set at build time, so it needs no environment variable or argument
// when the tests run.
QString goldenDir() {
    return QStringLiteral(PCR1_LABELS_GOLDEN_DIR);
}

// Share of pixels that differ; a picture of another size differs everywhere.
double difference(const QImage& a, const QImage& b) {
    // This also keeps the loop below inside both pictures, since it reads b with the bounds of a.
    if (a.size() != b.size())
        return 1.0;
    // Both pictures are reduced to black or white at grey level 128 first, so a slightly different
    // shade at a letter's edge counts only when it crosses that level.
    qint64 differ = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            differ += (qGray(a.pixel(x, y)) < 128) != (qGray(b.pixel(x, y)) < 128);
    return double(differ) / (double(a.width()) * a.height());
}

} // namespace

// To regenerate after an intended change of the demo labels or of the drawing:
//   PCR1_REGENERATE_GOLDEN=1 build/bin/test_labels --gtest_filter='Preview.DemoLabels*'
TEST(Preview, DemoLabelsMatchTheStoredPicturesAndTheirBarcodeReadsBack) {
    // Only the value 1 turns regeneration on; an unset variable reads as 0.
    const bool regenerate = qEnvironmentVariableIntValue("PCR1_REGENERATE_GOLDEN") == 1;
    // The dpi must match the resolution code of the same row, because the label is made for one
    // and drawn at the other. The record layout is compared as a picture only, without a barcode
    // read.
    struct Case {
        const char* file;
        int layout;
        const char* resolution;
        int dpi;
        bool barcode;
    } cases[] = {
        {"demo-modelo-203dpi.png", hostdb::demo::kLayoutTemplate, "1", 203, true},
        {"demo-modelo-300dpi.png", hostdb::demo::kLayoutTemplate, "2", 300, true},
        {"demo-modelo-600dpi.png", hostdb::demo::kLayoutTemplate, "3", 600, true},
        {"demo-registros-203dpi.png", hostdb::demo::kLayoutRecord, "1", 203, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QByteArray zpl = demoLabel(c.layout, c.resolution);
        const ZplPreview preview = renderZpl(zpl, c.dpi);
        EXPECT_TRUE(preview.skipped.isEmpty()) << preview.skipped.join(QStringLiteral("; ")).toStdString();
        ASSERT_EQ(preview.labels.size(), 1u) << zpl.toStdString();
        const QImage& got = preview.labels[0];
        const QString path = QDir(goldenDir()).filePath(QString::fromLatin1(c.file));
        // After saving, the picture is loaded and compared like any other, so a regenerating run
        // still checks that the file can be read and that the barcode decodes.
        if (regenerate) {
            QDir().mkpath(goldenDir());
            ASSERT_TRUE(got.save(path, "PNG"));
        }
        const QImage stored(path);
        // A missing picture ends the whole test, so the cases after it are not run.
        ASSERT_FALSE(stored.isNull())
            << "no stored picture " << path.toStdString() << " (regenerate as said above this test)";
        const double diff = difference(got, stored);
        // Half a percent of the dots may differ: in a picture of 400 x 300 that is 600 of 120,000.
        if (diff > 0.005) {
            // The picture as drawn is kept for comparison by eye, in the folder named by
            // PCR1_TEST_OUTPUT or else the temporary folder. The failure added below does not end
            // the test, so the barcode is still read.
            const QString out = QDir(qEnvironmentVariable("PCR1_TEST_OUTPUT", QDir::tempPath()))
                                    .filePath(QStringLiteral("actual-") + QString::fromLatin1(c.file));
            got.save(out, "PNG");
            ADD_FAILURE() << "picture differs in " << diff * 100
                          << "% of its dots; drawn: " << out.toStdString();
        }
        if (c.barcode) {
            // The barcode is read from the fresh drawing, not the stored picture, so it has to
            // decode even where the comparison would tolerate a few dots.
            const auto read = readCode128(got);
            ASSERT_TRUE(read.has_value());
            // The text must keep the leading zeros of the badge, while its number equals the
            // sequence 17 of the inserted registration.
            EXPECT_EQ(*read, QStringLiteral("0017"));
            EXPECT_EQ(read->toInt(), 17); // the sequence printed above it
        }
    }
}

// Each drawing command where it lands, in dots: home offset, boxes, reverse fields, stored
// graphics with magnification, baseline origin, field blocks, the default font, comments.
TEST(Preview, EachCommandDrawsWhereTheLabelSays) {
    // The graphic has 4 bytes at 1 byte per row, so 4 rows of 8 dots, and F0 sets the left four.
    // The home offset (10,20) is added to each origin: the frame at ^FO100,0 starts at (110,20).
    const QByteArray zpl = "~DGR:QUAD.GRF,00004,001,F0F0F0F0\n"
                           "^XA^PW400^LL300^LH10,20^FXcomentário ^FO0,0 não desenha\n"
                           "^FO0,0^GB60,40,40^FS"                       // filled box at (10,20)
                           "^FO20,10^FR^GB20,10,10^FS"                  // reversed: a white hole in it
                           "^FO100,0^GB50,50,2^FS"                      // frame, 2 dots
                           "^FO200,0^XGR:QUAD.GRF,3,2^FS"               // 4 dots x 4 rows, magnified 3 x 2
                           "^CF0,30^FT0,150^FDBase^FS"                  // baseline at y 150 (+20)
                           "^FO0,200^FB300,2,0,C^A0N,20,20^FDcentro^FS" // centred in 300 dots
                           "^XZ";
    const ZplPreview p = renderZpl(zpl, 203);
    ASSERT_EQ(p.labels.size(), 1u);
    EXPECT_TRUE(p.skipped.isEmpty()) << p.skipped.join(QStringLiteral("; ")).toStdString();
    const QImage& img = p.labels[0];
    ASSERT_EQ(img.size(), QSize(400, 300));
    const auto black = [&](int x, int y) { return qGray(img.pixel(x, y)) < 128; };
    // The dots sit on both sides of each edge. The box covers x 10 to 69 and y 20 to 59, with the
    // reversed field at x 30 to 49 and y 30 to 39. The graphic's four set dots magnified by 3
    // cover x 210 to 221, and its 4 rows magnified by 2 cover y 20 to 27.
    struct Dot {
        int x, y;
        bool black;
        const char* what;
    } dots[] = {
        {5, 15, false, "outside the home offset"},
        {10, 20, true, "box corner at the home offset"},
        {69, 59, true, "box far corner"},
        {70, 60, false, "past the box"},
        {35, 35, false, "reversed field inside the box"},
        {25, 35, true, "box beside the reversed field"},
        {110, 20, true, "frame's top line"},
        {111, 21, true, "frame is 2 dots thick"},
        {135, 45, false, "inside the frame"},
        {210, 20, true, "graphic: first 4 bits set, magnified by 3"},
        {221, 21, true, "graphic still set at x 11 (bit 3)"},
        {222, 20, false, "graphic: bit 4 clear"},
        {210, 27, true, "graphic: 4 rows magnified by 2"},
        {210, 28, false, "graphic ends after 8 rows"},
    };
    for (const Dot& d : dots)
        EXPECT_EQ(black(d.x, d.y), d.black) << d.what << " (" << d.x << "," << d.y << ")";

    // Baseline origin: the text sits above y 170, nothing of it below the descent.
    bool above = false, below = false;
    for (int y = 130; y < 170; ++y)
        for (int x = 10; x < 100; ++x)
            above = above || black(x, y);
    // Rows 170 to 174 are left unchecked as room for a small descent, and the search stops before
    // y 220, where the field block begins.
    for (int y = 175; y < 215; ++y)
        for (int x = 10; x < 100; ++x)
            below = below || black(x, y);
    EXPECT_TRUE(above);
    EXPECT_FALSE(below);
    // Field block centred: as much blank on the left of the text as on its right.
    int left = -1, right = -1;
    // The block spans x 10 to 309. Because x is the outer loop, the first dark dot found gives the
    // left edge and the last one the right edge.
    for (int x = 10; x < 310; ++x)
        for (int y = 220; y < 245; ++y)
            if (black(x, y)) {
                if (left < 0)
                    left = x;
                right = x;
            }
    ASSERT_GE(left, 0);
    // Text from x 130 to 189 would leave 120 blank dots on each side; up to 4 dots of difference
    // are accepted for rounding and the letters' own side space.
    EXPECT_NEAR(left - 10, 310 - 1 - right, 4);
}

TEST(Preview, Code128TableAndCheckValue) {
    const auto& p = code128Patterns();
    QSet<QString> seen;
    // Digits at even positions are bars and those at odd positions spaces. A wrong digit in the
    // table changes the module total or the bar total, so it shows up in one of the checks.
    for (size_t v = 0; v < p.size(); ++v) {
        const QString s = QString::fromLatin1(p[v]);
        int modules = 0, bars = 0;
        for (int e = 0; e < s.size(); ++e) {
            modules += s.at(e).digitValue();
            if (e % 2 == 0)
                bars += s.at(e).digitValue();
        }
        EXPECT_EQ(modules, v == 106 ? 13 : 11) << v;
        EXPECT_EQ(bars % 2, 0) << v; // bars of a symbol take an even number of modules
        seen.insert(s);
    }
    // The patterns must all be distinct, since readCode128 finds a value by its pattern alone.
    EXPECT_EQ(seen.size(), 107);
    // Without automatic choice "000123" is sent digit by digit in subset B: '0' is 16, the
    // weighted sum is 472 and 472 % 103 = 60. With it the pairs 00, 01, 23 give 105 + 0 + 2 + 69 =
    // 176, so 73. In "A12345" the odd digit stays in B before 99 switches to pairs.
    struct Case {
        const char* data;
        bool automatic;
        std::vector<int> values;
    } cases[] = {
        {"000123", false, {104, 16, 16, 16, 17, 18, 19, 60, 106}},
        {"000123", true, {105, 0, 1, 23, 73, 106}},
        {">;0017", false, {105, 0, 17, (105 + 0 + 2 * 17) % 103, 106}},
        {"AB", false, {104, 33, 34, (104 + 33 + 2 * 34) % 103, 106}},
        {"A12345",
         true,
         {104, 33, 17, 99, 23, 45, (104 + 33 + 2 * 17 + 3 * 99 + 4 * 23 + 5 * 45) % 103, 106}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(code128Values(QString::fromLatin1(c.data), c.automatic), c.values) << c.data;
}

TEST(Preview, BrokenOrAbsurdZplIsReportedNeverFatal) {
    // An empty reported text means that no note is demanded for that case. The label count is
    // checked regardless, as a bad command must not cost the rest of the label.
    struct Case {
        const char* name;
        QByteArray zpl;
        const char* reported; // part of a skipped note
        int labels;
    } cases[] = {
        {"unknown command", "^XA^FO1,1^FDa^FS^ZZ9^XZ", "^ZZ", 1},
        {"absurd width", "^XA^PW999999999^LL100^XZ", "fora dos limites", 1},
        {"absurd box", "^XA^PW100^LL100^FO0,0^GB99999999,99999999,99999999^FS^XZ", "fora dos limites", 1},
        {"absurd font", "^XA^FO0,0^A0N,999999,999999^FDx^FS^XZ", "fora dos limites", 1},
        {"huge graphic", "~DGR:X.GRF,999999999,99999,FF^XA^FO0,0^XGR:X.GRF^FS^XZ", "tamanho absurdo", 1},
        {"truncated graphic", "~DGR:T.GRF,00400,010,FFFF^XA^FO0,0^XGR:T.GRF,2,2^FS^XZ", "truncado", 1},
        {"graphic never loaded", "^XA^FO0,0^XGR:NADA.GRF,1,1^FS^XZ", "não carregado", 1},
        {"compressed graphic", "~DGR:Z.GRF,8,2,:Z64:eJzLAAAAA^XA^XZ", "compactado", 1},
        {"no end", "^XA^FO1,1^FDsem fim^FS", "sem ^XZ", 1},
        {"no label at all", "ruído \x01\x02\xff", "", 0},
        {"two labels", "^XA^FDa^FS^XZ^XA^FDb^FS^XZ", "", 2},
        {"barcode outside its set",
         "^XA^FO0,0^BCN,20^FDa\x01"
         "b^FS^XZ",
         "Code 128", 1},
        {"bare carets", "^^^^~~~~^XA^XZ^", "", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An exception from here would fail the test, so each case also shows that the input is
        // handled without throwing.
        const ZplPreview p = renderZpl(c.zpl, 203);
        EXPECT_EQ(int(p.labels.size()), c.labels);
        // The product is taken in 64 bits because absurd sizes overflow an int: 999999999 x 100 is
        // far beyond its range.
        for (const QImage& img : p.labels)
            EXPECT_LE(qint64(img.width()) * img.height(), 40'000'000);
        if (*c.reported) {
            EXPECT_TRUE(p.skipped.join(QLatin1Char('|')).contains(QString::fromUtf8(c.reported)))
                << p.skipped.join(QLatin1Char('|')).toStdString();
        }
    }
}

// The view buttons: the graphic dialog shows each ticked file; the printer dialog offers the
// last label when the station can show it; "Imprimir" prints and reports its own failure.
TEST(PreviewDialogs, ViewButtonsShowWhatWouldBeSent) {
    LabelsDb db;
    db.exec(
        QStringLiteral("INSERT INTO VEXOR_PCP.PACOTE_GRF (ID_PACOTE_GRF, DESCRICAO) VALUES (1, 'Selos')"));
    // Both graphics are well formed, so no skipped notes are expected: this one has 8 bytes at 2
    // per row, the next 4 bytes at 1 per row, four rows each.
    db.exec(QStringLiteral(
        "INSERT INTO VEXOR_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) "
        "VALUES (1, 1, 'SIF_1.GRF', '~DGR:SIF.GRF,00008,002,FFFF80018001FFFF')"));
    db.exec(QStringLiteral(
        "INSERT INTO VEXOR_PCP.ARQUIVOS_GRF (ID_ARQUIVOS_GRF, ID_PACOTE_GRF, NOME_ARQUIVO, ARQUIVO) "
        "VALUES (2, 1, 'UE.GRF', '~DGR:UE.GRF,00004,001,F0F0F0F0')"));
    // PRN is mapped to a file in this folder, so anything sent by mistake would leave a file that
    // the check below finds.
    Workstation ws;
    {
        TF_ImpressaoGRF7 dlg(db.conn());
        dlg.show();
        QApplication::processEvents();
        ASSERT_TRUE(dlg.btnVisualizar->isEnabled());
        dlg.model().selectAll();
        // Neither starting value is a valid result, so the checks fail if the timer's code never
        // ran.
        int shown = -1;
        QString ignored = QStringLiteral("?");
        // The timer is set before the click because the click blocks while the modal preview is
        // open. The code then runs inside that dialog's event loop and closes it, which lets the
        // click return.
        QTimer::singleShot(0, [&] {
            auto* v = qobject_cast<TF_VisualizaEtiqueta*>(QApplication::activeModalWidget());
            ASSERT_NE(v, nullptr);
            shown = int(v->imagens.size());
            ignored = v->lblIgnorados->text();
            EXPECT_EQ(v->btnImprimir, nullptr); // sending is the dialog's own "&Enviar"
            v->B_Sair->click();
        });
        dlg.btnVisualizar->click();
        EXPECT_EQ(shown, 2);
        EXPECT_EQ(ignored, QString());
        EXPECT_FALSE(ws.exists(QStringLiteral("PRN"))); // nothing sent
        EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PCP.ARQUIVOS_GRF_IMPRESSAO")).toInt(),
                  0);
    }

    // The printer dialog: the view button only when there is a last label to show.
    for (const bool station : {false, true}) {
        QString port = QStringLiteral("TSPRN");
        int previews = 0;
        bool hadButton = false;
        // As above, this runs while the printer dialog is open. The view button has to be clicked
        // before OK, which ends the dialog.
        QTimer::singleShot(0, [&] {
            auto* dlg = qobject_cast<TF_Impressora*>(QApplication::activeModalWidget());
            ASSERT_NE(dlg, nullptr);
            hadButton = dlg->btnVisualizar != nullptr;
            if (hadButton)
                dlg->btnVisualizar->click();
            dlg->btnOk->click();
        });
        // Both branches are written as std::function so that the conditional has one type. An
        // empty function means there is no last label, and the dialog then has no view button.
        B_ImpressoraClick(port, nullptr,
                          station ? std::function<void(QWidget*)>([&](QWidget*) { ++previews; })
                                  : std::function<void(QWidget*)>());
        EXPECT_EQ(hadButton, station);
        EXPECT_EQ(previews, station ? 1 : 0);
    }

    // "Imprimir" runs the print and shows its error instead of letting it escape.
    QStringList boxes;
    modal::ScriptedDoor door;
    // The door collects each message shown, so no real message box waits for an answer and the
    // text can be compared.
    door.onShown = [&](const QString& text) { boxes.append(text); };
    modal::ScopedDoor installed(door);
    TF_VisualizaEtiqueta view(renderZpl("^XA^FO1,1^FDx^FS^XZ", 203), QStringLiteral("Última Etiqueta"),
                              [] { throw Error(QStringLiteral("Impressora sem etiquetas")); });
    view.show();
    QApplication::processEvents();
    // A preview given a print action has this button; the one opened by the graphic dialog above
    // did not.
    ASSERT_NE(view.btnImprimir, nullptr);
    view.btnImprimir->click();
    // Exactly one message is expected, with the error's own text, and the preview closes although
    // the print failed.
    EXPECT_EQ(boxes, QStringList{QStringLiteral("Impressora sem etiquetas")});
    EXPECT_FALSE(view.isVisible());
}
