/*
 * Checks the shared database routines by the SQL text and binds they send, and the plain helpers
 * for station names, text, toolbar layout and clock difference by tables of cases. The Utilities
 * fixture opens a connection on a recording driver: a test sets script.answer to decide what the
 * database replies, calls a routine, then reads script.statements. Statements pile up from call to
 * call, so they are cleared before the next one that is checked. The helper tests need no
 * connection and stand outside the fixture.
 */
#include "RecordingBackend.h"

#include "library/SessionEntry.h"
#include "library/U_Global_Library.h"
#include "library/U_VEXOR7.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace pcr1;
using pcr1::test::RecordingScript;

namespace {

// The shared routines run on the connection they are handed: here a recording database.
class Utilities : public ::testing::Test {
protected:
    // The driver has to be registered under its name before the connection can open with it. The
    // list is cleared last, so that whatever opening sends is not taken for a routine's statement.
    void SetUp() override {
        script.dialect = db::Dialect::SQLite;
        test::registerRecordingDriver(QStringLiteral("REC-UTIL"), script);
        lib.DBXConnection.setDriver(QStringLiteral("REC-UTIL"));
        lib.DBXConnection.open();
        script.statements.clear();
    }

    // The reference points into script.statements, so it holds only until the list is next cleared
    // or added to.
    const test::Recorded& only() const {
        EXPECT_EQ(script.statements.size(), 1u);
        return script.statements.back();
    }
    // Gives the message of a thrown Error, so that texts can be compared. The marker returned when
    // nothing is thrown keeps that case apart from an error with an empty message; exceptions of
    // other types go through and fail the test.
    QString errorOf(const std::function<void()>& f) {
        try {
            f();
        } catch (const Error& e) {
            return e.message();
        }
        return QStringLiteral("<no error>");
    }

    // Declared before lib and so destroyed after it: the connection inside lib records into this
    // object.
    RecordingScript script;
    TGlobal_Library lib;
    db::Connection& conn = lib.DBXConnection;
};

} // namespace

TEST_F(Utilities, ServerClockCompanyAndSettings) {
    const QDateTime t(QDate(2024, 5, 17), QTime(10, 0, 5));
    // Replies according to a piece of the SQL. The CONFIG_VEXOR reply has its column but no rows,
    // which is the table without a settings row; a statement that matches nothing gets an empty
    // result.
    script.answer = [&](const QString& sql, const std::vector<db::Bind>&) -> db::Result {
        if (sql.contains(QStringLiteral("SYSDATE")))
            return test::oneValue(QStringLiteral("Data"), Value(t));
        if (sql.contains(QStringLiteral("Get_Empresa")))
            return test::oneValue(QStringLiteral("EMPRESA"), Value::ofInteger(7, Value::Type::Int32));
        if (sql.contains(QStringLiteral("CONFIG_VEXOR")))
            return db::Result{
                {db::Column{QStringLiteral("TIPO_SEQUENCIA_ABATE"), db::FieldType::Text}}, {}, 0};
        return {};
    };
    EXPECT_EQ(ServerDateTime(conn), t);
    EXPECT_EQ(only().sql, QStringLiteral("SELECT SYSDATE \"Data\" FROM DUAL"));
    script.statements.clear();
    EXPECT_EQ(CurrentCompany(conn), 7);
    EXPECT_EQ(only().sql, QStringLiteral("select VEXOR.PKG_VEXOR.Get_Empresa EMPRESA from dual"));
    script.statements.clear();
    // No settings row: null.
    EXPECT_TRUE(ReadGlobalConfig(conn, QStringLiteral("TIPO_SEQUENCIA_ABATE")).isNull());
    EXPECT_EQ(only().sql, QStringLiteral("SELECT TIPO_SEQUENCIA_ABATE FROM VEXOR.CONFIG_VEXOR"));
    // A null column: null; a value: as it is.
    script.answer = [](const QString&, const std::vector<db::Bind>&) {
        // One row whose only column is null, unlike the earlier reply without rows; both have to
        // read as null.
        return test::oneValue(QStringLiteral("BUSCAR_SEQ_RASTREABILIDADE"), Value());
    };
    EXPECT_TRUE(ReadGlobalConfig(conn, QStringLiteral("BUSCAR_SEQ_RASTREABILIDADE")).isNull());
    script.answer = [](const QString&, const std::vector<db::Bind>&) {
        return test::oneValue(QStringLiteral("TIPO_SEQUENCIA_ABATE"), Value("E"));
    };
    EXPECT_TRUE(ReadGlobalConfig(conn, QStringLiteral("TIPO_SEQUENCIA_ABATE")).is(QStringLiteral("E")));
    // A column name cannot be sent as a bind, it becomes part of the SQL text, so a name with
    // blanks or a semicolon has to raise an error.
    EXPECT_NE(errorOf([this] { ReadGlobalConfig(conn, QStringLiteral("X FROM DUAL; --")); }),
              QStringLiteral("<no error>"));
}

