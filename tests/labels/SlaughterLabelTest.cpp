// The station's identification label: template and record forms, reprints, notices.
#include "LabelsTestSupport.h"

#include "labels/SlaughterLabel.h"
#include "labels/U_EtiquetaZPLD7.h"
#include "labels/ui/ZplPreview.h"
#include "platform/Error.h"
#include "platform/db/Query.h"

#include <QFile>
#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::labels;
using namespace pcr1::labels::test;

namespace {

// Both registrations of the fixture fall on this day, and expected texts such as 17/05/2024 and
// 16/06/2024 are derived from it. The day after it has to stay without registrations, for the
// last-label test.
const QDate kDay(2024, 5, 17);

// Fixture with two registrations and a state that points at layout 7, but no layout row yet. A
// test adds the row with layout() and, for the record form, its columns with field(); run() then
// prints to the file mapped as LPT1 and printed() reads the bytes back.
class SlaughterLabel : public ::testing::Test {
protected:
    void SetUp() override {
        db.registration(101, kDay, 1, QStringLiteral("C1"));
        db.registration(102, kDay, 2, QStringLiteral("C2"));
        // The weight that kRecordSql fetches by key 50. The fraction is there to show the decimal
        // comma and the filled second decimal: 1234.5 prints as 1234,50. It is also the single row
        // that the refused INSERT must not add to.
        db.exec(QStringLiteral("INSERT INTO VEXOR.CLAUSULA_IN (CHAVE, NUMERO) VALUES (50, 1234.5)"));
        state.defaultCompany = Value(1);
        state.metodoIdentificaAnimalAbate = Value(QStringLiteral("E"));
        state.idLayoutEtqIdentificaAbate = Value(7);
        state.layout_etiqueta_ativo = Value(1);
        state.novo_layout = Value(1);
        state.portaImpressora = QStringLiteral("LPT1");
        // Registration 102, second in the day's sequence with badge C2, is the default; tests that
        // have to tell registrations apart switch to 101 and C1.
        state.idRegistroAbate = Value(102);
        state.numeroCracha = Value(QStringLiteral("C2"));
        state.dataAbate = kDay;
        // Counts how often the label code ends the entry of a second copy; the second-copy test
        // expects one call whether or not the sequence was found.
        state.endSecondCopyEntry = [this] { ++entriesEnded; };
    }
    void layout(int novo, const QString& sql, const QString& templ = QStringLiteral("^XA^FD<<CRACHA>>^FS^XZ"),
                int ativo = 1) {
        // The form is written to both the state and the table row so that the two agree. The ativo
        // argument goes to the table alone, which lets a test have the state call a layout active
        // while its row is not. The id is fixed at 7, so tests that need another layout delete the
        // row before calling again.
        state.novo_layout = Value(novo);
        db.exec(QStringLiteral(
                    "INSERT INTO VEXOR_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                    "LAYOUT_ETIQUETA) VALUES (7, 'Identificação', :a, :n, :s, :t)"),
                {{QStringLiteral("a"), Value(ativo)},
                 {QStringLiteral("n"), Value(novo)},
                 {QStringLiteral("s"), Value(sql)},
                 {QStringLiteral("t"), Value(templ)}});
    }
    // Fields of the record form: record order, field order, type, content, width, mask.
    void field(int record, int order, const char* tipo, const QString& conteudo, int tamanho,
               const QString& formato = {}) {
        // The record row is made by the first field that names it; later fields of the same record
        // find it and add no second one. The record number serves as both its id and its order.
        if (!db.value(QStringLiteral("SELECT COUNT(*) FROM VEXOR_VEN.LAYOUT_EXP_REGISTRO WHERE "
                                     "ID_LAYOUT_EXP_REGISTRO = :r"),
                      {{QStringLiteral("r"), Value(record)}})
                 .toInt())
            db.exec(QStringLiteral("INSERT INTO VEXOR_VEN.LAYOUT_EXP_REGISTRO (ID_LAYOUT_EXP_REGISTRO, "
                                   "ID_LAYOUT_EXP, ORDEM) "
                                   "VALUES (:r, 7, :r)"),
                    {{QStringLiteral("r"), Value(record)}});
        // The id is built from record and order, so record 2, field 3 becomes 203. It stays unique
        // as long as a record has fewer than 100 fields.
        db.exec(
            QStringLiteral(
                "INSERT INTO VEXOR_VEN.LAYOUT_EXP_CAMPO (ID_LAYOUT_EXP_CAMPO, ID_LAYOUT_EXP_REGISTRO, ORDEM, "
                "NOME, TIPO, CONTEUDO, TAMANHO, FORMATO) VALUES (:id, :r, :o, 'campo', :t, :c, :w, :f)"),
            {{QStringLiteral("id"), Value(record * 100 + order)},
             {QStringLiteral("r"), Value(record)},
             {QStringLiteral("o"), Value(order)},
             {QStringLiteral("t"), Value(QString::fromLatin1(tipo))},
             {QStringLiteral("c"), Value(conteudo)},
             {QStringLiteral("w"), Value(tamanho)},
             {QStringLiteral("f"), Value(formato)}});
    }
    // Turns the three ways a print can end into text: empty for a normal return, "(silent)" for a
    // stop the operator was already told about, and the message for an error. Empty does not prove
    // that a label came out, since a second copy that is not found also returns normally.
    QString run() {
        try {
            PrintSlaughterLabel(db.conn(), stationPrinter(), state, prompts);
        } catch (const SilentAbort&) {
            return QStringLiteral("(silent)");
        } catch (const Error& e) {
            return e.message();
        }
        return {};
    }
    // Reads whatever the file mapped as LPT1 holds. Tests that compare exact bytes for several
    // labels remove the file in between, so that each read shows one label.
    QByteArray printed() { return ws.read(QStringLiteral("LPT1")); }

