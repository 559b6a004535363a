// The layout engine: resolution, layout checks, parameters, placeholders, one label per row.
#include "LabelsTestSupport.h"

#include "labels/U_EtiquetaZPLD7.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::labels;
using namespace pcr1::labels::test;

namespace {

// The defaults make a layout that prints. Each template starts with its own resolution, so the
// output shows which one was taken: "R203X" is the 203 dpi template filled with the query's 'X'.
// Cases override the members from the front, so their order matters: Layout{5, 0} changes only
// novo.
struct Layout {
    int id = 5;
    // With 0 the engine treats the layout as not found, even though its row exists.
    Value novo = 1;
    Value sql = QStringLiteral("SELECT 'X' TXT FROM DUAL");
    Value t203 = QStringLiteral("R203<<TXT>>");
    Value t300 = QStringLiteral("R300<<TXT>>");
    Value t600 = QStringLiteral("R600<<TXT>>");
};

// Joins a fresh database with a Workstation whose LPT1 and LPT2 are files, so a test can tell
// "nothing printed" from "printed" by the file alone.
class LabelEngine : public ::testing::Test {
protected:
    void addLayout(const Layout& l) {
        db.exec(QStringLiteral(
                    "INSERT INTO VEXOR_VEN.LAYOUT_EXP (ID_LAYOUT_EXP, DESCRICAO, ATIVO, NOVO_LAYOUT, SQL, "
                    "LAYOUT_ETIQUETA, LAYOUT_ETIQUETA_300dpi, LAYOUT_ETIQUETA_600dpi) "
                    "VALUES (:id, 'Etiqueta', 1, :novo, :sql, :t1, :t2, :t3)"),
                {{QStringLiteral("id"), Value(l.id)},
                 {QStringLiteral("novo"), l.novo, db::FieldType::Int32},
                 {QStringLiteral("sql"), l.sql},
                 {QStringLiteral("t1"), l.t203},
                 {QStringLiteral("t2"), l.t300},
                 {QStringLiteral("t3"), l.t600}});
    }
    // The row carries the name from LabelStationName(), so it applies to the station the tests run
    // on. Its id is fixed at 1; tests that set the resolution repeatedly empty the table first.
    void setResolution(const Value& r) {
        db.exec(QStringLiteral(
                    "INSERT INTO VEXOR_PCP.PARAMETRO_BALANCA (ID_PARAMETRO_BALANCA, CODIGO_EMPRESA, ESTACAO, "
                    "RESOLUCAO_IMPRESSORA_ZEBRA) VALUES (1, 1, :e, :r)"),
                {{QStringLiteral("e"), Value(LabelStationName())}, {QStringLiteral("r"), r}});
    }
    // The engine records a use by filling DATA_UTILIZACAO, which addLayout leaves null.
    bool used(int id) {
        return !db.value(QStringLiteral(
                             "SELECT DATA_UTILIZACAO FROM VEXOR_VEN.LAYOUT_EXP WHERE ID_LAYOUT_EXP = :id"),
                         {{QStringLiteral("id"), Value(id)}})
                    .isNull();
    }
    // When nothing is thrown the result is a text no expected message equals, so the caller's
    // comparison fails and shows it. Exceptions that are not an Error pass through.
    QString errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.message();
        }
        return QStringLiteral("(sem erro)");
    }

    LabelsDb db;
    Workstation ws;
    TParametrosEtiquetaList none;
};

} // namespace

