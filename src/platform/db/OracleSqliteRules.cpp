// What only the SQLite translation does: Oracle functions as the registered ones, row limits as
// LIMIT, Oracle's NULL ordering, sequences as rows, the value checks Oracle makes.

#include "platform/db/OracleTranslation.h"

namespace pcr1::db::oracle {

// Oracle function -> SQLite function, where the names differ.
const QHash<QString, QString>& sqliteFunctionNames() {
    // SQLite's max and min with several arguments give NULL when one of them is NULL, as Oracle's
    // GREATEST and LEAST do, so they need no CASE here. Its own upper and lower change only ASCII
    // letters, hence ORA_UPPER and ORA_LOWER.
    static const QHash<QString, QString> m{
        {QStringLiteral("NVL"), QStringLiteral("coalesce")},
        {QStringLiteral("SUBSTR"), QStringLiteral("ORA_SUBSTR")},
        {QStringLiteral("UPPER"), QStringLiteral("ORA_UPPER")},
        {QStringLiteral("LOWER"), QStringLiteral("ORA_LOWER")},
        {QStringLiteral("TRIM"), QStringLiteral("ORA_TRIM")},
        {QStringLiteral("LTRIM"), QStringLiteral("ORA_LTRIM")},
        {QStringLiteral("RTRIM"), QStringLiteral("ORA_RTRIM")},
        {QStringLiteral("REPLACE"), QStringLiteral("ORA_REPLACE")},
        {QStringLiteral("GREATEST"), QStringLiteral("max")},
        {QStringLiteral("LEAST"), QStringLiteral("min")},
        {QStringLiteral("CHR"), QStringLiteral("char")},
        {QStringLiteral("ROUND"), QStringLiteral("ORA_ROUND")},
        {QStringLiteral("INSTR"), QStringLiteral("ORA_INSTR")},
    };
    return m;
}

// Checks Oracle makes on every value and SQLite does not: a non-number in a number column, a
// number too large for its precision, a badly formed date, a text too long. Empty when the type
// needs none.
QString sqliteValueCheck(const QString& column, const QString& type, const QStringList& args,
                         const QString& declared) {
    static const QSet<QString> numbers{
        QStringLiteral("NUMBER"),        QStringLiteral("NUMERIC"),     QStringLiteral("DECIMAL"),
        QStringLiteral("INTEGER"),       QStringLiteral("INT"),         QStringLiteral("SMALLINT"),
        QStringLiteral("FLOAT"),         QStringLiteral("REAL"),        QStringLiteral("DOUBLE PRECISION"),
        QStringLiteral("BINARY_DOUBLE"), QStringLiteral("BINARY_FLOAT")};
    static const QSet<QString> texts{QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR"),
                                     QStringLiteral("NVARCHAR2"), QStringLiteral("CHAR"),
                                     QStringLiteral("NCHAR")};
    const QString colRef = sqlQuotedName(column);
    // SQLite reports a failed CHECK by its constraint name, so the name itself carries the
    // message, with the column and its declared type.
    const QString label = QStringLiteral("CONSTRAINT ") +
                          sqlQuotedName(QStringLiteral("valor inválido para %1 %2").arg(column, declared));
    if (numbers.contains(type)) {
        // A number column in SQLite can still hold text or a blob, so the check asks for the class
        // of the stored value.
        QString cond = QStringLiteral("typeof(%1) IN ('integer', 'real')").arg(colRef);
        // A missing scale counts as 0, so okS starts true. A missing precision, or the * of
        // NUMBER(*,2), fails toInt() and leaves the size unchecked. NUMBER(5,2) gives abs(x) <
        // 1E3, that is, at most three digits before the point.
        bool okP = false, okS = true;
        const int prec = args.value(0).toInt(&okP);
        const int scale = args.size() > 1 ? args[1].toInt(&okS) : 0;
        if (okP && okS &&
            (type == QLatin1String("NUMBER") || type == QLatin1String("NUMERIC") ||
             type == QLatin1String("DECIMAL")))
            cond += QStringLiteral(" AND abs(%1) < 1E%2").arg(colRef).arg(prec - scale);
        // NULL has to be let through by name: its typeof is 'null', which the condition would
        // refuse.
        return QStringLiteral("\n    %1 CHECK (%2 IS NULL OR (%3))").arg(label, colRef, cond);
    }
    // The pattern is the form storedDate() writes. GLOB must match the whole text, so a date
    // without its time, or with a T in the middle, is refused.
    if (type == QLatin1String("DATE"))
        return QStringLiteral(
                   "\n    %1 CHECK (%2 IS NULL OR (typeof(%2) = 'text' AND %2 GLOB "
                   "'[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'))")
            .arg(label, colRef);
    // No IS NULL is needed here: length(NULL) is NULL, and a CHECK that gives NULL passes. A
    // length that is not a plain number reads as 0 and adds no check.
    if (texts.contains(type) && !args.isEmpty() && args[0].toInt() > 0)
        return QStringLiteral("\n    %1 CHECK (length(%2) <= %3)").arg(label, colRef, args[0]);
    return {};
}

// [OFFSET k ROWS] [FETCH FIRST|NEXT [n] ROW|ROWS ONLY] -> LIMIT n OFFSET k.
int Translator::rowLimit(int i, QString& out) {
    // SQLite allows OFFSET only after a LIMIT, and -1 means no limit: OFFSET 10 ROWS alone becomes
    // LIMIT -1 OFFSET 10.
    QString limit = QStringLiteral("-1"), offset;
    int j = i;
    // Takes a number or a bind at k, keeps its text as written and returns the index after it.
    auto count = [&](int k, QString& into) {
        if (!(tok(k).kind == SqlToken::Number || tok(k).kind == SqlToken::Bind))
            fail(QStringLiteral("%1 sem número na posição %2").arg(tok(i).up).arg(offsetOf(k)));
        into = tok(k).text;
        return k + 1;
    };
    if (isW(j, "OFFSET")) {
        j = count(j + 1, offset);
        if (isW(j, "ROW") || isW(j, "ROWS"))
            ++j;
    }
    if (isW(j, "FETCH")) {
        if (!isW(j + 1, "FIRST") && !isW(j + 1, "NEXT"))
            fail(QStringLiteral("FETCH sem FIRST/NEXT na posição %1").arg(offsetOf(j + 1)));
        j += 2;
        // The count may be left out: FETCH FIRST ROW ONLY means one row.
        if (isW(j, "ROW") || isW(j, "ROWS"))
            limit = QStringLiteral("1");
        else
            j = count(j, limit);
        // LIMIT can express neither PERCENT nor WITH TIES, so both go to fail() instead of being
        // dropped, which would change the rows returned.
        if (isW(j, "PERCENT"))
            fail(QStringLiteral("FETCH ... PERCENT"));
        if (!(isW(j, "ROW") || isW(j, "ROWS")))
            fail(QStringLiteral("FETCH sem ROWS na posição %1").arg(offsetOf(j)));
        ++j;
        if (isW(j, "WITH") && isW(j + 1, "TIES"))
            fail(QStringLiteral("FETCH ... WITH TIES"));
        if (!isW(j, "ONLY"))
            fail(QStringLiteral("FETCH sem ONLY na posição %1").arg(offsetOf(j)));
        ++j;
    }
    // OFFSET 20 ROWS FETCH NEXT 10 ROWS ONLY comes out as LIMIT 10 OFFSET 20.
    out += tok(i).lead + QStringLiteral("LIMIT ") + limit;
    if (!offset.isEmpty())
        out += QStringLiteral(" OFFSET ") + offset;
    return j;
}

// Copies ORDER BY, with i on ORDER, and gives each item without its own NULLS clause the place
// Oracle gives NULLs: last when ascending, first when descending. SQLite's default is the reverse.
// Returns the index of the token that ended the list, or e.
int Translator::orderBy(int i, int e, QString& out) {
    out += tok(i).lead + tok(i).text + tok(i + 1).lead + tok(i + 1).text;
    int j = i + 2;
    // Words that end the list: a window's frame clause, a row limit, a set operator or FOR UPDATE.
    static const QSet<QString> ends{
        QStringLiteral("FOR"),    QStringLiteral("ROWS"),     QStringLiteral("RANGE"),
        QStringLiteral("GROUPS"), QStringLiteral("LIMIT"),    QStringLiteral("OFFSET"),
        QStringLiteral("FETCH"),  QStringLiteral("UNION"),    QStringLiteral("MINUS"),
        QStringLiteral("EXCEPT"), QStringLiteral("INTERSECT")};
    for (;;) {
        const int b = j;
        bool nulls = false;
        int lastWord = -1;
        while (j < e) {
            if (isSym(j, ","))
                break;
            const Tok& t = tok(j);
            if (t.kind == SqlToken::Word && ends.contains(t.up))
                break;
            if (isW(j, "NULLS"))
                nulls = true;
            if (t.kind == SqlToken::Word)
                lastWord = j;
            // Jumps to the matching end, so that a comma or a word like FETCH inside a function
            // call, subquery or CASE does not end the item.
            if (isSym(j, "(") || isW(j, "CASE"))
                j = match(j);
            ++j;
        }
        if (b == j)
            fail(QStringLiteral("ORDER BY sem expressão"));
        out += range(b, j);
        // DESC counts only as the item's very last token. "a DESC, b" becomes "a DESC NULLS FIRST,
        // b NULLS LAST".
        if (!nulls)
            out += (lastWord == j - 1 && isW(lastWord, "DESC")) ? QStringLiteral(" NULLS FIRST")
                                                                : QStringLiteral(" NULLS LAST");
        if (j < e && isSym(j, ",")) {
            out += tok(j).lead + QLatin1Char(',');
            ++j;
            continue;
        }
        return j;
    }
}

// Turns CREATE SEQUENCE into an insert of one row, with i on the sequence's name. NAME is the
// primary key, so creating the same sequence twice fails on the insert.
SqliteStatement Translator::createSequence(int i) {
    QString name;
    int j = sequenceName(i, name);
    // Oracle's defaults when START WITH or INCREMENT BY is absent.
    long long start = 1, inc = 1;
    // The minus sign is a token of its own, so INCREMENT BY -1 is read as a sign and then a
    // number.
    auto number = [&](int k, long long& v) {
        int sign = 1;
        if (isSym(k, "-")) {
            sign = -1;
            ++k;
        }
        if (k >= m_n || tok(k).kind != SqlToken::Number)
            fail(QStringLiteral("CREATE SEQUENCE: número esperado"));
        v = sign * tok(k).text.toLongLong();
        return k + 1;
    };
    while (j < m_n) {
        if (isW(j, "START") && isW(j + 1, "WITH"))
            j = number(j + 2, start);
        else if (isW(j, "INCREMENT") && isW(j + 1, "BY"))
            j = number(j + 2, inc);
        else
            ++j; // MINVALUE, NOCACHE, ORDER...: no meaning here
    }
    // The insert needs this table. IF NOT EXISTS lets each further sequence repeat the statement
    // harmlessly.
    m_res.before << QStringLiteral(
        "CREATE TABLE IF NOT EXISTS PCR1_SEQUENCE (NAME VARCHAR2(128) PRIMARY KEY, "
        "VALUE INTEGER NOT NULL, INCREMENT INTEGER NOT NULL)");
    // VALUE starts one step before the first number, so that adding INCREMENT once gives it: START
    // WITH 100 INCREMENT BY 10 stores 90.
    m_res.sql = QStringLiteral("INSERT INTO PCR1_SEQUENCE (NAME, VALUE, INCREMENT) VALUES (%1, %2, %3)")
                    .arg(sqlLiteral(name))
                    .arg(start - inc)
                    .arg(inc);
    return m_res;
}

// A sequence is a row of PCR1_SEQUENCE; an index as written; CREATE OR REPLACE VIEW drops the
// old view first (SQLite has no OR REPLACE).
SqliteStatement Translator::createOnSqlite(int i, bool orReplace) {
    if (isW(i, "SEQUENCE"))
        return createSequence(i + 1);
    if (!isW(i, "VIEW")) {
        m_res.sql = range(0, m_n).trimmed();
        return m_res;
    }
    QString name;
    // The name is read apart because both the DROP and the CREATE need it; j is where the rest of
    // the view begins. Without OR REPLACE nothing is dropped, and an existing view makes the
    // CREATE fail, as in Oracle.
    const int j = chain(i + 1, m_n, name);
    if (orReplace)
        m_res.before << QStringLiteral("DROP VIEW IF EXISTS") + name;
    m_res.sql = QStringLiteral("CREATE VIEW") + name + range(j, m_n);
    return m_res;
}

} // namespace pcr1::db::oracle