    LabelsDb db;
    Workstation ws;
    modal::ScriptedDoor prompts;
    SlaughterLabelState state;
    int entriesEnded = 0;
};

// The cross join puts a numeric column beside the registration's text and date columns. Its inner
// query must give exactly one row: the record form writes its lines once per result row, so a
// second weight would repeat the whole label.
const QString kRecordSql = QStringLiteral(
    "SELECT R.ID_REGISTRO_ABATE, R.CRACHA, R.SEQUENCIA_ABATE, R.DATA_ABATE, C.NUMERO PESO "
    "FROM VEXOR_PEC.REGISTRO_ABATE R CROSS JOIN (SELECT NUMERO FROM VEXOR.CLAUSULA_IN WHERE CHAVE = 50) C "
    "WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE");

} // namespace

TEST_F(SlaughterLabel, TemplateFormPrintsTheRegistrationJustMade) {
    // The query uses the registration, the day and the company together, so a wrong value bound to
    // one of the three would select nothing and no C2 could appear.
    layout(1, QStringLiteral(
                  "SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE "
                  "AND DATA_ABATE = :DATA_ABATE AND CODIGO_EMPRESA = :EMPRESA"));
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(printed(), QByteArray("^XA^FDC2^FS^XZ\r\n"));
    EXPECT_TRUE(prompts.seen.isEmpty());
}

// The station hands over the connection it registered on: the label reads and marks the layout
// there, with no session object to fall back on.
TEST_F(SlaughterLabel, EveryFormWorksOnTheConnectionItIsHanded) {
    layout(1, QStringLiteral("SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = "
                             ":ID_REGISTRO_ABATE"));
    // The template form takes its text from LAYOUT_ETIQUETA; this field is for the record form
    // that the test switches to further down.
    field(1, 1, "V", QStringLiteral("CRACHA"), 4);
    db::Connection& conn = db.conn();

    // Reads the label and removes the file, so the next comparison sees the next label alone.
    auto take = [this] {
        const QByteArray bytes = printed();
        QFile::remove(ws.path(QStringLiteral("LPT1")));
        return bytes;
    };
    PrintSlaughterLabel(conn, stationPrinter(), state, prompts);
    EXPECT_EQ(take(), QByteArray("^XA^FDC2^FS^XZ\r\n"));
    // The state now names C1, yet the last label below must still be C2: it is looked up as the
    // highest sequence of the day and not taken from the state.
    state.idRegistroAbate = Value(101);
    PrintLastLabel(conn, stationPrinter(), state, prompts);
    EXPECT_EQ(take(), QByteArray("^XA^FDC2^FS^XZ\r\n"));
    db::execute(conn, QStringLiteral("UPDATE VEXOR_VEN.LAYOUT_EXP SET NOVO_LAYOUT = 0"));
    // The form is changed in the table above and in the state here, because the fixture keeps both
    // in step.
    state.novo_layout = Value(0);
    PrintSlaughterLabel(conn, stationPrinter(), state, prompts);
    // C1 shows that printing the last label left the state's own registration at 101. The badge is
    // padded to width 4 and the blanks at the end of the line are then cut.
    EXPECT_EQ(take(), QByteArray("C1\r\n"));
    EXPECT_TRUE(db::selectValue(conn, QStringLiteral("SELECT DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP"))
                    .isDateTime());
    EXPECT_TRUE(prompts.seen.isEmpty());
}

