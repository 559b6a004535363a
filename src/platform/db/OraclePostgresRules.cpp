// What only the PostgreSQL translation does: functions as native twins or ORA_* helpers, DECODE
// and NVL2 as CASE, Oracle's column types, names for unnamed derived tables, native DDL.

#include "platform/db/OracleTranslation.h"

namespace pcr1::db::oracle {

// Oracle function -> PostgreSQL: native twins, and ORA_* helpers the PostgreSQL host database
// defines where Oracle's behaviour differs (positions of SUBSTR, NULL for empty results, masks
// with the NLS argument, month arithmetic).
const QHash<QString, QString>& postgresFunctionNames() {
    // The map is built once, on the first call, and callers share it by reference. GREATEST,
    // LEAST, DECODE and NVL2 have no entry because Translator::caseOf() writes those out as CASE.
    static const QHash<QString, QString> m{
        {QStringLiteral("NVL"), QStringLiteral("COALESCE")},
        {QStringLiteral("SUBSTR"), QStringLiteral("ORA_SUBSTR")},
        {QStringLiteral("TRIM"), QStringLiteral("ORA_TRIM")},
        {QStringLiteral("LTRIM"), QStringLiteral("ORA_LTRIM")},
        {QStringLiteral("RTRIM"), QStringLiteral("ORA_RTRIM")},
        {QStringLiteral("RPAD"), QStringLiteral("ORA_RPAD")},
        {QStringLiteral("LPAD"), QStringLiteral("ORA_LPAD")},
        {QStringLiteral("REPLACE"), QStringLiteral("ORA_REPLACE")},
        {QStringLiteral("TO_CHAR"), QStringLiteral("ORA_TO_CHAR")},
        {QStringLiteral("TO_DATE"), QStringLiteral("ORA_TO_DATE")},
        {QStringLiteral("TO_NUMBER"), QStringLiteral("ORA_TO_NUMBER")},
        {QStringLiteral("TRUNC"), QStringLiteral("ORA_TRUNC")},
        {QStringLiteral("ROUND"), QStringLiteral("ORA_ROUND")},
        {QStringLiteral("MONTHS_BETWEEN"), QStringLiteral("ORA_MONTHS_BETWEEN")},
        {QStringLiteral("ADD_MONTHS"), QStringLiteral("ORA_ADD_MONTHS")},
        {QStringLiteral("LAST_DAY"), QStringLiteral("ORA_LAST_DAY")},
        {QStringLiteral("INSTR"), QStringLiteral("ORA_INSTR")},
    };
    return m;
}

// Oracle column type -> PostgreSQL.
QString postgresType(const QString& type, const QStringList& args) {
    // The arguments as they go back into the type: "10" and "2" give "(10,2)". With no arguments
    // this stays empty, so a bare NUMBER becomes a bare NUMERIC.
    const QString a =
        args.isEmpty() ? QString() : QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    if (type == QLatin1String("NUMBER") || type == QLatin1String("NUMERIC") ||
        type == QLatin1String("DECIMAL")) {
        // PostgreSQL takes no * as a precision. NUMBER(*,2) becomes NUMERIC(38,2), with Oracle's
        // largest precision, and NUMBER(*) becomes plain NUMERIC.
        if (!args.isEmpty() && args[0] == QLatin1String("*"))
            return args.size() > 1 ? QStringLiteral("NUMERIC(38,%1)").arg(args[1])
                                   : QStringLiteral("NUMERIC");
        return QStringLiteral("NUMERIC") + a;
    }
    if (type == QLatin1String("VARCHAR2") || type == QLatin1String("NVARCHAR2") ||
        type == QLatin1String("VARCHAR"))
        return QStringLiteral("VARCHAR") + a;
    // Oracle's DATE holds a time down to the second, while PostgreSQL's DATE holds only the day.
    // TIMESTAMP(0) keeps the time and no fraction of a second.
    if (type == QLatin1String("DATE"))
        return QStringLiteral("TIMESTAMP(0)");
    if (type == QLatin1String("CLOB") || type == QLatin1String("NCLOB") || type == QLatin1String("LONG"))
        return QStringLiteral("TEXT");
    // The length of a RAW(16) is dropped, since BYTEA accepts none.
    if (type == QLatin1String("BLOB") || type == QLatin1String("RAW"))
        return QStringLiteral("BYTEA");
    if (type == QLatin1String("FLOAT") || type == QLatin1String("BINARY_DOUBLE"))
        return QStringLiteral("DOUBLE PRECISION");
    if (type == QLatin1String("BINARY_FLOAT"))
        return QStringLiteral("REAL");
    // Oracle's integer types hold up to 38 digits, more than PostgreSQL's own INTEGER or SMALLINT
    // can.
    if (type == QLatin1String("INTEGER") || type == QLatin1String("INT") || type == QLatin1String("SMALLINT"))
        return QStringLiteral("NUMERIC(38)");
    // Any other type passes through with its arguments, so CHAR(1) stays CHAR(1).
    return type + a;
}

// DECODE and NVL2 as CASE, for PostgreSQL (no variadic function of mixed types there).
int Translator::caseOf(const QString& w, int i, int j, QString& out) {
    // j is the opening parenthesis of the call and m its closing one. Both returns give m + 1,
    // where the caller goes on reading.
    const int m = match(j);
    std::vector<QString> args;
    // Each argument gets its own parentheses, so that an operator inside it cannot bind to the IS
    // NULL or IS NOT DISTINCT FROM written next to it.
    for (const auto& [b, e] : commaList(j + 1, m, true))
        args.push_back(QLatin1Char('(') + range(b, e).trimmed() + QLatin1Char(')'));
    QString c = tok(i).lead + QStringLiteral("CASE");
    if (w == QLatin1String("GREATEST") || w == QLatin1String("LEAST")) {
        // PostgreSQL's skip NULLs; Oracle's are NULL when any argument is.
        QStringList nulls;
        for (const QString& a : args)
            nulls << a + QStringLiteral(" IS NULL");
        QStringList list(args.begin(), args.end());
        // GREATEST(a, b) becomes CASE WHEN (a) IS NULL OR (b) IS NULL THEN NULL ELSE GREATEST((a),
        // (b)) END.
        out += c + QStringLiteral(" WHEN ") + nulls.join(QStringLiteral(" OR ")) +
               QStringLiteral(" THEN NULL ELSE ") + w + QLatin1Char('(') + list.join(QStringLiteral(", ")) +
               QStringLiteral(") END");
        return m + 1;
    }
    if (w == QLatin1String("NVL2")) {
        if (args.size() != 3)
            fail(QStringLiteral("NVL2 com %1 argumentos").arg(args.size()));
        // The three texts go into one arg() call, which fills the places in a single pass. With
        // chained calls, a %2 inside an argument, as in LIKE '%2', would be taken for a place to
        // fill.
        c += QStringLiteral(" WHEN %1 IS NOT NULL THEN %2 ELSE %3").arg(args[0], args[1], args[2]);
    } else {
        if (args.size() < 3)
            fail(QStringLiteral("DECODE com menos de 3 argumentos"));
        // args[0] is the value compared, then come pairs of search and result. DECODE treats two
        // NULLs as equal, which = does not, hence IS NOT DISTINCT FROM.
        size_t k = 1;
        for (; k + 1 < args.size(); k += 2)
            c +=
                QStringLiteral(" WHEN %1 IS NOT DISTINCT FROM %2 THEN %3").arg(args[0], args[k], args[k + 1]);
        // One argument left over is the default. With six arguments the loop takes the pairs at 1
        // and 3 and stops at k = 5, which becomes the ELSE. With five nothing is left, and a CASE
        // without ELSE gives NULL, as DECODE does.
        if (k < args.size())
            c += QStringLiteral(" ELSE ") + args[k];
    }
    out += c + QStringLiteral(" END");
    return m + 1;
}

// A subquery in a FROM list with no alias after it (Oracle needs none).
bool Translator::unnamedDerivedTable(int open, int close) const {
    if (!(isW(open + 1, "SELECT") || isW(open + 1, "WITH")))
        return false;
    // An alias is AS, a quoted name or a word that is no keyword. A keyword such as WHERE after
    // the parenthesis belongs to the outer query, so the subquery still lacks a name.
    const Tok& next = tok(close + 1);
    if (isW(close + 1, "AS") || next.kind == SqlToken::Quoted ||
        (next.kind == SqlToken::Word && !keywords().contains(next.up)))
        return false;
    if (isW(open - 1, "FROM") || isW(open - 1, "JOIN"))
        return true;
    // After a comma the subquery may stand in a FROM list, but also in a select list or among a
    // function's arguments. The scan below tells these apart.
    if (!isSym(open - 1, ","))
        return false;
    const int s = scopeOf(open);
    if (s < 0 || !isW(s, "SELECT"))
        return false;
    bool from = false;
    // Walks from the enclosing SELECT up to the subquery, jumping over parentheses and CASE so
    // that the FROM of a nested query or of EXTRACT(YEAR FROM d) does not count. In SELECT a,
    // (SELECT ...) no FROM has been met, so the answer is false; in FROM t, (SELECT ...) it is
    // true. A WHERE, GROUP, ORDER or HAVING on the way means the FROM list has already ended.
    for (int k = s + 1; k < open; ++k) {
        if (isSym(k, "(") || isW(k, "CASE"))
            k = match(k);
        else if (isW(k, "FROM"))
            from = true;
        else if (isW(k, "WHERE") || isW(k, "GROUP") || isW(k, "ORDER") || isW(k, "HAVING"))
            return false;
    }
    return from;
}

// Sequences and views are native; an index lives in its table's schema, so its name takes none.
SqliteStatement Translator::createOnPostgres(int i, bool orReplace) {
    if (isW(i, "SEQUENCE")) {
        m_res.sql = raw(0, m_n).trimmed();
        return m_res;
    }
    if (isW(i, "VIEW")) {
        m_res.sql = QStringLiteral("CREATE ") + (orReplace ? QStringLiteral("OR REPLACE ") : QString()) +
                    QStringLiteral("VIEW") + range(i + 1, m_n);
        return m_res;
    }
    // The index name follows INDEX directly, or one token later when the statement says UNIQUE
    // INDEX.
    int k = isW(i, "INDEX") ? i + 1 : i + 2;
    if (k >= m_n || tok(k).kind != SqlToken::Word)
        fail(QStringLiteral("CREATE INDEX sem o nome do índice"));
    // ON comes right after a plain name and three tokens on after schema.name.
    if (!isW(isSym(k + 1, ".") ? k + 3 : k + 1, "ON"))
        fail(QStringLiteral("CREATE INDEX sem ON <tabela> (posição %1)").arg(offsetOf(k + 1)));
    QString sql = QStringLiteral("CREATE ") + (isW(i, "UNIQUE") ? QStringLiteral("UNIQUE ") : QString()) +
                  QStringLiteral("INDEX");
    // CREATE INDEX app.ix ON app.t (c) becomes CREATE INDEX ix ON app.t (c). The space is added by
    // hand because the spacing before the name belongs to the schema token. Either branch leaves k
    // on ON, from where the rest is copied.
    if (isSym(k + 1, ".") && tok(k + 2).kind == SqlToken::Word) {
        sql += QLatin1Char(' ') + tok(k + 2).text;
        k += 3;
    } else {
        sql += tok(k).lead + tok(k).text;
        ++k;
    }
    m_res.sql = sql + range(k, m_n);
    return m_res;
}

} // namespace pcr1::db::oracle