TEST_F(Utilities, NextSequenceValueTrimsTheNameAndTurnsEveryFailureIntoOneMessage) {
    script.answer = [](const QString& sql, const std::vector<db::Bind>&) -> db::Result {
        // One sequence exists, and the rest fail the way Oracle reports a missing one. The routine
        // must not let that ORA text through.
        if (sql.contains(QStringLiteral("SQ_REGISTRO_ABATE")))
            return test::oneValue(QStringLiteral("SEQUENCIAL"), Value::ofInteger(1001, Value::Type::Int64));
        throw DbError(QStringLiteral("ORA-02289: sequence does not exist"));
    };
    // The blanks around the name are gone from the SQL, the dot between schema and sequence is
    // accepted, and the Int64 reply comes back as a double.
    EXPECT_EQ(NextSequenceValue(conn, QStringLiteral("  VEXOR_PEC.SQ_REGISTRO_ABATE ")), 1001.0);
    EXPECT_EQ(only().sql, QStringLiteral("SELECT VEXOR_PEC.SQ_REGISTRO_ABATE.NEXTVAL SEQUENCIAL FROM DUAL"));
    EXPECT_EQ(errorOf([this] { NextSequenceValue(conn, QStringLiteral(" VEXOR.SQ_NADA ")); }),
              QStringLiteral("Sequence VEXOR.SQ_NADA não existe!"));
    // A name that is no identifier gives the same message as a sequence that is missing, so a
    // caller has one case to handle.
    EXPECT_EQ(errorOf([this] { NextSequenceValue(conn, QStringLiteral("x.nextval from dual; --")); }),
              QStringLiteral("Sequence x.nextval from dual; -- não existe!"));
}

TEST_F(Utilities, LookupValueBuildsOneOrTwoLinesAndAnswersText) {
    // Three replies: no row at all for NADA, a row holding null for NULA, and the integer 42 for
    // other statements.
    script.answer = [](const QString& sql, const std::vector<db::Bind>&) -> db::Result {
        if (sql.contains(QStringLiteral("NADA")))
            return db::Result{{db::Column{QStringLiteral("X"), db::FieldType::Text}}, {}, 0};
        if (sql.contains(QStringLiteral("NULA")))
            return test::oneValue(QStringLiteral("NULA"), Value());
        return test::oneValue(QStringLiteral("DESCRICAO"), Value::ofInteger(42, Value::Type::Int32));
    };
    // The reply is the integer 42 and the answer is the text "42", while the key keeps its own
    // type on the way in: an Int16 is bound as an Int16.
    const Value v =
        LookupValue(conn, QStringLiteral("VEXOR.RACA"), QStringLiteral("DESCRICAO"),
                    QStringLiteral("ID_RACA"), QString(), Value::ofInteger(3, Value::Type::Int16));
    EXPECT_TRUE(v.is(QStringLiteral("42")));
    EXPECT_EQ(only().sql, QStringLiteral("SELECT DESCRICAO FROM VEXOR.RACA WHERE ID_RACA = :1"));
    EXPECT_EQ(only().bind(QStringLiteral("1")).type(), Value::Type::Int16);
    script.statements.clear();

    // The extra condition goes on a second line inside parentheses, so that an OR within it could
    // not loosen the comparison with the key.
    LookupValue(conn, QStringLiteral("VEXOR.RACA"), QStringLiteral("DESCRICAO"), QStringLiteral("ID_RACA"),
                QStringLiteral("ATIVO = 1"), Value("A"));
    EXPECT_EQ(only().sql,
              QStringLiteral("SELECT DESCRICAO FROM VEXOR.RACA WHERE ID_RACA = :1\nAND (ATIVO = 1)"));
    EXPECT_EQ(only().bind(QStringLiteral("1")).type(), Value::Type::Text);

    // No row found answers null.
    EXPECT_TRUE(LookupValue(conn, QStringLiteral("T"), QStringLiteral("NADA"), QStringLiteral("K"), QString(),
                            Value(1))
                    .isNull());
    // A row whose column is null answers an empty text instead, so the caller can tell "not found"
    // from "found without a value".
    const Value nullColumn = LookupValue(conn, QStringLiteral("T"), QStringLiteral("NULA"),
                                         QStringLiteral("K"), QString(), Value(1));
    EXPECT_FALSE(nullColumn.isNull());
    EXPECT_TRUE(nullColumn.is(QString()));
}