// A station prints many labels of one layout: what the layout reads before its query is kept while
// the caller keeps it, the label's own data is read every time, and forgetting reads the layout anew.
TEST_F(SlaughterLabel, AKeptLayoutIsReadOnceAndAnewWhenForgotten) {
    layout(1, QStringLiteral("SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = "
                             ":ID_REGISTRO_ABATE"));
    db::Connection& conn = db.conn();
    LayoutLabelCache kept;
    // The state holds a plain pointer, so the cache belongs to the caller and has to live as long
    // as labels are printed with this state.
    state.layoutCache = &kept;
    auto take = [this] {
        const QByteArray bytes = printed();
        QFile::remove(ws.path(QStringLiteral("LPT1")));
        return bytes;
    };
    PrintSlaughterLabel(conn, stationPrinter(), state, prompts);
    EXPECT_EQ(take(), QByteArray("^XA^FDC2^FS^XZ\r\n"));
    // The table changes without the cache being told, so a label that still shows the old template
    // proves that the layout was not read again.
    db::execute(conn, QStringLiteral(
                          "UPDATE VEXOR_VEN.LAYOUT_EXP SET LAYOUT_ETIQUETA = '^XA^FDnovo <<CRACHA>>^FS^XZ'"));

    // Taken after the UPDATE, so that the difference counts the statements of the next label
    // alone.
    const long long antes = conn.stats().statements;
    state.idRegistroAbate = Value(101);
    PrintSlaughterLabel(conn, stationPrinter(), state, prompts);
    EXPECT_EQ(take(), QByteArray("^XA^FDC1^FS^XZ\r\n")) << "the kept template, the new registration";
    // The label's query and the layout's date of use; nothing of the layout itself.
    EXPECT_EQ(conn.stats().statements - antes, 2);

    // The same registration is printed again, so the only thing that can change the label from C1
    // to "novo C1" is the layout being read anew.
    kept.forget();
    PrintSlaughterLabel(conn, stationPrinter(), state, prompts);
    EXPECT_EQ(take(), QByteArray("^XA^FDnovo C1^FS^XZ\r\n"));
    // Another layout is never answered from what was kept of the first.
    db::execute(conn, QStringLiteral("UPDATE VEXOR_VEN.LAYOUT_EXP SET ID_LAYOUT_EXP = 8"));
    // There is no forget() here: the cache still holds layout 7 with its "novo" template. The text
    // "oito" can appear only if the kept layout is checked against the id that is asked for.
    state.idLayoutEtqIdentificaAbate = Value(8);
    db::execute(conn, QStringLiteral(
                          "UPDATE VEXOR_VEN.LAYOUT_EXP SET LAYOUT_ETIQUETA = '^XA^FDoito <<CRACHA>>^FS^XZ'"));
    PrintSlaughterLabel(conn, stationPrinter(), state, prompts);
    EXPECT_EQ(take(), QByteArray("^XA^FDoito C1^FS^XZ\r\n"));
    EXPECT_TRUE(prompts.seen.isEmpty());
}

TEST_F(SlaughterLabel, RecordFormWritesOneLinePerRecordWithPaddingAndTrimming) {
    // Record 1 is built as "AB" filled to 5, then 2 filled to 6, then C2 filled to 4, and loses
    // its last two blanks: "AB   2     C2". Record 2 starts a line of its own.
    layout(0, kRecordSql);
    field(1, 1, "C", QStringLiteral("AB"), 5);
    field(1, 2, "V", QStringLiteral("SEQUENCIA_ABATE"), 6, QStringLiteral("99990"));
    field(1, 3, "V", QStringLiteral("CRACHA"), 4);
    // The D in the mask becomes a comma, so 1234.5 gives 1234,50. Those seven characters are
    // filled to 10, which leaves three blanks before the X.
    field(2, 1, "V", QStringLiteral("PESO"), 10, QStringLiteral("9999D99"));
    field(2, 2, "C", QStringLiteral("X"), 3);
    field(2, 3, "V", QStringLiteral("DATA_ABATE"), 10, QStringLiteral("DD/MM/YYYY"));
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(printed(), QByteArray("AB   2     C2\r\n1234,50   X  17/05/2024\r\n"));
    EXPECT_TRUE(db.value(QStringLiteral("SELECT DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP")).isDateTime());
}

