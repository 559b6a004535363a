// The demo plant's label layouts: every label is one ZPL block carrying the registration's data.
#include "LabelsTestSupport.h"

#include "hostdb/DemoSeed.h"
#include "labels/SlaughterLabel.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "library/U_VEXOR7.h"

#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::labels;
using namespace pcr1::labels::test;

// Prints one animal's label through each layout and resolution and reads the bytes back from the
// workstation's port. Only the parameter row and the label state change between cases.
TEST(DemoLabels, EachLayoutGivesOneZplBlockWithTheRegistration) {
    LabelsDb db;
    const QDate day(2024, 5, 17);
    hostdb::seedDemo(db.conn(), day, {LabelStationName()});
    // These values return in the expected label: sequence 17, the ear tag 105350001234567 and the
    // badge 000123. The date is the seeded day.
    db.exec(
        QStringLiteral(
            "INSERT INTO VEXOR_PEC.REGISTRO_ABATE (ID_REGISTRO_ABATE, DATA_ABATE, CODIGO_EMPRESA, CRACHA, "
            "NUMERO_BRINCO, ID_LOTE_ABATE, SEQUENCIA_ABATE, SEXO, RESULTADO_CLASSIFICACAO) "
            "VALUES (9001, :d, 1, '000123', '105350001234567', 101, 17, 'M', 'NR')"),
        {{QStringLiteral("d"), Value(day)}});
    Workstation ws;
    modal::ScriptedDoor prompts;

    struct Case {
        const char* name;
        int layout;
        const char* resolution;
    } cases[] = {{"template 203 dpi", hostdb::demo::kLayoutTemplate, "1"},
                 {"template 300 dpi", hostdb::demo::kLayoutTemplate, "2"},
                 {"template 600 dpi", hostdb::demo::kLayoutTemplate, "3"},
                 {"record form", hostdb::demo::kLayoutRecord, "1"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // There is no condition, so every parameter row gets the resolution, whichever one the
        // printing reads.
        db.exec(QStringLiteral("UPDATE VEXOR_PCP.PARAMETRO_BALANCA SET RESOLUCAO_IMPRESSORA_ZEBRA = :r"),
                {{QStringLiteral("r"), Value(QString::fromLatin1(c.resolution))}});
        SlaughterLabelState s;
        s.defaultCompany = Value(1);
        s.metodoIdentificaAnimalAbate = Value(QStringLiteral("E"));
        s.idLayoutEtqIdentificaAbate = Value(c.layout);
        s.layout_etiqueta_ativo = Value(1);
        // This flag must agree with the layout id: 1 for the template, 0 for the record form.
        s.novo_layout = Value(c.layout == hostdb::demo::kLayoutTemplate ? 1 : 0);
        s.portaImpressora = QStringLiteral("ETIQUETA");
        s.idRegistroAbate = Value(9001.0);
        s.dataAbate = day;
        PrintSlaughterLabel(db.conn(), stationPrinter(), s, prompts);
        // The same port is used in each case, so the counts of one below also require that no
        // earlier label is still in it.
        const QByteArray label = ws.read(QStringLiteral("ETIQUETA"));
        EXPECT_TRUE(label.startsWith("^XA")) << label.toStdString();
        EXPECT_TRUE(label.endsWith("^XZ\r\n")) << label.toStdString();
        EXPECT_EQ(label.count("^XA"), 1);
        EXPECT_EQ(label.count("^XZ"), 1);
        // Each text and its value keep the blank between them (the record form's constant
        // widths once cut it: "SEQ17", "Brinco1053...", "Abate17/05/2024").
        QList<QByteArray> data{"^FDSEQ 17", "Brinco 105350001234567"};
        if (c.layout == hostdb::demo::kLayoutRecord)
            data.append("^FDAbate 17/05/2024 Lote "); // only the record form prints the date
        for (const QByteArray& d : data)
            EXPECT_TRUE(label.contains(d)) << d.toStdString() << "\n" << label.toStdString();
        // The badge is only expected from the template, as a field of its own between ^FD and ^FS.
        if (c.layout == hostdb::demo::kLayoutTemplate) {
            EXPECT_TRUE(label.contains("^FD000123^FS")) << label.toStdString();
        }
        // The prompts object is shared by the cases, so a question asked in one would also show in
        // those after it.
        EXPECT_TRUE(prompts.seen.isEmpty());
    }
}
