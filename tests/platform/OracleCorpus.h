/*
 * Builds two small tables on an open connection, runs the statements of kCases against them and
 * compares each result, flattened to one line of text by show() and rows(), with the expected
 * line. The statements of kRefusals follow, and there an Error with the right word in its message
 * is the expected outcome. A failure in the setup stops the run, because the cases depend on its
 * data; a wrong answer is recorded and the next case still runs. The expected texts are computed
 * from the rows in kSetup, so a change to one needs a change to the other.
 */
#pragma once

// Oracle statements with the rows Oracle gives for them, worked out from Oracle's documented
// semantics (not from what any translation returns). Run on every backend the layer speaks to;
// each backend must give the same rows.
//
// Values are shown as: NULL; dates dd/MM/yyyy HH:mm:ss; numbers with a '.'; texts as they are.
// Fields are joined by '|', rows by ';'.

#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/Value.h"

#include <QStringList>
#include <cmath>
#include <gtest/gtest.h>

namespace pcr1::test::corpus {

// The tables the statements read, in Oracle DDL and DML.
inline const char* const kSetup[] = {
    "CREATE TABLE CORPUS_LOTE (ID NUMBER(6) NOT NULL, DESCRICAO VARCHAR2(20), DATA DATE, "
    "CONSTRAINT PK_CORPUS_LOTE PRIMARY KEY (ID))",
    "CREATE TABLE CORPUS_ANIMAL (ID NUMBER(6) NOT NULL, NOME VARCHAR2(20), PESO NUMBER(8,2), NASC DATE, "
    "LOTE NUMBER(6), CONSTRAINT PK_CORPUS_ANIMAL PRIMARY KEY (ID))",
    "INSERT INTO CORPUS_LOTE (ID, DESCRICAO, DATA) VALUES (10, 'Lote A', TO_DATE('31/12/2024', "
    "'DD/MM/YYYY'))",
    "INSERT INTO CORPUS_LOTE (ID, DESCRICAO, DATA) "
    "VALUES (20, 'Lote B', TO_DATE('01/01/2025 06:00', 'DD/MM/YYYY HH24:MI'))",
    // A date computed in the statement is stored as a date.
    "INSERT INTO CORPUS_LOTE (ID, DESCRICAO, DATA) VALUES (30, 'Lote C', TO_DATE('01/04/2025', 'DD/MM/YYYY') "
    "- 1)",
    "INSERT INTO CORPUS_ANIMAL (ID, NOME, PESO, NASC, LOTE) "
    "VALUES (1, 'Boi', 450.5, TO_DATE('31/01/2024', 'DD/MM/YYYY'), 10)",
    "INSERT INTO CORPUS_ANIMAL (ID, NOME, PESO, NASC, LOTE) "
    "VALUES (2, 'Vaca', 380.25, TO_DATE('31/12/2023 18:00', 'DD/MM/YYYY HH24:MI'), 10)",
    "INSERT INTO CORPUS_ANIMAL (ID, NOME, PESO, NASC, LOTE) "
    "VALUES (3, '', 512, TO_DATE('29/02/2024 12:00', 'DD/MM/YYYY HH24:MI'), 20)",
    "INSERT INTO CORPUS_ANIMAL (ID, NOME, PESO, NASC, LOTE) VALUES (4, 'Novilho', NULL, NULL, NULL)",
    "UPDATE CORPUS_LOTE SET DATA = DATA + 0 WHERE ID = 10",
};

// One statement and its expected answer. The topic only labels a failure. In the expected text, an
// empty string stands for a result without rows, while "NULL" stands for a row whose field is
// null: the condition ROWNUM = 2 gives the first, MAX over no rows gives the second.
struct Case {
    const char* topic;
    // A statement that gives several different rows needs an order of its own, since rows() joins
    // them as they arrive and the comparison is exact.
    const char* sql;
    // Written in the form rows() produces: "1|Lote A;2|NULL" is two rows of two fields.
    const char* rows;
};

// Some answers worked out: animal 2 was born on 31/12/2023 at 18:00 and its lot is dated
// 31/12/2024 at 00:00, which is 366 days (2024 has a leap day) less 0.75, so 365.25. From 01/03 to
// 15/03 MONTHS_BETWEEN counts 14 days over 31, so 0.4516. AVG leaves out the null weight of animal
// 4: 1342.75 / 3 rounds to 447.58. Animal 3 has '' as its name, which is why it is found by IS
// NULL and sorts last by NOME. TRANSLATE maps '-' to '/' and drops 'b', which has no counterpart,
// so 'a-b-c' gives "a//c".
inline const Case kCases[] = {
    // Date arithmetic: days and fractions of a day, across month, leap-day and year ends.
    {"date + 1 at a month end", "SELECT NASC + 1 D FROM CORPUS_ANIMAL WHERE ID = 1", "01/02/2024 00:00:00"},
    {"date + 1 at a year end", "SELECT NASC + 1 D FROM CORPUS_ANIMAL WHERE ID = 2", "01/01/2024 18:00:00"},
    {"1 + date", "SELECT 1 + NASC D FROM CORPUS_ANIMAL WHERE ID = 2", "01/01/2024 18:00:00"},
    {"date - fraction", "SELECT NASC - 0.25 D FROM CORPUS_ANIMAL WHERE ID = 3", "29/02/2024 06:00:00"},
    {"date + 1.5 past a leap day", "SELECT NASC + 1.5 D FROM CORPUS_ANIMAL WHERE ID = 3",
     "02/03/2024 00:00:00"},
    {"date + hours", "SELECT NASC + 6 / 24 D FROM CORPUS_ANIMAL WHERE ID = 2", "01/01/2024 00:00:00"},
    {"date - date",
     "SELECT L.DATA - A.NASC DIAS FROM CORPUS_LOTE L JOIN CORPUS_ANIMAL A ON A.LOTE = L.ID WHERE A.ID = 2",
     "365.25"},
    {"date - date across a year end",
     "SELECT (SELECT DATA FROM CORPUS_LOTE WHERE ID = 20) - (SELECT DATA FROM CORPUS_LOTE WHERE ID = 10) D "
     "FROM DUAL",
     "1.25"},
    {"date stored from arithmetic", "SELECT DATA FROM CORPUS_LOTE WHERE ID = 30", "31/03/2025 00:00:00"},
    {"date arithmetic in a condition",
     "SELECT ID FROM CORPUS_LOTE WHERE DATA BETWEEN TO_DATE('31/12/2024', 'DD/MM/YYYY') - 1 "
     "AND TO_DATE('31/12/2024', 'DD/MM/YYYY') + 1 ORDER BY ID",
     "10"},
    {"null date + 1", "SELECT NASC + 1 D FROM CORPUS_ANIMAL WHERE ID = 4", "NULL"},
    {"derived table date", "SELECT X.M - 1 D FROM (SELECT MAX(DATA) M FROM CORPUS_LOTE) X",
     "30/03/2025 00:00:00"},
    {"WITH query date", "WITH W AS (SELECT MIN(NASC) M FROM CORPUS_ANIMAL) SELECT W.M + 1 D FROM W",
     "01/01/2024 18:00:00"},
    {"ADD_MONTHS from a month's last day", "SELECT ADD_MONTHS(NASC, 1) D FROM CORPUS_ANIMAL WHERE ID = 1",
     "29/02/2024 00:00:00"},
    {"ADD_MONTHS from a leap day", "SELECT ADD_MONTHS(NASC, 12) D FROM CORPUS_ANIMAL WHERE ID = 3",
     "28/02/2025 12:00:00"},
    {"ADD_MONTHS backwards over a year end", "SELECT ADD_MONTHS(DATA, -2) D FROM CORPUS_LOTE WHERE ID = 20",
     "01/11/2024 06:00:00"},
    {"LAST_DAY keeps the time", "SELECT LAST_DAY(NASC) D FROM CORPUS_ANIMAL WHERE ID = 3",
     "29/02/2024 12:00:00"},
    {"MONTHS_BETWEEN last days",
     "SELECT MONTHS_BETWEEN(DATA, TO_DATE('28/02/2025', 'DD/MM/YYYY')) M FROM CORPUS_LOTE WHERE ID = 30",
     "1"},
    {"MONTHS_BETWEEN with a fraction",
     "SELECT ROUND(MONTHS_BETWEEN(TO_DATE('15/03/2025', 'DD/MM/YYYY'), TO_DATE('01/03/2025', 'DD/MM/YYYY')), "
     "4) M "
     "FROM DUAL",
     "0.4516"},
    {"TRUNC to the month", "SELECT TRUNC(NASC, 'MM') D FROM CORPUS_ANIMAL WHERE ID = 3",
     "01/02/2024 00:00:00"},
    {"TRUNC to the year", "SELECT TRUNC(NASC, 'YYYY') D FROM CORPUS_ANIMAL WHERE ID = 2",
     "01/01/2023 00:00:00"},
    {"TRUNC to the day", "SELECT TRUNC(NASC) D FROM CORPUS_ANIMAL WHERE ID = 3", "29/02/2024 00:00:00"},
    {"ROUND to the day", "SELECT ROUND(NASC) D FROM CORPUS_ANIMAL WHERE ID = 2", "01/01/2024 00:00:00"},
    {"ROUND to the month", "SELECT ROUND(NASC, 'MM') D FROM CORPUS_ANIMAL WHERE ID = 3",
     "01/03/2024 00:00:00"},
    {"ROUND to the year", "SELECT ROUND(NASC, 'YYYY') D FROM CORPUS_ANIMAL WHERE ID = 1",
     "01/01/2024 00:00:00"},
    {"TO_CHAR of a date", "SELECT TO_CHAR(NASC, 'DD/MM/YYYY HH24:MI') T FROM CORPUS_ANIMAL WHERE ID = 2",
     "31/12/2023 18:00"},
    {"TO_CHAR of date arithmetic",
     "SELECT TO_CHAR(TO_DATE('2025-01-01 06:30', 'YYYY-MM-DD HH24:MI') - 1, 'DD/MM/YYYY HH24:MI:SS') T FROM "
     "DUAL",
     "31/12/2024 06:30:00"},
    // Nulls: '' is NULL; || takes NULL as empty text; GREATEST/LEAST are NULL if any argument is.
    {"'' is null", "SELECT ID FROM CORPUS_ANIMAL WHERE NOME IS NULL", "3"},
    {"= '' matches nothing", "SELECT ID FROM CORPUS_ANIMAL WHERE NOME = ''", ""},
    {"|| with NULL", "SELECT NVL(NOME, '-') || '/' || ID || NULL X FROM CORPUS_ANIMAL ORDER BY ID",
     "Boi/1;Vaca/2;-/3;Novilho/4"},
    {"NVL2", "SELECT NVL2(PESO, 'S', 'N') X FROM CORPUS_ANIMAL ORDER BY ID", "S;S;S;N"},
    {"DECODE matches NULL with NULL",
     "SELECT DECODE(LOTE, 10, 'A', 20, 'B', NULL, 'sem', 'outro') X FROM CORPUS_ANIMAL ORDER BY ID",
     "A;A;B;sem"},
    {"DECODE without a default", "SELECT DECODE(LOTE, 20, 'B') X FROM CORPUS_ANIMAL ORDER BY ID",
     "NULL;NULL;B;NULL"},
    {"COALESCE",
     "SELECT COALESCE(NOME, TO_CHAR(LOTE), 'nada') X FROM CORPUS_ANIMAL WHERE ID IN (3, 4) ORDER BY ID",
     "20;Novilho"},
    {"GREATEST with a NULL", "SELECT GREATEST(1, NULL, 3) X FROM DUAL", "NULL"},
    {"LEAST with a NULL column", "SELECT LEAST(PESO, 400) X FROM CORPUS_ANIMAL ORDER BY ID",
     "400;380.25;400;NULL"},
    {"GREATEST of texts", "SELECT GREATEST('b', 'c', 'a') X FROM DUAL", "c"},
    {"LENGTH of ''", "SELECT LENGTH('') X FROM DUAL", "NULL"},
    {"aggregate of no rows", "SELECT MAX(PESO) X, COUNT(*) N FROM CORPUS_ANIMAL WHERE 1 = 0", "NULL|0"},
    {"NULLs last ascending", "SELECT ID FROM CORPUS_ANIMAL ORDER BY NOME", "1;4;2;3"},
    {"NULLs first descending", "SELECT ID FROM CORPUS_ANIMAL ORDER BY PESO DESC", "4;3;1;2"},
    // Numbers with decimals.
    {"exact division", "SELECT 7 / 2 X, MOD(7, 3) Y, TRUNC(-7.5) Z FROM DUAL", "3.5|1|-7"},
    {"ROUND half away from zero", "SELECT ROUND(2.5) X, ROUND(-2.5) Y, ROUND(1.25, 1) Z FROM DUAL",
     "3|-3|1.3"},
    {"sum of decimals", "SELECT SUM(PESO) S FROM CORPUS_ANIMAL", "1342.75"},
    {"average rounded", "SELECT ROUND(AVG(PESO), 2) S FROM CORPUS_ANIMAL", "447.58"},
    {"TO_CHAR with NLS characters",
     "SELECT TO_CHAR(1234.5, 'FM9G990D00', 'NLS_NUMERIC_CHARACTERS='',.''') X FROM DUAL", "1.234,50"},
    {"TO_NUMBER", "SELECT TO_NUMBER('12.5') + 1 X FROM DUAL", "13.5"},
    // Operators: ||, + and - on one level, left to right.
    {"number then ||", "SELECT 1 + 2 || 'a' X FROM DUAL", "3a"},
    {"|| then product", "SELECT 'a' || 2 * 3 X FROM DUAL", "a6"},
    {"|| after a window call", "SELECT 'a' || COUNT(*) OVER () N FROM CORPUS_LOTE", "a3;a3;a3"},
    {"|| before a window call", "SELECT COUNT(*) OVER () || 'a' N FROM CORPUS_LOTE", "3a;3a;3a"},
    {"window ordered with NULLs first",
     "SELECT ID, 'n' || ROW_NUMBER() OVER (ORDER BY PESO DESC) X FROM CORPUS_ANIMAL ORDER BY ID",
     "1|n3;2|n4;3|n2;4|n1"},
    // Texts.
    {"LPAD and RPAD", "SELECT LPAD('7', 3, '0') || RPAD('a', 3, '.') X FROM DUAL", "007a.."},
    {"RPAD cuts", "SELECT RPAD('abcdef', 3) X FROM DUAL", "abc"},
    {"REPLACE without a third argument", "SELECT REPLACE('banana', 'an') X FROM DUAL", "ba"},
    {"TRANSLATE", "SELECT TRANSLATE('a-b-c', '-b', '/') X FROM DUAL", "a//c"},
    {"SUBSTR from the end", "SELECT SUBSTR('abcdef', -3) X FROM DUAL", "def"},
    {"INSTR", "SELECT INSTR('abcabc', 'c') X FROM DUAL", "3"},
    {"INSTR of an occurrence", "SELECT INSTR('abcabc', 'c', 1, 2) X, INSTR('abcabc', 'x') Y FROM DUAL",
     "6|0"},
    {"INSTR backwards", "SELECT INSTR('abcabc', 'bc', -1) X, INSTR('abcabc', 'b', -2, 2) Y FROM DUAL", "5|2"},
    {"UPPER of accents", "SELECT UPPER('ação') X FROM DUAL", "AÇÃO"},
    // CASE, subqueries, set operators, row limits.
    {"simple CASE",
     "SELECT CASE LOTE WHEN 10 THEN 'dez' WHEN 20 THEN 'vinte' ELSE 'nenhum' END X "
     "FROM CORPUS_ANIMAL ORDER BY ID",
     "dez;dez;vinte;nenhum"},
    {"searched CASE",
     "SELECT CASE WHEN PESO > 400 THEN 'pesado' WHEN PESO IS NULL THEN 'sem peso' ELSE 'leve' END X "
     "FROM CORPUS_ANIMAL ORDER BY ID",
     "pesado;leve;pesado;sem peso"},
    {"MINUS", "SELECT ID FROM CORPUS_LOTE MINUS SELECT LOTE FROM CORPUS_ANIMAL", "30"},
    {"IN a list of pairs",
     "SELECT ID FROM CORPUS_ANIMAL WHERE (LOTE, ID) IN ((10, 2), (20, 3), (20, 9)) ORDER BY ID", "2;3"},
    {"(+) outer join",
     "SELECT A.ID, L.DESCRICAO FROM CORPUS_ANIMAL A, CORPUS_LOTE L WHERE A.LOTE = L.ID(+) ORDER BY A.ID",
     "1|Lote A;2|Lote A;3|Lote B;4|NULL"},
    {"(+) with a filter on the optional side",
     "SELECT A.ID, L.DESCRICAO FROM CORPUS_ANIMAL A, CORPUS_LOTE L WHERE A.LOTE = L.ID(+) "
     "AND L.DATA(+) > TO_DATE('01/01/2025', 'DD/MM/YYYY') AND A.ID > 1 ORDER BY A.ID",
     "2|NULL;3|Lote B;4|NULL"},
    {"EXISTS",
     "SELECT ID FROM CORPUS_LOTE L WHERE EXISTS (SELECT 1 FROM CORPUS_ANIMAL A WHERE A.LOTE = L.ID) ORDER BY "
     "ID",
     "10;20"},
    {"scalar subquery",
     "SELECT L.ID, (SELECT COUNT(*) FROM CORPUS_ANIMAL A WHERE A.LOTE = L.ID) N FROM CORPUS_LOTE L ORDER BY "
     "L.ID",
     "10|2;20|1;30|0"},
    {"ROWNUM over an ordered subquery",
     "SELECT ID FROM (SELECT ID FROM CORPUS_ANIMAL ORDER BY PESO DESC) WHERE ROWNUM <= 2", "4;3"},
    {"ROWNUM < n", "SELECT COUNT(*) N FROM (SELECT ID FROM CORPUS_LOTE WHERE ROWNUM < 3)", "2"},
    {"ROWNUM = 2 never holds", "SELECT ID FROM CORPUS_LOTE WHERE ROWNUM = 2", ""},
    {"FETCH FIRST", "SELECT ID FROM CORPUS_ANIMAL ORDER BY ID DESC FETCH FIRST 2 ROWS ONLY", "4;3"},
    {"GROUP BY with HAVING", "SELECT LOTE, COUNT(*) N FROM CORPUS_ANIMAL GROUP BY LOTE HAVING COUNT(*) > 1",
     "10|2"},
};

// Statements that must fail, with a word of the message: Oracle's own errors, and constructs the
// layer has no faithful form for, refused by name rather than answered differently.
struct Refusal {
    // Runs after the cases, on the same tables.
    const char* sql;
    // Looked for anywhere in the message, with its case respected: an ORA- code or the name of the
    // construct refused.
    const char* named;
};

// RPAD to 4001 asks for one character more than the 4000 that a VARCHAR2 holds by default in
// Oracle SQL. ROWNUM beside ORDER BY in one query is refused because Oracle numbers the rows
// before sorting them: it would take two rows and then sort those, which a limit applied after the
// sort does not do. The same limit around an ordered subquery is unambiguous and stands among the
// cases.
inline const Refusal kRefusals[] = {
    {"SELECT NASC + NASC D FROM CORPUS_ANIMAL", "ORA-00975"},
    {"SELECT 1 - NASC D FROM CORPUS_ANIMAL", "ORA-00932"},
    {"SELECT RPAD('a', 4001) X FROM DUAL", "ORA-01489"},
    {"SELECT LPAD('a', 2e9, 'b') X FROM DUAL", "ORA-01489"},
    {"SELECT ID FROM CORPUS_ANIMAL WHERE ROWNUM <= 2 ORDER BY ID", "ROWNUM"},
    {"SELECT ID FROM CORPUS_ANIMAL START WITH ID = 1 CONNECT BY PRIOR ID = LOTE", "CONNECT BY"},
    {"SELECT LISTAGG(NOME, ',') WITHIN GROUP (ORDER BY NOME) X FROM CORPUS_ANIMAL", "LISTAGG"},
    {"SELECT A.ID FROM CORPUS_ANIMAL A, CORPUS_LOTE L WHERE A.LOTE = L.ID(+) OR A.ID = 1", "(+)"},
};

// Turns a value into the text the cases are written in, choosing by its type. A date that came
// back as plain text in another layout is shown as it is and so fails its case.
inline QString show(const Value& v) {
    // Tested first, so that a null never reaches the formatting below and stays distinct from an
    // empty text.
    if (v.isNull())
        return QStringLiteral("NULL");
    // The time is shown even at midnight, so a lost or added hour is visible.
    if (v.isDateTime())
        return v.toDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    if (v.isNumeric()) {
        // Going through double makes an integer 3 and a decimal 3.0 show alike, whichever type a
        // backend returns.
        const double d = v.toDouble();
        // Whole numbers below 1e15 fit a qint64 and print without an exponent. Others get 15
        // significant digits, which hides binary rounding: 0.1 + 0.2 shows as 0.3, and 365.25
        // stays 365.25.
        if (d == std::floor(d) && std::fabs(d) < 1e15)
            return QString::number(qint64(d));
        return QString::number(d, 'g', 15);
    }
    return v.toString();
}

// Joins the fields of a row and then the rows, in the order received; no rows give an empty text.
// The separators are not escaped, so the data of a case should not contain '|' or ';'.
inline QString rows(const db::Result& r) {
    QStringList out;
    for (const db::Row& row : r.rows) {
        QStringList fields;
        for (const Value& v : row)
            fields << show(v);
        out << fields.join(QLatin1Char('|'));
    }
    return out.join(QLatin1Char(';'));
}

// The whole corpus on an open connection: its tables made, every case answered as Oracle
// answers it, every refusal naming its construct.
inline void expectOracleAnswers(db::Connection& c) {
    // The order matters: tables, then their rows, then the update. The tables must not exist yet
    // on this connection's database. A failed ASSERT returns from this function only, so the
    // caller carries on after it.
    for (const char* sql : kSetup)
        ASSERT_NO_THROW(c.execute(QString::fromUtf8(sql))) << sql;
    for (const auto& k : kCases) {
        // Adds the topic and the statement to a failure reported in this turn of the loop.
        SCOPED_TRACE(std::string(k.topic) + ": " + k.sql);
        try {
            // The statement is decoded as UTF-8 because some literals have accents, as in
            // UPPER('ação'). The left side is a std::string, so the comparison is by content and
            // not by pointer.
            EXPECT_EQ(rows(c.execute(QString::fromUtf8(k.sql))).toStdString(), k.rows);
        } catch (const Error& e) {
            // Catching the error here turns it into a failure of this case alone, and the
            // remaining ones still run.
            ADD_FAILURE() << "erro: " << e.message().toStdString();
        }
    }
    for (const auto& k : kRefusals) {
        SCOPED_TRACE(k.sql);
        try {
            const db::Result r = c.execute(QString::fromUtf8(k.sql));
            // Reached only when the statement was answered instead of refused; the rows are
            // printed to show what came back.
            ADD_FAILURE() << "answered " << rows(r).toStdString();
        } catch (const Error& e) {
            // An error is not enough: its message must hold the expected word, so that a failure
            // for some other reason does not pass as the refusal.
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(k.named))) << e.message().toStdString();
        }
    }
}

} // namespace pcr1::test::corpus