// A preview must show exactly what the printer gets: the same label sent to the printer and to a
// capture gives the same bytes in both forms (UTF-8 template, code-page record lines), and only
// the printer's label counts as a use of the layout.
TEST_F(SlaughterLabel, ACaptureGetsTheBytesThePrinterGets) {
    db.exec(
        QStringLiteral("UPDATE VEXOR_PEC.REGISTRO_ABATE SET CRACHA = 'Ç2é' WHERE ID_REGISTRO_ABATE = 102"));
    // The template form is expected in UTF-8, with two bytes for each accented letter, and the
    // record form in a single-byte code page. The literals are split before the 2 because a hex
    // escape takes in every hex digit that follows it, and the 2 would become part of the escape.
    const struct {
        int novo;
        QByteArray bytes;
    } forms[] = {{1, QByteArray("^XA^FD\xC3\x87"
                                "2\xC3\xA9^FS^XZ\r\n")},
                 {0, QByteArray("\xC7"
                                "2\xE9 -\r\n")}};
    for (const auto& form : forms) {
        // Fields refer to records and records to the layout, so the rows are removed in that order
        // before layout() puts in id 7 again.
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP_CAMPO"));
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP_REGISTRO"));
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP"));
        layout(form.novo,
               QStringLiteral("SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = "
                              ":ID_REGISTRO_ABATE"));
        // Width 4 counts characters and not UTF-8 bytes: the badge has three letters but five
        // bytes in UTF-8, and still gets one blank before the dash.
        field(1, 1, "V", QStringLiteral("CRACHA"), 4);
        field(1, 2, "C", QStringLiteral("-"), 1);

        LabelCapture capture;
        state.portaImpressora = QStringLiteral("SEM-MAPEAMENTO"); // a capture reaches no port
        // The capture has to run before the printer's label. The date of use is still null on the
        // fresh layout row, and it would be set already if the order were turned round.
        PrintSlaughterLabel(db.conn(), capture, state, prompts);
        EXPECT_EQ(capture.bytes().toHex(' '), form.bytes.toHex(' ')) << form.novo;
        EXPECT_TRUE(db.value(QStringLiteral("SELECT DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP")).isNull())
            << form.novo;

        state.portaImpressora = QStringLiteral("LPT1");
        QFile::remove(ws.path(QStringLiteral("LPT1")));
        PrintSlaughterLabel(db.conn(), stationPrinter(), state, prompts);
        EXPECT_EQ(printed().toHex(' '), form.bytes.toHex(' ')) << form.novo;
        EXPECT_TRUE(db.value(QStringLiteral("SELECT DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP")).isDateTime())
            << form.novo;
    }
    EXPECT_TRUE(prompts.seen.isEmpty()) << prompts.seen.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SlaughterLabel, RecordFormWithSeveralRowsPrintsEachRowOnce) {
    // The query names no registration, so both rows come back and each gets a line, in the query's
    // order. Blanks inside a line stay: C1 filled to 4 and followed by the dash gives "C1  -".
    layout(0, QStringLiteral("SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE ORDER BY CRACHA"));
    field(1, 1, "V", QStringLiteral("CRACHA"), 4);
    field(1, 2, "C", QStringLiteral("-"), 1);
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(printed(), QByteArray("C1  -\r\nC2  -\r\n"));
}

TEST_F(SlaughterLabel, RecordFormWithoutFieldsWritesAnEmptyLinePerRow) {
    // A record-form layout without records is not treated as an error. The two registrations each
    // give a bare line end.
    layout(0, QStringLiteral("SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE"));
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(printed(), QByteArray("\r\n\r\n"));
}