TEST_F(Utilities, InClauseValuesGoToTheColumnOfTheirType) {
    // The expected statement is head, then the column, then tail, compared to the last blank. That
    // is why the columns in the table keep their uneven endings, "NUMERO ) " against "DATA )".
    const QString head = QStringLiteral("INSERT INTO VEXOR.CLAUSULA_IN ( CHAVE , \n");
    const QString tail = QStringLiteral("\nVALUES ( :CHAVE , :DADOS )");
    // The type decides, not the number: 5 is accepted as Int16, Int32 or UInt8 and refused as
    // Int64, Int8 or UInt16. Bool, null and empty have no column either. A new value type needs a
    // row here.
    const struct {
        const char* name;
        Value value;
        const char* column; // null: refused
    } cases[] = {
        {"int16", Value::ofInteger(5, Value::Type::Int16), "NUMERO ) "},
        {"int32", Value(5), "NUMERO ) "},
        {"uint8", Value::ofInteger(5, Value::Type::UInt8), "NUMERO ) "},
        {"double", Value(2.5), "NUMERO ) "},
        {"currency", Value::ofDouble(2.5, Value::Type::Currency), "NUMERO ) "},
        {"date", Value(QDateTime(QDate(2024, 5, 17), QTime(0, 0))), "DATA )"},
        {"text", Value("BR123"), "CARACTER ) "},
        {"bool", Value(true), nullptr},
        {"int64", Value::ofInteger(5, Value::Type::Int64), nullptr},
        {"int8", Value::ofInteger(5, Value::Type::Int8), nullptr},
        {"uint16", Value::ofInteger(5, Value::Type::UInt16), nullptr},
        {"null", Value(), nullptr},
        {"empty", Value::empty(), nullptr},
    };
    for (const auto& c : cases) {
        script.statements.clear();
        // A refused value must fail before anything is sent, so that no row for the key is left
        // behind.
        if (!c.column) {
            EXPECT_EQ(errorOf([&] { AddInClauseValue(conn, 10, c.value); }),
                      QStringLiteral("Tipo de dado inválido!"))
                << c.name;
            EXPECT_TRUE(script.statements.empty()) << c.name;
            continue;
        }
        AddInClauseValue(conn, 10, c.value);
        // Stops the test when the count is wrong, since only() goes on to take the last element of
        // the list.
        ASSERT_EQ(script.statements.size(), 1u) << c.name;
        EXPECT_EQ(only().sql, head + QString::fromUtf8(c.column) + tail) << c.name;
        EXPECT_EQ(only().bind(QStringLiteral("CHAVE")).toInt(), 10) << c.name;
        // The value is bound as it came, without being turned into the type of the column.
        EXPECT_EQ(only().bind(QStringLiteral("DADOS")), c.value) << c.name;
    }
    script.statements.clear();
    ClearInClause(conn, 99);
    EXPECT_EQ(only().sql, QStringLiteral("DELETE VEXOR.CLAUSULA_IN WHERE CHAVE = :Chave"));
    EXPECT_EQ(only().bind(QStringLiteral("Chave")).toInt(), 99);
    script.statements.clear();
    // The layout number is passed as the integer 12 and bound as a double.
    MarkLayoutUsed(conn, 12);
    EXPECT_EQ(only().sql,
              QStringLiteral(" begin \n   vexor_ven.pkg_layout_exp.setar_data_utilizacao(:id_layout_exp); "
                             "\n end; "));
    EXPECT_EQ(only().bind(QStringLiteral("ID_LAYOUT_EXP")).type(), Value::Type::Double);
}