// Values 1, 2 and 3 choose the 203, 300 and 600 dpi templates. A station without a row gets 203,
// but a row with null or 4 prints nothing. Even then the call returns true and the layout is
// marked as used.
TEST_F(LabelEngine, ResolutionOfTheWorkstationPicksTheTemplate) {
    struct Case {
        const char* name;
        bool row;
        Value resolution;
        QByteArray printed; // empty: nothing reaches the port
    } cases[] = {
        {"1", true, QStringLiteral("1"), "R203X\r\n"}, {"2", true, QStringLiteral("2"), "R300X\r\n"},
        {"3", true, QStringLiteral("3"), "R600X\r\n"}, {"4", true, QStringLiteral("4"), ""},
        {"no row", false, Value(), "R203X\r\n"},       {"null", true, Value(), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM VEXOR_PCP.PARAMETRO_BALANCA"));
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP"));
        // The file written by the previous case would otherwise be read as this one's output.
        QFile::remove(ws.path(QStringLiteral("LPT1")));
        addLayout(Layout{});
        if (c.row)
            setResolution(c.resolution);
        EXPECT_TRUE(PrintLayoutLabel(db.conn(), stationPrinter(), none, QStringLiteral("LPT1"), 5));
        EXPECT_EQ(ws.read(QStringLiteral("LPT1")), c.printed);
        // read() gives an empty result for a missing file and for an empty one; this check shows
        // that the port was not even opened for output.
        EXPECT_EQ(ws.exists(QStringLiteral("LPT1")), !c.printed.isEmpty());
        EXPECT_TRUE(used(5));
    }
}

// The checks cover the layout, its SQL and the template of the station's resolution, where a text
// of blanks or line ends counts as empty like a null. Unlike the errors in later tests, these
// leave DATA_UTILIZACAO null.
TEST_F(LabelEngine, LayoutChecksStopBeforeAnythingIsPrintedOrMarked) {
    struct Case {
        const char* name;
        Layout layout;
        const char* resolution;
        // The id handed to the engine. Only "missing" asks for one, 99, that differs from the
        // stored layout 5.
        double askFor;
        QString message;
    } cases[] = {
        {"missing", Layout{}, "1", 99,
         QStringLiteral("Layout Etiqueta (99) não localizado. Por favor verifique.")},
        {"old form", Layout{5, 0}, "1", 5,
         QStringLiteral("Layout Etiqueta (5) não localizado. Por favor verifique.")},
        {"empty sql", Layout{5, 1, QStringLiteral("  \r\n ")}, "1", 5,
         QStringLiteral("O campo Comando SQL do Layout Etiqueta (5) está vazio. Por favor verifique.")},
        {"null sql", Layout{5, 1, Value()}, "2", 5,
         QStringLiteral("O campo Comando SQL do Layout Etiqueta (5) está vazio. Por favor verifique.")},
        {"203", Layout{5, 1, QStringLiteral("SELECT 1 A FROM DUAL"), QStringLiteral("  ")}, "1", 5,
         QStringLiteral(
             "O campo Código ZPL 203 dpi do Layout Etiqueta (5) está vazio. Por favor verifique.")},
        {"300", Layout{5, 1, QStringLiteral("SELECT 1 A FROM DUAL"), QStringLiteral("a"), Value()}, "2", 5,
         QStringLiteral(
             "O campo Código ZPL 300 dpi do Layout Etiqueta (5) está vazio. Por favor verifique.")},
        {"600",
         Layout{5, 1, QStringLiteral("SELECT 1 A FROM DUAL"), QStringLiteral("a"), QStringLiteral("b"),
                QStringLiteral(" ")},
         "3", 5,
         QStringLiteral(
             "O campo Código ZPL 600 dpi do Layout Etiqueta (5) está vazio. Por favor verifique.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        db.exec(QStringLiteral("DELETE FROM VEXOR_PCP.PARAMETRO_BALANCA"));
        db.exec(QStringLiteral("DELETE FROM VEXOR_VEN.LAYOUT_EXP"));
        addLayout(c.layout);
        // The resolution decides which template is checked: in "300" the 203 dpi text is filled,
        // yet the null 300 dpi text is what stops the label.
        setResolution(QString::fromLatin1(c.resolution));
        EXPECT_EQ(errorOf([&] {
                      PrintLayoutLabel(db.conn(), stationPrinter(), none, QStringLiteral("LPT1"), c.askFor);
                  }),
                  c.message);
        EXPECT_FALSE(ws.exists(QStringLiteral("LPT1")));
        EXPECT_FALSE(used(5));
    }
}

TEST_F(LabelEngine, ParametersAreFoundWhateverTheCaseAndAMissingOneIsNamed) {
    Layout l;
    // The names differ in case from those in the list below: ":empresa" must find EMPRESA and
    // ":Cracha" must find CRACHA.
    l.sql = QStringLiteral("SELECT :empresa * 10 EMP, :Cracha CRACHA FROM DUAL");
    l.t203 = QStringLiteral("<<EMP>>/<<CRACHA>>");
    addLayout(l);
    TParametrosEtiquetaList list;
    list.Add(TParametrosEtiqueta{QStringLiteral("EMPRESA"), Value(7), db::FieldType::Double});
    // Added ahead of CRACHA, so a lookup that ignored accents would stop here and print "no"
    // instead of "123".
    list.Add(TParametrosEtiqueta{QStringLiteral("CRACHÁ"), Value(QStringLiteral("no")), db::FieldType::Text});
    list.Add(
        TParametrosEtiqueta{QStringLiteral("CRACHA"), Value(QStringLiteral("123")), db::FieldType::Text});
    // The SQL does not mention it; a surplus parameter is no error.
    list.Add(TParametrosEtiqueta{QStringLiteral("SOBRA"), Value(1), db::FieldType::Int32});
    EXPECT_EQ(list.GetParam(QStringLiteral("cracha"))->valor, Value(QStringLiteral("123")));
    EXPECT_EQ(list.GetParam(QStringLiteral("crachá"))->valor, Value(QStringLiteral("no")));
    EXPECT_EQ(list.GetParam(QStringLiteral("OUTRO")), nullptr);
    EXPECT_TRUE(PrintLayoutLabel(db.conn(), stationPrinter(), list, QStringLiteral("LPT1"), 5));
    // EMPRESA is 7, so EMP is 70, printed without decimals although the parameter was given as a
    // Double.
    EXPECT_EQ(ws.read(QStringLiteral("LPT1")), QByteArray("70/123\r\n"));

    // Clears the mark left by the first print, so that used(5) at the end can only come from the
    // second call.
    db.exec(QStringLiteral("UPDATE VEXOR_VEN.LAYOUT_EXP SET SQL = 'SELECT :EMPRESA A, :LOTE B FROM DUAL', "
                           "DATA_UTILIZACAO = NULL"));
    // Prints to LPT2 because the file of LPT1 already exists from the first label.
    EXPECT_EQ(
        errorOf([&] { PrintLayoutLabel(db.conn(), stationPrinter(), list, QStringLiteral("LPT2"), 5); }),
        QStringLiteral(
            "Parâmetro (LOTE) informado no SQL do Layout de Etiqueta (5) não previsto na Rotina de "
            "Impressão"));
    EXPECT_FALSE(ws.exists(QStringLiteral("LPT2")));
    // The missing parameter is noticed after the layout was marked, so the failed attempt still
    // counts as a use.
    EXPECT_TRUE(used(5));
}

TEST_F(LabelEngine, OneLabelPerRowInRowOrder) {
    TcpSink printer;
    // Takes over the settings file and the current folder from the fixture's ws until the test
    // ends.
    Workstation mapped({QStringLiteral("ZEBRA=") + printer.url()});
    Layout l;
    // The rows are built as 2, 1, 3 and sorted by the query, so the labels must come as 1, 2, 3.
    l.sql = QStringLiteral("SELECT N FROM (SELECT 2 N FROM DUAL UNION ALL SELECT 1 FROM DUAL UNION ALL "
                           "SELECT 3 FROM DUAL) ORDER BY N");
    l.t203 = QStringLiteral("^XA^FD<<N>>^FS^XZ");
    addLayout(l);
    EXPECT_TRUE(PrintLayoutLabel(db.conn(), stationPrinter(), none, QStringLiteral("ZEBRA"), 5));
    // Three entries in the sink are three connections: each label is sent as an output of its own.
    const auto got = printer.waitFor(3);
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0], QByteArray("^XA^FD1^FS^XZ\r\n"));
    EXPECT_EQ(got[1], QByteArray("^XA^FD2^FS^XZ\r\n"));
    EXPECT_EQ(got[2], QByteArray("^XA^FD3^FS^XZ\r\n"));
}

TEST_F(LabelEngine, BrokenQueryAndPrinterErrorsReachTheCallerAndTheLayoutCountsAsUsed) {
    Layout l;
    // The column does not exist, so the layout passes its checks and fails only when the query
    // runs, after it was marked.
    l.sql = QStringLiteral("SELECT NAO_EXISTE FROM DUAL");
    addLayout(l);
    EXPECT_THROW(PrintLayoutLabel(db.conn(), stationPrinter(), none, QStringLiteral("LPT1"), 5), Error);
    EXPECT_TRUE(used(5));

    // Repairs the query and clears the mark, so the second part tests the printer error alone.
    db.exec(QStringLiteral(
        "UPDATE VEXOR_VEN.LAYOUT_EXP SET SQL = 'SELECT 1 A FROM DUAL', DATA_UTILIZACAO = NULL"));
    EXPECT_EQ(
        errorOf([&] { PrintLayoutLabel(db.conn(), stationPrinter(), none, QStringLiteral("no/dir"), 5); }),
        QStringLiteral("Problemas ao abrir a porta no/dir da impressora !"));
    EXPECT_TRUE(used(5));
}

// A column is handled only if its placeholder occurs in exact case; then all spellings are
// replaced. So "<<txt>>" alone stays, while beside a "<<TXT>>" both become "ab". A null value
// gives empty text.
TEST(FillTemplate, PlaceholdersAreFoundWithExactCaseAndReplacedIgnoringCase) {
    const std::vector<db::Column> cols{{QStringLiteral("TXT"), db::FieldType::Text},
                                       {QStringLiteral("NADA"), db::FieldType::Text},
                                       {QStringLiteral("HEX"), db::FieldType::Text},
                                       {QStringLiteral("NUM"), db::FieldType::Int32}};
    const db::Row row{Value(QStringLiteral("ab")), Value(), Value(QStringLiteral("4100420000")), Value(42)};
    struct Case {
        const char* templ;
        const char* label;
    } cases[] = {
        {"^FD<<TXT>>^FS", "^FDab^FS"},
        {"<<txt>> only lower case", "<<txt>> only lower case"},
        {"<<txt>> and <<TXT>>", "ab and ab"},
        {"[<<NADA>>]", "[]"},
        {"<<UNICODE HEX>>", "AB"},
        {"<<unicode HEX>>", "<<unicode HEX>>"},
        {"<<NUM>>-<<NUM>>", "42-42"},
        {"no placeholders", "no placeholders"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(fillTemplate(QString::fromUtf8(c.templ), cols, row), QString::fromUtf8(c.label)) << c.templ;

    // A value holding the placeholder of a later column is filled when that column's turn comes.
    const std::vector<db::Column> two{{QStringLiteral("A"), db::FieldType::Text},
                                      {QStringLiteral("B"), db::FieldType::Text}};
    // Columns are filled in order. A turns the template into "<<B>>|<<A>>", then B gives
    // "b|<<A>>". The inserted "<<A>>" stays because A's turn is over.
    EXPECT_EQ(fillTemplate(QStringLiteral("<<A>>"), two,
                           {Value(QStringLiteral("<<B>>|<<A>>")), Value(QStringLiteral("b"))}),
              QStringLiteral("b|<<A>>"));
}

// In ZPL ^ and ~ start commands. Inside a field they are written as indicator plus hex code, 5E
// and 7E, and ^FH before ^FD names the indicator: "~JR" becomes "_7EJR" behind "^FH_". Each field
// gets its own ^FH, and a value without ^ or ~ leaves its field unchanged unless the field already
// has an indicator the value contains.
TEST(FillTemplate, CommandCharactersInAValuePrintAsTextThroughTheFieldHexEscape) {
    const std::vector<db::Column> cols{{QStringLiteral("V"), db::FieldType::Text}};
    struct Case {
        const char* templ;
        const char* value;
        // A null pointer marks the cases where ^ or ~ would land outside field data, such as in
        // ^FO or after ^FS, where no escape exists.
        const char* label; // nullptr: refused
    } cases[] = {
        {"^XA^FO9,9^FD<<V>>^FS^XZ", "99^FS^XZ^XA^FDINJ^FS",
         "^XA^FO9,9^FH_^FD99_5EFS_5EXZ_5EXA_5EFDINJ_5EFS^FS^XZ"},
        {"^FO1,1^FD<<V>>^FS", "~JR", "^FO1,1^FH_^FD_7EJR^FS"},
        // The field's own text holds the usual indicator: another one is chosen.
        {"^FDLote_<<V>>^FS", "x~y", "^FH\\^FDLote_x\\7Ey^FS"},
        // A field that already escapes keeps its indicator, which a value then escapes too.
        {"^FO1,1^FH\\^FD<<V>>^FS", "a^b\\c", "^FO1,1^FH\\^FDa\\5Eb\\5Cc^FS"},
        {"^FH^FD<<V>>^FS", "a_b", "^FH^FDa_5Fb^FS"},
        {"^BCN,60,Y,N,N^FD<<V>>^FS", "1^2", "^BCN,60,Y,N,N^FH_^FD1_5E2^FS"},
        {"^FD<<V>>^FS^FD<<V>>^FS", "^", "^FH_^FD_5E^FS^FH_^FD_5E^FS"},
        // Plain values go byte for byte, as they always did.
        {"^FD<<V>>^FS", "ab_c\\d", "^FDab_c\\d^FS"},
        {"^FO<<V>>,10^FDx^FS", "20", "^FO20,10^FDx^FS"},
        // Outside a field's data a command character cannot be escaped.
        {"^FO<<V>>,10^FDx^FS", "20^XZ", nullptr},
        {"^FDx^FS<<V>>", "~JA", nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.templ);
        const db::Row row{Value(QString::fromUtf8(c.value))};
        if (c.label) {
            EXPECT_EQ(fillTemplate(QString::fromUtf8(c.templ), cols, row, QStringLiteral("5")),
                      QString::fromUtf8(c.label));
        } else {
            try {
                fillTemplate(QString::fromUtf8(c.templ), cols, row, QStringLiteral("5"));
                // Does not end the test, so the remaining cases still run.
                ADD_FAILURE() << "accepted " << c.value;
            } catch (const Error& e) {
                // The message must lead to the culprit: the column, and the layout by the id
                // passed as the last argument.
                EXPECT_TRUE(e.message().contains(QStringLiteral("coluna V")) &&
                            e.message().contains(QStringLiteral("Layout Etiqueta (5)")))
                    << e.message().toStdString();
            }
        }
    }
}

TEST(SqlParameterNames, SkipLiteralsQuotedNamesAndComments) {
    // A name is kept once, in its first spelling: ":A" repeats ":a" and is dropped. The line break
    // ends the "--" comment, so the WHERE after it is scanned again.
    EXPECT_EQ(sqlParameterNames(
                  QStringLiteral("SELECT ':X', \":Y\" FROM T -- :Z\n WHERE A = :a AND B = :B /* :W */ "
                                 "AND C = :A AND D = :ID_REGISTRO_ABATE")),
              (QStringList{QStringLiteral("a"), QStringLiteral("B"), QStringLiteral("ID_REGISTRO_ABATE")}));
    EXPECT_TRUE(sqlParameterNames(QStringLiteral("SELECT 1 FROM DUAL")).isEmpty());
}

TEST(LayoutIdText, WholeNumbersHaveNoDecimals) {
    EXPECT_EQ(layoutIdText(12), QStringLiteral("12"));
    // A fraction is written with a decimal comma, independent of the C++ notation of the number.
    EXPECT_EQ(layoutIdText(12.5), QStringLiteral("12,5"));
}