TEST_F(SlaughterLabel, LayoutProblemsShowANoticeAndStopSilentlyKeepingTheFlags) {
    const QString noLayout = QStringLiteral(
        "notice: É necessário informar o layout a ser impresso no programa \"Parâmetros Compra de Gado\" - "
        "Aba "
        "\"Abate\" - \"Rastreabilidade\" - \"Ponto de Controle\" - Campo \"Layout Etiqueta Identificação!");
    const QString inactive = QStringLiteral("notice: O Layout (7) parametrizado nos Parâmetros de Compra "
                                            "Gado, encontrasse \"Inativo\", alterar o Layout no "
                                            "cadastro de Parâmetros de Compra Gado!");
    const QString noSql = QStringLiteral(
        "notice: É necessário informar o SQL para o Layout 7, informado em: \"Parâmetros Compra de Gado\" - "
        "Aba "
        "\"Abate\" - \"Rastreabilidade\" - \"Ponto de Controle\" - Campo \"Layout Etiqueta Identificação!");
    // The id and ativo go into the state, while layoutAtivo and sql go into the table row, so a
    // case can make the two disagree. A null ativo in the state passes the first check and stops
    // later for want of a query; an inactive row or a blank query ends with that same notice.
    struct Case {
        const char* name;
        Value id, ativo;
        int layoutAtivo; // -1: no layout row
        QString sql;
        QString notice;
    } cases[] = {
        {"no layout", Value(), Value(1), 1, QStringLiteral("SELECT 1 A FROM DUAL"), noLayout},
        {"inactive", Value(7), Value(0), 1, QStringLiteral("SELECT 1 A FROM DUAL"), inactive},
        {"null counts as active", Value(7), Value(), -1, QString(), noSql},
        {"inactive in the table", Value(7), Value(1), 0, QStringLiteral("SELECT 1 A FROM DUAL"), noSql},
        {"blank query", Value(7), Value(1), 1, QStringLiteral("   "), noSql},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP"));
        // With -1 no row is put in, so the state names layout 7 while the table has nothing under
        // that id.
        if (c.layoutAtivo >= 0)
            layout(1, c.sql, QStringLiteral("x"), c.layoutAtivo);
        prompts.seen.clear();
        state.idLayoutEtqIdentificaAbate = c.id;
        state.layout_etiqueta_ativo = c.ativo;
        // Set before each case to show that a stop with a notice leaves the flag alone, in
        // contrast to an error, which clears it.
        state.ultimaEtiqueta = true;
        EXPECT_EQ(run(), QStringLiteral("(silent)"));
        EXPECT_EQ(prompts.seen, QStringList{c.notice});
        EXPECT_TRUE(state.ultimaEtiqueta);
        // The layout is checked before the port is touched, so not even an empty file is left
        // behind.
        EXPECT_FALSE(ws.exists(QStringLiteral("LPT1")));
    }
}

TEST_F(SlaughterLabel, SecondCopyPrintsTheChosenSequenceOrSaysItIsNotThere) {
    layout(1,
           QStringLiteral(
               "SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"));
    state.segundaVia = true;
    // Sequence 9 does not exist on this day. The operator gets a message and the call returns
    // normally, with the second-copy flag cleared and the entry ended, just as after a copy that
    // was printed.
    state.sequenciaSegundaVia = Value(9.0);
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(prompts.seen, QStringList{QStringLiteral("message: Etiqueta não encontrada")});
    EXPECT_EQ(entriesEnded, 1);
    EXPECT_FALSE(state.segundaVia);
    EXPECT_FALSE(ws.exists(QStringLiteral("LPT1")));

    // The first call cleared the flag, so it has to be set again; without it the label of the
    // state's own registration, C2, would be printed.
    state.segundaVia = true;
    state.sequenciaSegundaVia = Value(1.0);
    EXPECT_EQ(run(), QString());
    // The state still names registration 102, but sequence 1 belongs to 101, so C1 shows that the
    // typed sequence decides which label is printed.
    EXPECT_EQ(printed(), QByteArray("^XA^FDC1^FS^XZ\r\n"));
    EXPECT_EQ(entriesEnded, 2);
    EXPECT_FALSE(state.segundaVia);
}

TEST_F(SlaughterLabel, LastLabelTakesTheHighestSequenceOfTheDay) {
    layout(1,
           QStringLiteral(
               "SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"));
    // Deliberately not the last registration: a label taken from the state would read C1 instead
    // of C2.
    state.idRegistroAbate = Value(101);
    PrintLastLabel(db.conn(), stationPrinter(), state, prompts);
    EXPECT_EQ(printed(), QByteArray("^XA^FDC2^FS^XZ\r\n"));
    EXPECT_FALSE(state.ultimaEtiqueta);

    // A day without registrations: the layout's query gets 0 and selects nothing.
    QFile::remove(ws.path(QStringLiteral("LPT1")));
    state.dataAbate = kDay.addDays(1);
    PrintLastLabel(db.conn(), stationPrinter(), state, prompts);
    EXPECT_FALSE(ws.exists(QStringLiteral("LPT1")));

    // Not identified by label: nothing at all.
    state.metodoIdentificaAnimalAbate = Value(QStringLiteral("C"));
    // Back to the day that has registrations, so that the missing file can only be due to the
    // identification method.
    state.dataAbate = kDay;
    PrintLastLabel(db.conn(), stationPrinter(), state, prompts);
    EXPECT_FALSE(ws.exists(QStringLiteral("LPT1")));
    EXPECT_TRUE(prompts.seen.isEmpty());
}