// The forms that take a connection work on that one only: the station and the labels run them on
// the connection they were handed, which need not be the session's.
TEST_F(Utilities, EveryRoutineRunsOnTheConnectionItIsGiven) {
    // A second database under its own driver name. The fixture's connection stays open beside it,
    // so a routine that used the session's by mistake would show up in script.
    RecordingScript other;
    other.dialect = db::Dialect::SQLite;
    test::registerRecordingDriver(QStringLiteral("REC-UTIL-OTHER"), other);
    db::Connection given;
    given.setDriver(QStringLiteral("REC-UTIL-OTHER"));
    given.open();
    other.statements.clear();
    // The last reply serves the settings and the lookup, and also the writing routines, whose
    // result is not looked at.
    other.answer = [](const QString& sql, const std::vector<db::Bind>&) -> db::Result {
        if (sql.contains(QStringLiteral("SYSDATE")))
            return test::oneValue(QStringLiteral("Data"), Value(QDateTime(QDate(2024, 5, 17), QTime(10, 0))));
        if (sql.contains(QStringLiteral("Get_Empresa")))
            return test::oneValue(QStringLiteral("EMPRESA"), Value(3));
        if (sql.contains(QStringLiteral("NEXTVAL")))
            return test::oneValue(QStringLiteral("SEQUENCIAL"), Value(8.0));
        return test::oneValue(QStringLiteral("X"), Value("v"));
    };
    const struct {
        const char* name;
        // These lambdas capture nothing, so they cannot reach the fixture's conn by accident; the
        // connection has to come in as the argument.
        std::function<void(db::Connection&)> run;
        const char* sql; // first line of the statement sent
    } cases[] = {
        {"ServerDateTime", [](db::Connection& c) { EXPECT_EQ(ServerDateTime(c).date(), QDate(2024, 5, 17)); },
         "SELECT SYSDATE \"Data\" FROM DUAL"},
        {"CurrentCompany", [](db::Connection& c) { EXPECT_EQ(CurrentCompany(c), 3); },
         "select VEXOR.PKG_VEXOR.Get_Empresa EMPRESA from dual"},
        {"ReadGlobalConfig",
         [](db::Connection& c) {
             EXPECT_TRUE(ReadGlobalConfig(c, QStringLiteral("X")).is(QStringLiteral("v")));
         },
         "SELECT X FROM VEXOR.CONFIG_VEXOR"},
        {"NextSequenceValue",
         [](db::Connection& c) { EXPECT_EQ(NextSequenceValue(c, QStringLiteral(" VEXOR.SQ_X ")), 8.0); },
         "SELECT VEXOR.SQ_X.NEXTVAL SEQUENCIAL FROM DUAL"},
        {"LookupValue",
         [](db::Connection& c) {
             EXPECT_TRUE(LookupValue(c, QStringLiteral("T"), QStringLiteral("X"), QStringLiteral("K"),
                                     QString(), Value(1))
                             .is(QStringLiteral("v")));
         },
         "SELECT X FROM T WHERE K = :1"},
        {"ClearInClause", [](db::Connection& c) { ClearInClause(c, 10); },
         "DELETE VEXOR.CLAUSULA_IN WHERE CHAVE = :Chave"},
        {"AddInClauseValue", [](db::Connection& c) { AddInClauseValue(c, 10, Value(4.0)); },
         "INSERT INTO VEXOR.CLAUSULA_IN ( CHAVE , "},
        {"MarkLayoutUsed", [](db::Connection& c) { MarkLayoutUsed(c, 12); }, " begin "},
    };
    for (const auto& c : cases) {
        // Both lists are emptied for each case: one must end with a single statement and the other
        // with none.
        other.statements.clear();
        script.statements.clear();
        c.run(given);
        ASSERT_EQ(other.statements.size(), 1u) << c.name;
        // Only the text before the first line break is compared, so the block sent by
        // MarkLayoutUsed counts as " begin " and the INSERT as the part up to "CHAVE , ".
        EXPECT_EQ(other.statements.front().sql.section(QLatin1Char('\n'), 0, 0), QString::fromUtf8(c.sql))
            << c.name;
        EXPECT_TRUE(script.statements.empty()) << c.name;
    }

    // The checks hold on every form: a name that is not an identifier never reaches the text,
    // and a null has no column of the value list.
    other.statements.clear();
    EXPECT_EQ(errorOf([&] { ReadGlobalConfig(given, QStringLiteral("X FROM DUAL; --")); }),
              QStringLiteral("Nome inválido em comando SQL: \"X FROM DUAL; --\"."));
    EXPECT_EQ(errorOf([&] { NextSequenceValue(given, QStringLiteral("x.nextval from dual; --")); }),
              QStringLiteral("Sequence x.nextval from dual; -- não existe!"));
    EXPECT_EQ(errorOf([&] { AddInClauseValue(given, 10, Value()); }),
              QStringLiteral("Tipo de dado inválido!"));
    // Covers the three refused calls above together: none of them got as far as sending a
    // statement.
    EXPECT_TRUE(other.statements.empty());
}