TEST_F(SlaughterLabel, ErrorsReachTheCallerWithTheFlagsCleared) {
    // The cases fail at different points: opening the port, running the query, and matching a
    // layout field to the query's columns. All of them must leave the same cleared flags.
    struct Case {
        const char* name;
        int novo;
        QString sql;
        QString port;
        QString message; // empty: any database error
    } cases[] = {
        {"printer", 1, QStringLiteral("SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE"), QStringLiteral("a/b"),
         QStringLiteral("Problemas ao abrir a porta a/b da impressora !")},
        {"broken sql", 1, QStringLiteral("SELECT NADA FROM NENHUMA"), QStringLiteral("LPT1"), QString()},
        {"unknown field", 0, QStringLiteral("SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE"),
         QStringLiteral("LPT1"),
         QStringLiteral("Campo (NAO_HA) do Layout de Etiqueta não existe no SQL do layout.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP_CAMPO"));
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP_REGISTRO"));
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP"));
        layout(c.novo, c.sql);
        if (c.novo == 0)
            field(1, 1, "V", QStringLiteral("NAO_HA"), 3);
        state.portaImpressora = c.port;
        state.segundaVia = true;
        // Sequence 2 exists, so the lookup of the second copy succeeds and the error comes from
        // the printing that follows. The flag has to be cleared on that path too, or the next
        // label would again be taken for a second copy.
        state.sequenciaSegundaVia = Value(2.0);
        const QString got = run();
        // The text of a database error belongs to the database, so for that case it is enough that
        // some message arrives.
        if (c.message.isEmpty())
            EXPECT_FALSE(got.isEmpty());
        else
            EXPECT_EQ(got, c.message);
        EXPECT_FALSE(state.segundaVia);
        EXPECT_FALSE(state.ultimaEtiqueta);
    }
}

TEST_F(SlaughterLabel, FieldColumnsQuoteWhatComesFromTheLayout) {
    // The field's SQL depends on the column types of this open query: text is only padded, a
    // number with a mask goes through TO_CHAR and TRIM with fixed separators, and a date goes
    // through TO_CHAR with its mask.
    db::Query qsql(db.conn(), QStringLiteral("SELECT CRACHA, SEQUENCIA_ABATE, DATA_ABATE, ID_REGISTRO_ABATE "
                                             "FROM VEXOR_PEC.REGISTRO_ABATE"));
    qsql.open();
    struct Case {
        const char* tipo;
        QString conteudo;
        QString formato;
        QString expression;
    } cases[] = {
        {"C", QStringLiteral("it's"), QString(), QStringLiteral("SELECT RPAD('it''s', 5) AS X3")},
        {"V", QStringLiteral("CRACHA"), QString(), QStringLiteral("SELECT RPAD(\"CRACHA\", 5) AS X3")},
        {"V", QStringLiteral("SEQUENCIA_ABATE"), QStringLiteral("9'9"),
         QStringLiteral("SELECT RPAD(TRIM(TO_CHAR(\"SEQUENCIA_ABATE\", '9''9', "
                        "'NLS_NUMERIC_CHARACTERS='',.''')), 5) AS X3")},
        {"V", QStringLiteral("DATA_ABATE"), QStringLiteral("DD/MM"),
         QStringLiteral("SELECT RPAD(TO_CHAR(\"DATA_ABATE\" , 'DD/MM'), 5) AS X3")},
    };
    for (const Case& c : cases) {
        // One row stands in for a layout field. The width 5 becomes the RPAD length and the order
        // 3 becomes the alias X3 in each expected expression.
        db::Query campos(
            db.conn(), QStringLiteral("SELECT :t TIPO, :c CONTEUDO, 5 TAMANHO, :f FORMATO, 3 ORDEM_REGISTRO "
                                      "FROM DUAL"));
        campos.bind(QStringLiteral("t"), Value(QString::fromLatin1(c.tipo)));
        campos.bind(QStringLiteral("c"), Value(c.conteudo));
        // A field without a mask is bound as null rather than as an empty text.
        campos.bind(QStringLiteral("f"), c.formato.isEmpty() ? Value() : Value(c.formato));
        campos.open();
        QString sql;
        AppendLayoutFieldColumn(sql, campos, qsql);
        EXPECT_EQ(sql, c.expression);
        // The second call finds text in sql and must continue the same SELECT with a comma. The
        // expected tail drops the first seven characters, which are "SELECT " with its blank.
        AppendLayoutFieldColumn(sql, campos, qsql);
        EXPECT_EQ(sql, c.expression + QStringLiteral(", ") + c.expression.mid(7));
    }
    // A double quote inside a column name is doubled, so a name taken from the layout cannot end
    // the quoted identifier early.
    EXPECT_EQ(sqlQuotedName(QStringLiteral("A\"B")), QStringLiteral("\"A\"\"B\""));
}

// A layout whose SQL was an UPDATE rewrote the registration's badge and the label still printed.
TEST_F(SlaughterLabel, ALayoutQueryThatWouldWriteIsRefusedBeforeItRuns) {
    // The first word alone would not be enough to refuse all of these: a comment stands before the
    // lower-case delete, the WITH leads to an UPDATE, and the DELETE follows a complete SELECT
    // after a semicolon.
    const char* writing[] = {
        "UPDATE VEXOR_PEC.REGISTRO_ABATE SET CRACHA = 'X' WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE",
        "  /* comentário */ delete FROM VEXOR_PEC.REGISTRO_ABATE",
        "WITH A AS (SELECT 1 X FROM DUAL) UPDATE VEXOR_PEC.REGISTRO_ABATE SET CRACHA = 'X'",
        "SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE; DELETE FROM VEXOR_PEC.REGISTRO_ABATE",
        "INSERT INTO VEXOR.CLAUSULA_IN (CHAVE, NUMERO) SELECT 51, 1 FROM DUAL",
    };
    const auto noLayout = [this] {
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP_CAMPO"));
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP_REGISTRO"));
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP"));
    };
    // Both forms run the layout's query, so each has to refuse it; the field added below gives the
    // record form a column to print.
    for (const int novo : {1, 0}) {
        for (const char* sql : writing) {
            SCOPED_TRACE(std::string(sql) + (novo ? " (template)" : " (records)"));
            noLayout();
            layout(novo, QString::fromUtf8(sql));
            field(1, 1, "V", QStringLiteral("CRACHA"), 4);
            const QString error = run();
            EXPECT_TRUE(
                error.startsWith(QStringLiteral("O SQL do Layout de Etiqueta (7) não é uma consulta")))
                << error.toStdString();
            // Two rows with their first badges rule out both an UPDATE and a DELETE that ran
            // before the error was raised.
            EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM VEXOR_PEC.REGISTRO_ABATE WHERE CRACHA IN "
                                              "('C1', 'C2')"))
                          .toInt(),
                      2);
            EXPECT_EQ(db.value(QStringLiteral("SELECT COUNT(*) FROM VEXOR.CLAUSULA_IN")).toInt(), 1);
            EXPECT_TRUE(printed().isEmpty());
        }
    }
    // A query that would write through what it calls is stopped by the database itself.
    noLayout();
    // This is a SELECT in form, so the check on the text lets it through. Taking the next number
    // of a sequence is a write, and the database refuses it while the query runs read-only.
    layout(1, QStringLiteral("SELECT TO_CHAR(VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL) CRACHA FROM DUAL"));
    const QString stopped = run();
    EXPECT_TRUE(stopped.contains(QStringLiteral("readonly"))) << stopped.toStdString();
    EXPECT_TRUE(stopped.contains(
        QStringLiteral("O comando tenta gravar num banco de dados aberto somente para leitura")))
        << "told in Portuguese: " << stopped.toStdString();
    EXPECT_TRUE(printed().isEmpty());
    EXPECT_FALSE(db.value(QStringLiteral("SELECT DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP")).isNull())
        << "the date of use is written after the query, outside its read-only work";

    // Queries in the forms plants write them still print.
    const char* reading[] = {
        "WITH R AS (SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = "
        ":ID_REGISTRO_ABATE) SELECT CRACHA FROM R",
        "-- etiqueta\nselect 'UPDATE; DELETE' || CRACHA CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE "
        "ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE",
    };
    // Neither the words in the quoted text nor the semicolon there may count as a statement, and a
    // WITH that ends in a SELECT is a query. The second form prints "UPDATE; DELETEC2", which is
    // why the check below looks for C2 inside the output.
    for (const char* sql : reading) {
        SCOPED_TRACE(sql);
        noLayout();
        layout(1, QString::fromUtf8(sql));
        EXPECT_EQ(run(), QString());
        EXPECT_TRUE(printed().contains("C2")) << printed().toStdString();
    }
}