TEST(StationName, ClientNameOrComputerName) {
    // Kept apart from the empty name of the second case, since a variable that is not set and one
    // set to nothing are different inputs; both end at the computer's name.
    const std::optional<QString> unset;
    // The client's name is dropped for the computer's when it is Console or MS Sans Serif, or has
    // fewer than four characters without its blanks. Blanks count only for that decision: " abcd "
    // has four letters and is kept with them. Upper case touches the letters a to z only, so
    // "estação" becomes "ESTAçãO".
    const struct {
        const char* name;
        std::optional<QString> client;
        // This form refuses a name holding "?" or "ÿ" and has no limit at 16 characters.
        const char* shared;    // StationName
        // This form lets "?" and "ÿ" through but turns a 16-character name away, 15 being the
        // longest the table shows accepted. The two must not be merged.
        const char* labelForm; // the label unit's form
    } cases[] = {
        {"unset", unset, "PC-LINHA1", "PC-LINHA1"},
        {"empty", QString(), "PC-LINHA1", "PC-LINHA1"},
        {"Console", QStringLiteral("Console"), "PC-LINHA1", "PC-LINHA1"},
        {"Console with blanks", QStringLiteral(" Console "), "PC-LINHA1", "PC-LINHA1"},
        {"console lower case is a name", QStringLiteral("console"), "CONSOLE", "CONSOLE"},
        {"MS Sans Serif", QStringLiteral("MS Sans Serif"), "PC-LINHA1", "PC-LINHA1"},
        {"three characters", QStringLiteral("abc"), "PC-LINHA1", "PC-LINHA1"},
        {"three plus blanks", QStringLiteral("  abc  "), "PC-LINHA1", "PC-LINHA1"},
        {"four characters", QStringLiteral("abcd"), "ABCD", "ABCD"},
        {"kept untrimmed", QStringLiteral(" abcd "), " ABCD ", " ABCD "},
        {"question mark", QStringLiteral("ab?d"), "PC-LINHA1", "AB?D"},
        {"y diaeresis", QStringLiteral("ab\u00ffd"), "PC-LINHA1", "AB\u00ffD"},
        {"accents stay", QStringLiteral("estação"), "ESTAçãO", "ESTAçãO"},
        {"15 characters", QStringLiteral("abcdefghijklmno"), "ABCDEFGHIJKLMNO", "ABCDEFGHIJKLMNO"},
        {"16 characters", QStringLiteral("abcdefghijklmnop"), "ABCDEFGHIJKLMNOP", "PC-LINHA1"},
    };
    // The computer's name is given in lower case and expected in upper case, so the fallback goes
    // through the same change as a client's name.
    for (const auto& c : cases) {
        EXPECT_EQ(stationNameFrom(c.client, QStringLiteral("pc-linha1"), false), QString::fromUtf8(c.shared))
            << c.name;
        EXPECT_EQ(stationNameFrom(c.client, QStringLiteral("pc-linha1"), true),
                  QString::fromUtf8(c.labelForm))
            << c.name;
    }
}

TEST(StationName, ReadsTheEnvironment) {
    qputenv("ClientName", "term07");
    EXPECT_EQ(StationName(), QStringLiteral("TERM07"));
    EXPECT_EQ(LabelStationName(), QStringLiteral("TERM07"));
    // From here the name comes from the machine running the test, so only its form can be checked:
    // not empty, no domain part after a dot, 15 characters at the most.
    qunsetenv("ClientName");
    EXPECT_FALSE(StationName().isEmpty());
    EXPECT_FALSE(StationName().contains(QLatin1Char('.')));
    EXPECT_LE(StationName().size(), 15);
    // Callers can append a file name directly.
    EXPECT_TRUE(TempFolder().endsWith(QLatin1Char('/')));
}

TEST(Text, HasNonDigit) {
    // Only 0 to 9 count as digits: the Arabic-Indic digits of the last case are non-digits, and so
    // are a blank and a decimal point. An empty text has no character that could fail, so the
    // answer is false.
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"0123", false}, {"12A4", true}, {"", false}, {"9", false},
                 {" 1", true},    {"1.5", true},  {"١٢", true}};
    for (const auto& c : cases)
        EXPECT_EQ(HasNonDigit(QString::fromUtf8(c.text)), c.expected) << c.text;
}

TEST(Text, TrimControlsTakesBlanksAndControlCharactersOffBothEndsOnly) {
    // Trimming stops at the first character that is neither blank nor control, so the blank before
    // DEL stays, as does the line break inside "A\r\nB". The no-break space literals are split
    // because a hex escape takes in every hex digit after it, and the letter A is one.
    const struct {
        const char* text;
        const char* expected;
    } cases[] = {{"", ""},
                 {" \t\r\n\x01", ""},
                 {"\x1f ABC \x7f", "ABC \x7f"}, // DEL is no control character here
                 {"\r\nA\r\nB\t", "A\r\nB"},
                 {"\xc2\xa0"
                  "A\xc2\xa0",
                  "\xc2\xa0"
                  "A\xc2\xa0"}}; // nor is a no-break space
    for (const auto& c : cases)
        EXPECT_EQ(trimControls(QString::fromUtf8(c.text)), QString::fromUtf8(c.expected)) << c.text;
}

TEST(Text, HexToWideText) {
    // Four hex digits make one UTF-16 unit, low byte first: "AC20" is the bytes AC 20, that is
    // U+20AC, the euro sign. What does not fill a whole unit is dropped, and bad input shortens
    // the text instead of raising an error.
    const struct {
        const char* hex;
        QString expected;
    } cases[] = {
        {"", QString()},
        {"4100", QStringLiteral("A")},
        {"41004200", QStringLiteral("AB")},
        {"e700e300", QStringLiteral("çã")},
        {"E700E300", QStringLiteral("çã")},
        {"AC20", QStringLiteral("€")},
        {"410042", QStringLiteral("A")},   // odd byte ignored
        {"4100420", QStringLiteral("A")},  // unpaired digit ignored
        {"4100ZZ00", QStringLiteral("A")}, // conversion stops at a non-digit
        {"G1", QString()},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HexToWideText(QByteArray(c.hex)), c.expected) << c.hex;
}

TEST(Toolbar, ArrangeToolbarPlacesVisibleControlsInTagOrder) {
    // Tags 2, 0, 1: laid out as tag 0, tag 1, tag 2.
    std::vector<ToolbarItem> items{{2, true, 30, 0}, {0, true, 65, 0}, {1, true, 70, 0}};
    // The vector keeps its order and only the left positions change. Tag 0 is 65 wide and tag 1 is
    // 70, so the lefts are 0, 65 and 65 + 70 = 135.
    arrangeToolbarItems(items);
    EXPECT_EQ(items[1].left, 0);
    EXPECT_EQ(items[2].left, 65);
    EXPECT_EQ(items[0].left, 135);

    // Invisible controls keep their place and take no room; tags out of 0..count-1 stay put;
    // only the first control of a tag is placed.
    std::vector<ToolbarItem> mixed{{0, true, 65, 500}, {1, false, 70, 777}, {9, true, 20, 300},
                                   {2, true, 40, 0},   {2, true, 40, 123},  {-1, true, 4, 0}};
    // Six items allow tags 0 to 5, so 9 and -1 are out of range. Tag 1 is invisible and its 70 is
    // not added, which puts tag 2 at 65 and not at 135.
    arrangeToolbarItems(mixed);
    EXPECT_EQ(mixed[0].left, 0);
    EXPECT_EQ(mixed[1].left, 777);
    EXPECT_EQ(mixed[2].left, 300);
    EXPECT_EQ(mixed[3].left, 65);
    EXPECT_EQ(mixed[4].left, 123);
    EXPECT_EQ(mixed[5].left, 0);
}

TEST(ClockRule, ThreeHoursOpensThreeHoursAndOneSecondDoesNot) {
    // At 23:00 an offset of three hours falls on the next day, so a comparison of the times alone
    // would go wrong.
    const QDateTime local(QDate(2024, 5, 17), QTime(23, 0, 0));
    // The limit of 10800 seconds is still accepted and 10801 is not, in either direction. A whole
    // day apart shows the same time on both clocks and must still be reported.
    const struct {
        qint64 serverOffset;
        bool tooFar;
    } cases[] = {{0, false},           {3 * 3600, false},     {-3 * 3600, false},
                 {3 * 3600 + 1, true}, {-3 * 3600 - 1, true}, {3 * 3600 - 1, false},
                 {86400, true}};
    for (const auto& c : cases)
        EXPECT_EQ(clocksTooFarApart(local.addSecs(c.serverOffset), local), c.tooFar) << c.serverOffset;
    EXPECT_EQ(clockWarningText(),
              QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
}