// An ear tag read as ZPL used to add a label of its own to the printer's output.
TEST_F(SlaughterLabel, AValueHoldingPrinterCommandsPrintsAsTextOrIsRefused) {
    // Put into the template as it stands, this badge would close the field and the label after
    // "99" and open a second label with INJ on it.
    const QString injected = QStringLiteral("99^FS^XZ^XA^FO9,9^FDINJ^FS");
    db.registration(103, kDay, 3, injected);
    state.idRegistroAbate = Value(103);
    const QString sql = QStringLiteral(
        "SELECT CRACHA FROM VEXOR_PEC.REGISTRO_ABATE WHERE ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE");
    layout(1, sql, QStringLiteral("^XA^FO10,10^FD<<CRACHA>>^FS^XZ"));
    EXPECT_EQ(run(), QString());
    // A ^FH_ is placed before the field's ^FD and makes the underscore introduce a hex code, so
    // each caret of the value becomes _5E and "99^FS" turns into "99_5EFS". The template's own
    // commands stay as they were.
    EXPECT_EQ(printed(), QByteArray("^XA^FO10,10^FH_^FD99_5EFS_5EXZ_5EXA_5EFO9,9_5EFDINJ_5EFS^FS^XZ\r\n"));
    EXPECT_EQ(renderZpl(printed(), 203).labels.size(), 1u); // one label, the tag as its text

    // The record form has no field of its own to escape a value in.
    db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP"));
    QFile::remove(ws.path(QStringLiteral("LPT1")));
    layout(0, sql);
    // The commands around the value are constants of the layout, and those may hold carets. The
    // value of a column may not, because in this form the ^FD is just text in a neighbouring field
    // and there is no known place for a ^FH.
    field(1, 1, "C", QStringLiteral("^XA^FD"), 6);
    field(1, 2, "V", QStringLiteral("CRACHA"), 40);
    field(1, 3, "C", QStringLiteral("^FS^XZ"), 6);
    const QString error = run();
    EXPECT_TRUE(error.contains(QStringLiteral("coluna CRACHA contém caracteres de comando ZPL")))
        << error.toStdString();
    // The refusal comes before the port is opened, so no half of a label reaches the printer.
    EXPECT_FALSE(ws.exists(QStringLiteral("LPT1")));

    // A plain value prints byte for byte, as before.
    state.idRegistroAbate = Value(102);
    EXPECT_EQ(run(), QString());
    // C2 is filled to 40 characters, which gives 38 blanks. They stay because a constant follows
    // them; trimming applies to the end of the line.
    EXPECT_EQ(printed(), QByteArray("^XA^FDC2") + QByteArray(38, ' ') + QByteArray("^FS^XZ\r\n"));
}

// A layout query's date arithmetic gives dates, by the column's declared type and by the date
// the station binds; || around a window call is one text.
TEST_F(SlaughterLabel, LayoutQueryDateArithmeticPrintsDates) {
    // May has 31 days, so 17 May plus 30 is 16 June. The first date takes its type from the table
    // column, the second from the value bound by the station, and neither has a mask in the
    // template. The window count is 1 for the single row, which joined to the letter gives n1.
    layout(1,
           QStringLiteral("SELECT R.DATA_ABATE + 30 VALIDADE, :DATA_ABATE + 1 SEGUINTE, "
                          "'n' || COUNT(*) OVER () TOTAL FROM VEXOR_PEC.REGISTRO_ABATE R "
                          "WHERE R.ID_REGISTRO_ABATE = :ID_REGISTRO_ABATE"),
           QStringLiteral("^XA^FD<<VALIDADE>>|<<SEGUINTE>>|<<TOTAL>>^FS^XZ"));
    EXPECT_EQ(run(), QString());
    EXPECT_EQ(printed(), QByteArray("^XA^FD16/06/2024|18/05/2024|n1^FS^XZ\r\n"));
}
