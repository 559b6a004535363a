#include "platform/db/OracleTranslator.h"

#include "platform/Error.h"

#include <QSet>
#include <algorithm>
#include <map>

namespace pcr1::db {

namespace {

const QSet<QString>& hostSchemas() {
    static const QSet<QString> s{QStringLiteral("VEXOR"),     QStringLiteral("VEXOR_PEC"),
                                 QStringLiteral("VEXOR_VEN"), QStringLiteral("VEXOR_PCP"),
                                 QStringLiteral("VEXOR_MAT"), QStringLiteral("VEXOR_FIS"),
                                 QStringLiteral("VEXOR_FRO")};
    return s;
}

// Words that never start an operand; everything else that is a word does.
const QSet<QString>& keywords() {
    static const QSet<QString> s = [] {
        QSet<QString> k;
        for (const char* w :
             {"SELECT",    "FROM",      "WHERE",      "AND",        "OR",       "NOT",     "IN",
              "IS",        "LIKE",      "BETWEEN",    "ON",         "JOIN",     "LEFT",    "RIGHT",
              "INNER",     "OUTER",     "FULL",       "CROSS",      "GROUP",    "ORDER",   "BY",
              "HAVING",    "UNION",     "ALL",        "INTERSECT",  "MINUS",    "EXCEPT",  "AS",
              "DISTINCT",  "INSERT",    "INTO",       "VALUES",     "UPDATE",   "SET",     "DELETE",
              "WHEN",      "THEN",      "ELSE",       "END",        "ASC",      "DESC",    "NULLS",
              "FIRST",     "LAST",      "OVER",       "PARTITION",  "EXISTS",   "FOR",     "WITH",
              "CREATE",    "TABLE",     "INDEX",      "VIEW",       "SEQUENCE", "UNIQUE",  "PRIMARY",
              "KEY",       "FOREIGN",   "REFERENCES", "CONSTRAINT", "CHECK",    "DEFAULT", "DROP",
              "ALTER",     "ADD",       "USING",      "ESCAPE",     "ROWS",     "RANGE",   "PRECEDING",
              "FOLLOWING", "UNBOUNDED", "CURRENT",    "ROW",        "ANY",      "SOME",    "PRIOR",
              "START",     "CONNECT",   "BEGIN",      "DECLARE",    "OF",       "NOWAIT",  "WAIT",
              "RETURNING", "MERGE",     "MATCHED",    "COLLATE"})
            k.insert(QString::fromLatin1(w));
        return k;
    }();
    return s;
}

// Oracle storage and physical clauses: meaningless for SQLite, dropped with what follows.
const QSet<QString>& storageWords() {
    static const QSet<QString> s = [] {
        QSet<QString> k;
        for (const char* w :
             {"TABLESPACE", "PCTFREE",      "PCTUSED",    "INITRANS",     "MAXTRANS", "STORAGE",
              "LOGGING",    "NOLOGGING",    "COMPRESS",   "NOCOMPRESS",   "PARALLEL", "NOPARALLEL",
              "CACHE",      "NOCACHE",      "MONITORING", "NOMONITORING", "SEGMENT",  "PURGE",
              "CASCADE",    "ORGANIZATION", "LOB",        "COMPUTE",      "ONLINE",   "REVERSE"})
            k.insert(QString::fromLatin1(w));
        return k;
    }();
    return s;
}

// Oracle function -> SQLite function, where the names differ.
const QHash<QString, QString>& functionNames() {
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

// Oracle function -> PostgreSQL: native twins, and ORA_* helpers the PostgreSQL host database
// defines where Oracle's behaviour differs (positions of SUBSTR, NULL for empty results, masks
// with the NLS argument, month arithmetic).
const QHash<QString, QString>& postgresFunctionNames() {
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
    const QString a =
        args.isEmpty() ? QString() : QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    if (type == QLatin1String("NUMBER") || type == QLatin1String("NUMERIC") ||
        type == QLatin1String("DECIMAL")) {
        if (!args.isEmpty() && args[0] == QLatin1String("*"))
            return args.size() > 1 ? QStringLiteral("NUMERIC(38,%1)").arg(args[1])
                                   : QStringLiteral("NUMERIC");
        return QStringLiteral("NUMERIC") + a;
    }
    if (type == QLatin1String("VARCHAR2") || type == QLatin1String("NVARCHAR2") ||
        type == QLatin1String("VARCHAR"))
        return QStringLiteral("VARCHAR") + a;
    if (type == QLatin1String("DATE"))
        return QStringLiteral("TIMESTAMP(0)");
    if (type == QLatin1String("CLOB") || type == QLatin1String("NCLOB") || type == QLatin1String("LONG"))
        return QStringLiteral("TEXT");
    if (type == QLatin1String("BLOB") || type == QLatin1String("RAW"))
        return QStringLiteral("BYTEA");
    if (type == QLatin1String("FLOAT") || type == QLatin1String("BINARY_DOUBLE"))
        return QStringLiteral("DOUBLE PRECISION");
    if (type == QLatin1String("BINARY_FLOAT"))
        return QStringLiteral("REAL");
    if (type == QLatin1String("INTEGER") || type == QLatin1String("INT") || type == QLatin1String("SMALLINT"))
        return QStringLiteral("NUMERIC(38)");
    return type + a;
}

QString quoteIdent(const QString& name) {
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

QString quoteText(const QString& text) {
    QString q = text;
    q.replace(QLatin1Char('\''), QStringLiteral("''"));
    return QLatin1Char('\'') + q + QLatin1Char('\'');
}

struct Tok {
    SqlToken::Kind kind;
    QString text;
    QString up;   // upper case of a word; the inner text of a quoted identifier
    QString lead; // whitespace and comments before the token
    int at = 0;   // character offset in the statement, from 0
};

class Translator {
public:
    Translator(const QString& sql, const OracleToSqlite::RoutineProbe& probe, const SqlTyping& typing,
               bool postgres = false, const QSet<QString>* sessionTables = nullptr)
        : m_probe(probe), m_typing(typing), m_pg(postgres), m_sessionTables(sessionTables) {
        QString lead;
        int offset = 0;
        for (SqlToken& k : tokenizeSql(sql)) {
            if (k.kind == SqlToken::Space || k.kind == SqlToken::Comment) {
                lead += k.text;
                continue;
            }
            Tok t{k.kind, k.text, QString(), lead, offset + int(lead.size())};
            offset += int(lead.size() + k.text.size());
            lead.clear();
            if (k.kind == SqlToken::Word)
                t.up = k.text.toUpper();
            else if (k.kind == SqlToken::Quoted)
                t.up = k.text.mid(1, k.text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            m_t.push_back(std::move(t));
        }
        m_n = int(m_t.size());
        m_match.assign(size_t(m_n), -1);
        m_parent.assign(size_t(m_n), -1);
        m_scopeAt.assign(size_t(m_n), kUnknownScope);
        std::vector<int> parens, cases;
        for (int i = 0; i < m_n; ++i) {
            m_parent[size_t(i)] = parens.empty() ? -1 : parens.back();
            // The translation recurses once per level; Oracle itself stops well before this.
            if (parens.size() + cases.size() > kMaxNesting)
                fail(QStringLiteral("mais de %1 níveis de parênteses ou CASE aninhados (posição %2)")
                         .arg(kMaxNesting)
                         .arg(offsetOf(i)));
            if (isSym(i, "(")) {
                parens.push_back(i);
            } else if (isSym(i, ")")) {
                if (parens.empty())
                    fail(
                        QStringLiteral("parêntese ')' sem '(' correspondente (posição %1)").arg(offsetOf(i)));
                m_match[size_t(i)] = parens.back();
                m_match[size_t(parens.back())] = i;
                parens.pop_back();
            } else if (isW(i, "CASE")) {
                cases.push_back(i);
            } else if (isW(i, "END") && !cases.empty()) {
                m_match[size_t(i)] = cases.back();
                m_match[size_t(cases.back())] = i;
                cases.pop_back();
            }
        }
        if (!parens.empty())
            fail(QStringLiteral("parêntese '(' sem ')' correspondente (posição %1)")
                     .arg(offsetOf(parens.back())));
        if (!cases.empty())
            fail(QStringLiteral("CASE sem END (posição %1)").arg(offsetOf(cases.back())));
    }

    SqliteStatement run() {
        for (const Tok& t : m_t)
            if (t.kind == SqlToken::Quoted)
                m_res.quotedNames << t.up;
        if (m_n == 0)
            fail(QStringLiteral("comando vazio"));
        const QString first = m_t[0].up;
        if (first == QLatin1String("BEGIN"))
            return block();
        for (int k = 0; k + 2 < m_n; ++k)
            if (outerJoinMark(k)) // one query block at a time, as ANSI joins, then translated anew
                return Translator(outerJoinsAsAnsi(k), m_probe, m_typing, m_pg).run();
        if (first == QLatin1String("DECLARE"))
            fail(QStringLiteral("bloco PL/SQL com DECLARE"));
        if (first == QLatin1String("CREATE") && !isW(1, "TABLE") && !isW(1, "INDEX") && !isW(1, "UNIQUE") &&
            !isW(1, "SEQUENCE") && !isW(1, "VIEW") && !(isW(1, "OR") && isW(3, "VIEW")) &&
            !(isW(1, "GLOBAL") && isW(2, "TEMPORARY") && isW(3, "TABLE")))
            fail(QStringLiteral("CREATE %1").arg(isW(1, "OR") ? tok(3).up : tok(1).up));
        if (isSym(m_n - 1, ";"))
            fail(QStringLiteral("';' no fim do comando (só blocos PL/SQL terminam em ';')"));
        if ((first == QLatin1String("SET") && isW(1, "ROLE")) ||
            (first == QLatin1String("ALTER") && isW(1, "SESSION")) ||
            (first == QLatin1String("COMMENT") && isW(1, "ON"))) {
            // Session and catalogue statements of the host: nothing to do in the embedded database.
            m_res.kind = SqliteStatement::Kind::Nothing;
            return m_res;
        }
        if (first == QLatin1String("COMMIT") && m_n <= 2) {
            m_res.kind = SqliteStatement::Kind::Commit;
            return m_res;
        }
        if (first == QLatin1String("ROLLBACK") && m_n == 1) {
            m_res.kind = SqliteStatement::Kind::Rollback;
            return m_res;
        }
        if (first == QLatin1String("CREATE"))
            return create();
        if (first == QLatin1String("DROP") && isW(1, "SEQUENCE") && !m_pg) {
            QString name;
            int j = sequenceName(2, name);
            if (j != m_n)
                fail(QStringLiteral("DROP SEQUENCE"));
            m_res.sql = QStringLiteral("DELETE FROM PCR1_SEQUENCE WHERE NAME = ") + quoteText(name);
            return m_res;
        }
        m_ddl = first == QLatin1String("DROP") || first == QLatin1String("ALTER");
        if (first == QLatin1String("WITH")) {
            for (int k = 1; k < m_n && tok(k).kind != SqlToken::Symbol;) {
                const QString name = tok(k).up;
                ++k;
                if (isSym(k, "("))
                    k = match(k) + 1;
                if (!isW(k, "AS") || !isSym(k + 1, "("))
                    break;
                m_ctes.insert(name, k + 1);
                k = match(k + 1) + 1;
                if (!isSym(k, ","))
                    break;
                ++k;
            }
        }
        if (first == QLatin1String("SELECT") || first == QLatin1String("WITH") || isSym(0, "(")) {
            m_res.kind = SqliteStatement::Kind::Query;
            if (first == QLatin1String("SELECT"))
                findTextColumns();
        }
        for (int k = 0; k < m_n; ++k)
            if (isW(k, "ROWNUM") && !isSym(k - 1, "."))
                rownumLimit(k);
        m_res.sql = range(0, m_n).trimmed();
        return m_res;
    }

private:
    [[noreturn]] static void fail(const QString& what) {
        throw DbError(QStringLiteral("Construção Oracle não suportada: %1").arg(what));
    }

    bool isW(int i, const char* w) const {
        return i >= 0 && i < m_n && m_t[size_t(i)].kind == SqlToken::Word &&
               m_t[size_t(i)].up == QLatin1String(w);
    }
    bool isSym(int i, const char* s) const {
        return i >= 0 && i < m_n && m_t[size_t(i)].kind == SqlToken::Symbol &&
               m_t[size_t(i)].text == QLatin1String(s);
    }
    // Past the end there is nothing: a statement cut short reads as an empty token.
    const Tok& tok(int i) const {
        static const Tok none{SqlToken::Symbol, QString(), QString(), QString(), 0};
        return i >= 0 && i < m_n ? m_t[size_t(i)] : none;
    }
    int match(int i) const { return i >= 0 && i < m_n ? m_match[size_t(i)] : m_n; }
    // 1-based character position of token i in the statement, for messages.
    int offsetOf(int i) const {
        if (i < m_n)
            return m_t[size_t(i)].at + 1;
        return m_n ? m_t.back().at + int(m_t.back().text.size()) + 1 : 1;
    }

    QString range(int b, int e) {
        QString out;
        int i = b;
        while (i < e)
            i = item(i, e, out);
        const auto limit = m_limits.find(e);
        if (limit != m_limits.end()) { // a ROWNUM condition taken out of this query block
            out += QStringLiteral(" LIMIT ") + limit->second;
            m_limits.erase(limit);
        }
        return out;
    }

    // WHERE ... ROWNUM <= n (< n, = 1) as a condition ANDed to the others of a query block that
    // neither orders, groups nor aggregates: Oracle numbers the rows as the block yields them, so
    // the condition is a LIMIT on the block. Anything else is refused naming ROWNUM.
    void rownumLimit(int r) {
        auto refuse = [&](const QString& why) {
            fail(QStringLiteral("ROWNUM %1 (posição %2)").arg(why).arg(offsetOf(r)));
        };
        const int s = scopeOf(r);
        if (s < 0 || !isW(s, "SELECT"))
            refuse(QStringLiteral("fora de um SELECT"));
        const bool whereBefore = isW(r - 1, "WHERE");
        if (!whereBefore && !isW(r - 1, "AND"))
            refuse(QStringLiteral("que não é uma condição ligada por AND no WHERE"));
        const Tok& n = tok(r + 2);
        if (!(isSym(r + 1, "<=") || isSym(r + 1, "<") || isSym(r + 1, "=")) ||
            !(n.kind == SqlToken::Number || n.kind == SqlToken::Bind))
            refuse(QStringLiteral("que não é ROWNUM <= n, ROWNUM < n ou ROWNUM = 1"));
        const int end = m_parent[size_t(s)] >= 0 ? match(m_parent[size_t(s)]) : m_n;
        static const QSet<QString> after{
            QStringLiteral("GROUP"),   QStringLiteral("ORDER"), QStringLiteral("HAVING"),
            QStringLiteral("UNION"),   QStringLiteral("MINUS"), QStringLiteral("INTERSECT"),
            QStringLiteral("EXCEPT"),  QStringLiteral("FETCH"), QStringLiteral("OFFSET"),
            QStringLiteral("CONNECT"), QStringLiteral("START")};
        static const QSet<QString> aggregates{QStringLiteral("COUNT"), QStringLiteral("SUM"),
                                              QStringLiteral("AVG"),   QStringLiteral("MIN"),
                                              QStringLiteral("MAX"),   QStringLiteral("LISTAGG")};
        if (isW(s + 1, "DISTINCT") || isW(s + 1, "UNIQUE"))
            refuse(QStringLiteral("com DISTINCT no mesmo SELECT (use uma subconsulta)"));
        int where = -1;
        for (int k = s + 1; k < end; ++k) {
            if (isSym(k, "(") || isW(k, "CASE")) {
                if (where < 0 && isSym(k, "(") && aggregates.contains(tok(k - 1).up))
                    refuse(QStringLiteral("com %1 no mesmo SELECT (use uma subconsulta)").arg(tok(k - 1).up));
                k = match(k);
                continue;
            }
            if (isW(k, "WHERE"))
                where = k;
            else if (where < 0 && isW(k, "OVER")) // Oracle numbers the rows before the window
                refuse(QStringLiteral("com função analítica (OVER) no mesmo SELECT (use uma subconsulta)"));
            else if (tok(k).kind == SqlToken::Word && after.contains(tok(k).up))
                refuse(
                    QStringLiteral("com %1 no mesmo SELECT (use uma subconsulta ordenada)").arg(tok(k).up));
            else if (where >= 0 && (isW(k, "OR") || (isW(k, "ROWNUM") && k != r)))
                refuse(QStringLiteral("com OR ou outro ROWNUM na mesma condição"));
        }
        const int next = r + 3;
        if (!(next == end || isW(next, "AND") || (isW(next, "FOR") && isW(next + 1, "UPDATE"))))
            refuse(QStringLiteral("que não é uma condição ligada por AND no WHERE"));
        QString limit = n.text;
        if (isSym(r + 1, "<"))
            limit = n.kind == SqlToken::Number ? QString::number(std::max(0LL, n.text.toLongLong() - 1))
                                               : QStringLiteral("(%1 - 1)").arg(n.text);
        else if (isSym(r + 1, "="))
            limit = n.text == QLatin1String("1") ? QStringLiteral("1")
                    : n.kind == SqlToken::Number
                        ? QStringLiteral("0") // ROWNUM = 2 never holds
                        : QStringLiteral("CASE WHEN %1 = 1 THEN 1 ELSE 0 END").arg(n.text);
        if (n.kind == SqlToken::Number && n.text.contains(QLatin1Char('.')))
            refuse(QStringLiteral("com número não inteiro"));
        m_limits[end] = limit;
        for (int k = r; k < r + 3; ++k)
            m_skip.insert(k);
        if (whereBefore && isW(next, "AND"))
            m_skip.insert(next);
        else
            m_skip.insert(r - 1); // the WHERE with nothing left, or the AND before
    }

    bool termStart(int i) const {
        const Tok& t = tok(i);
        switch (t.kind) {
        case SqlToken::String:
        case SqlToken::Number:
        case SqlToken::Bind:
        case SqlToken::Quoted:
            return true;
        case SqlToken::Symbol:
            return t.text == QLatin1String("(");
        case SqlToken::Word:
            return !keywords().contains(t.up) || t.up == QLatin1String("CASE");
        default:
            return false;
        }
    }

    int item(int i, int e, QString& out) {
        if (m_skip.contains(i))
            return i + 1;
        const Tok& t = tok(i);
        if (m_ddl && t.kind == SqlToken::Word && storageWords().contains(t.up))
            return e;
        if (!m_pg && ((isW(i, "OFFSET") &&
                       (tok(i + 1).kind == SqlToken::Number || tok(i + 1).kind == SqlToken::Bind)) ||
                      (isW(i, "FETCH") && (isW(i + 1, "FIRST") || isW(i + 1, "NEXT")))))
            return rowLimit(i, out);
        // Clauses with no counterpart: their words are not reserved, so they are told by what
        // follows them.
        if (isW(i, "MODEL") && (isW(i + 1, "DIMENSION") || isW(i + 1, "PARTITION") || isW(i + 1, "RETURN") ||
                                isW(i + 1, "MAIN") || isW(i + 1, "REFERENCE") || isW(i + 1, "IGNORE") ||
                                isW(i + 1, "KEEP") || isW(i + 1, "UNIQUE")))
            fail(QStringLiteral("MODEL (posição %1)").arg(offsetOf(i)));
        if ((isW(i, "PIVOT") || isW(i, "UNPIVOT")) &&
            (isSym(i + 1, "(") || isW(i + 1, "INCLUDE") || isW(i + 1, "EXCLUDE") || isW(i + 1, "XML")))
            fail(QStringLiteral("%1 (posição %2)").arg(tok(i).up).arg(offsetOf(i)));
        if (termStart(i) || (isSign(i) && !operandEnds(i - 1)))
            return additive(i, e, out);
        if (t.kind == SqlToken::Symbol) {
            if (t.text == QLatin1String("/")) {
                // Exact division: make the left operand real before dividing (7/2 is 3.5).
                out += QStringLiteral(" * 1.0") + t.lead + QLatin1Char('/');
                return i + 1;
            }
            if (t.text == QLatin1String(";"))
                fail(QStringLiteral("';' no meio do comando"));
            if (t.text == QLatin1String("?"))
                fail(QStringLiteral("parâmetro '?' (use :nome)"));
            if (t.text == QLatin1String(":="))
                fail(QStringLiteral("atribuição ':=' de PL/SQL"));
            if (t.text == QLatin1String("=>"))
                fail(QStringLiteral("argumento nomeado '=>'"));
            out += t.lead + t.text;
            return i + 1;
        }
        if (t.kind == SqlToken::Word) {
            const QString& w = t.up;
            if (w == QLatin1String("ORDER") && isW(i + 1, "BY") && !m_pg) // PostgreSQL orders NULLs as Oracle
                return orderBy(i, e, out);
            if (m_pg && w == QLatin1String("FROM") && isW(i + 1, "DUAL") && !isSym(i + 2, "."))
                return i + 2; // PostgreSQL selects without FROM
            if (w == QLatin1String("ORDER") && isW(i + 1, "SIBLINGS"))
                fail(QStringLiteral("ORDER SIBLINGS BY"));
            if (w == QLatin1String("FOR") && isW(i + 1, "UPDATE") && !m_pg)
                return e; // SQLite locks the whole database for writing; nothing to lock per row
            if (w == QLatin1String("FOR") && isW(i + 1, "UPDATE") && isW(i + 2, "WAIT") && i + 3 < e &&
                tok(i + 3).kind == SqlToken::Number) {
                // PostgreSQL bounds the wait with the session's lock_timeout instead.
                out += t.lead + t.text + tok(i + 1).lead + tok(i + 1).text;
                return i + 4;
            }
            if (w == QLatin1String("DELETE") && !isW(i + 1, "FROM") && i + 1 < e && !isSym(i + 1, "(")) {
                out += t.lead + QStringLiteral("DELETE FROM");
                return i + 1;
            }
            if (w == QLatin1String("MINUS")) {
                out += t.lead + QStringLiteral("EXCEPT");
                return i + 1;
            }
            if (w == QLatin1String("CONNECT") || (w == QLatin1String("START") && isW(i + 1, "WITH")))
                fail(QStringLiteral("CONNECT BY / START WITH"));
            if (w == QLatin1String("PRIOR"))
                fail(QStringLiteral("PRIOR"));
            if (w == QLatin1String("MERGE"))
                fail(QStringLiteral("MERGE"));
            if (w == QLatin1String("RETURNING"))
                fail(QStringLiteral("RETURNING ... INTO"));
            if (m_ddl) {
                if (w == QLatin1String("ENABLE") || w == QLatin1String("DISABLE"))
                    return i + 1;
                if (w == QLatin1String("USING") && isW(i + 1, "INDEX"))
                    fail(QStringLiteral("USING INDEX"));
                if (w == QLatin1String("DEFAULT") && i + 1 < e)
                    return defaultValue(i, e, out);
            }
            out += t.lead + t.text;
            return i + 1;
        }
        out += t.lead + t.text;
        return i + 1;
    }

    // The types the translator tells apart for Oracle's arithmetic. Other: not a date, nothing
    // more known; Unknown: could be a date, and the catalogue does not say.
    enum class Ty { Other, Number, Text, Date, Null, Unknown };

    bool isSign(int i) const { return isSym(i, "+") || isSym(i, "-"); }
    bool isAddOp(int i) const { return isSign(i) || isSym(i, "||"); }
    bool operandEnds(int i) const {
        if (i < 0 || i >= m_n)
            return false;
        const Tok& t = tok(i);
        switch (t.kind) {
        case SqlToken::Number:
        case SqlToken::String:
        case SqlToken::Bind:
        case SqlToken::Quoted:
            return true;
        case SqlToken::Symbol:
            return t.text == QLatin1String(")");
        case SqlToken::Word:
            return !keywords().contains(t.up) || t.up == QLatin1String("END");
        default:
            return false;
        }
    }

    // Oracle text of tokens [b, e), for messages.
    QString oracleText(int b, int e) const {
        QString s;
        for (int k = b; k < e && k < m_n; ++k)
            s += (k == b ? QString() : tok(k).lead) + tok(k).text;
        return s.simplified();
    }

    [[noreturn]] void cannotTell(int b, int e) const {
        throw DbError(QStringLiteral("Não é possível saber se '%1' (posição %2) é uma data ou um número: "
                                     "a coluna não está em nenhuma tabela conhecida do comando")
                          .arg(oracleText(b, e))
                          .arg(offsetOf(b)));
    }

    // One operand of a sum: signs, then terms joined by * and /. Returns its end.
    int product(int i, int e, QString& out) {
        int j = i;
        for (;;) {
            while (j < e && isSign(j)) {
                out += tok(j).lead + tok(j).text;
                ++j;
            }
            if (j >= e || !termStart(j))
                fail(QStringLiteral("operando esperado na posição %1").arg(offsetOf(j)));
            j = term(j, e, out);
            if (j < e && isSym(j, "*")) {
                out += tok(j).lead + tok(j).text;
                ++j;
            } else if (j < e && isSym(j, "/")) {
                // Exact division: make the left operand real before dividing (7/2 is 3.5).
                out += QStringLiteral(" * 1.0") + tok(j).lead + QLatin1Char('/');
                ++j;
            } else {
                return j;
            }
        }
    }

    // Operands joined by ||, + and -: one level in Oracle, left to right. || becomes one
    // concatenation call that takes NULL as empty text; a sum with a date, a date function.
    int additive(int i, int e, QString& out) {
        const QString lead = tok(i).lead;
        QString acc;
        int j = product(i, e, acc);
        acc = acc.mid(lead.size());
        if (!(j < e && isAddOp(j))) {
            out += lead + acc;
            return j;
        }
        QStringList concat;
        Ty accTy = Ty::Other;
        bool typed = false;
        const int accB = i;
        while (j < e && isAddOp(j)) {
            const int op = j;
            const int k = j + 1;
            if (k >= e || !(termStart(k) || isSign(k)))
                fail(QStringLiteral("operando de '%1' na posição %2").arg(tok(op).text).arg(offsetOf(op)));
            QString rhs;
            j = product(k, e, rhs);
            rhs = rhs.mid(tok(k).lead.size());
            if (isSym(op, "||")) {
                if (concat.isEmpty())
                    concat << acc;
                concat << rhs;
                accTy = Ty::Text;
                typed = true;
                continue;
            }
            if (!concat.isEmpty()) {
                acc = concatCall(concat);
                concat.clear();
            }
            if (!typed) {
                accTy = productType(accB, op);
                typed = true;
            }
            const Ty r = productType(k, j);
            const bool plus = isSym(op, "+");
            auto fn = [](const char* name, const QString& a, const QString& b) -> QString {
                return QString::fromLatin1(name) + QLatin1Char('(') + a + QStringLiteral(", ") + b +
                       QLatin1Char(')');
            };
            if (accTy == Ty::Date && r == Ty::Date) {
                if (plus)
                    throw DbError(QStringLiteral("ORA-00975: data + data não é permitido (posição %1)")
                                      .arg(offsetOf(op)));
                acc = fn("ORA_DATE_DIFF", acc, rhs);
                accTy = Ty::Number;
            } else if (accTy == Ty::Date) {
                if (r == Ty::Unknown && !plus)
                    cannotTell(k, j);
                acc = fn(plus ? "ORA_DATE_PLUS" : "ORA_DATE_MINUS", acc, rhs);
            } else if (r == Ty::Date) {
                if (plus) {
                    acc = fn("ORA_DATE_PLUS", rhs, acc);
                    accTy = Ty::Date;
                } else if (accTy == Ty::Unknown) {
                    acc = fn("ORA_DATE_DIFF", acc, rhs); // only a date may be less a date
                    accTy = Ty::Number;
                } else {
                    throw DbError(
                        QStringLiteral("ORA-00932: tipos de dados inconsistentes: número - data (posição %1)")
                            .arg(offsetOf(op)));
                }
            } else if (accTy == Ty::Unknown) {
                cannotTell(accB, op);
            } else if (r == Ty::Unknown) {
                cannotTell(k, j);
            } else {
                acc += tok(op).lead + tok(op).text + tok(k).lead + rhs;
                accTy = Ty::Number;
            }
        }
        if (!concat.isEmpty())
            acc = concatCall(concat);
        out += lead + acc;
        return j;
    }

    QString concatCall(const QStringList& args) const {
        if (m_pg)
            return QStringLiteral("NULLIF(CONCAT(") + args.join(QStringLiteral(", ")) +
                   QStringLiteral("), '')");
        return QStringLiteral("ORA_CONCAT(") + args.join(QStringLiteral(", ")) + QLatin1Char(')');
    }

    // ---- Types of Oracle expressions, by their tokens ----

    static Ty merge(Ty a, Ty b) {
        if (a == Ty::Null)
            return b;
        if (b == Ty::Null)
            return a;
        if (a == Ty::Date || b == Ty::Date)
            return Ty::Date;
        if (a == Ty::Unknown || b == Ty::Unknown)
            return Ty::Unknown;
        return a;
    }

    static Ty fold(Ty a, bool concat, bool plus, Ty b) {
        if (concat)
            return Ty::Text;
        if (a == Ty::Date && b == Ty::Date)
            return Ty::Number;
        if (a == Ty::Date)
            return b == Ty::Unknown && !plus ? Ty::Unknown : Ty::Date;
        if (b == Ty::Date)
            return plus ? Ty::Date : Ty::Number;
        if (a == Ty::Unknown || b == Ty::Unknown)
            return Ty::Unknown;
        return Ty::Number;
    }

    static Ty declaredType(const QString& declared) {
        if (declared.isNull())
            return Ty::Unknown;
        const QString up = declared.trimmed().toUpper();
        if (up.startsWith(QLatin1String("DATE")) || up.startsWith(QLatin1String("TIMESTAMP")))
            return Ty::Date;
        for (const char* n : {"NUMBER", "NUMERIC", "DECIMAL", "INT", "SMALLINT", "BIGINT", "FLOAT", "REAL",
                              "DOUBLE", "BINARY_", "BOOLEAN"})
            if (up.startsWith(QLatin1String(n)))
                return Ty::Number;
        return Ty::Text;
    }

    struct TypeDepth {
        int& d;
        explicit TypeDepth(int& depth) : d(depth) {
            if (++d > 64)
                throw DbError(QStringLiteral("Construção Oracle não suportada: tipos aninhados demais"));
        }
        ~TypeDepth() { --d; }
    };

    // The end of the term that starts at i (as term() reads it).
    int termEnd(int i) const {
        if (isSym(i, "(") || isW(i, "CASE"))
            return match(i) + 1;
        if (isW(i, "DATE") && tok(i + 1).kind == SqlToken::String)
            return i + 2;
        if (tok(i).kind != SqlToken::Word && tok(i).kind != SqlToken::Quoted)
            return i + 1;
        int j = i + 1;
        while (isSym(j, ".") && (tok(j + 1).kind == SqlToken::Word || tok(j + 1).kind == SqlToken::Quoted))
            j += 2;
        if (isSym(j, "(")) {
            j = match(j) + 1;
            if (isW(j, "WITHIN") && isW(j + 1, "GROUP") && isSym(j + 2, "("))
                j = match(j + 2) + 1;
            if (isW(j, "OVER") && isSym(j + 1, "("))
                j = match(j + 1) + 1;
        }
        return j;
    }

    Ty productType(int b, int e) {
        int j = b;
        while (j < e && isSign(j))
            ++j;
        const int te = termEnd(j);
        if (te < e && (isSym(te, "*") || isSym(te, "/")))
            return Ty::Number;
        return termType(j, te);
    }

    Ty exprType(int b, int e) {
        TypeDepth guard(m_typeDepth);
        int j = b;
        auto next = [&](int from) {
            int k = from;
            while (k < e && isSign(k))
                ++k;
            k = termEnd(k);
            while (k < e && (isSym(k, "*") || isSym(k, "/"))) {
                ++k;
                while (k < e && isSign(k))
                    ++k;
                k = termEnd(k);
            }
            return k;
        };
        int k = next(j);
        Ty acc = productType(j, k);
        while (k < e && isAddOp(k)) {
            const int op = k;
            j = k + 1;
            k = next(j);
            acc = fold(acc, isSym(op, "||"), isSym(op, "+"), productType(j, k));
        }
        return k < e ? Ty::Other : acc; // a condition, a list: not a value of one type here
    }

    Ty termType(int b, int e) {
        TypeDepth guard(m_typeDepth);
        const Tok& t = tok(b);
        switch (t.kind) {
        case SqlToken::Number:
            return Ty::Number;
        case SqlToken::String:
            return t.text == QLatin1String("''") ? Ty::Null : Ty::Text;
        case SqlToken::Bind:
            return m_typing.dateBinds.contains(t.text.mid(1).toUpper()) ? Ty::Date : Ty::Other;
        case SqlToken::Symbol:
            if (t.text != QLatin1String("("))
                return Ty::Other;
            if (isW(b + 1, "SELECT") || isW(b + 1, "WITH"))
                return selectItemType(b, QString());
            return exprType(b + 1, match(b));
        default:
            break;
        }
        if (isW(b, "CASE"))
            return caseType(b);
        if (isW(b, "DATE") && tok(b + 1).kind == SqlToken::String)
            return Ty::Date;
        QStringList names;
        int j = b;
        names << tok(j).up;
        ++j;
        while (j < e && isSym(j, ".") &&
               (tok(j + 1).kind == SqlToken::Word || tok(j + 1).kind == SqlToken::Quoted)) {
            names << tok(j + 1).up;
            j += 2;
        }
        if (isSym(j, "("))
            return functionType(names, j);
        const QString& w = names.back();
        if (t.kind == SqlToken::Word && names.size() == 1) {
            if (w == QLatin1String("NULL"))
                return Ty::Null;
            if (w == QLatin1String("SYSDATE") || w == QLatin1String("SYSTIMESTAMP") ||
                w == QLatin1String("CURRENT_DATE") || w == QLatin1String("CURRENT_TIMESTAMP"))
                return Ty::Date;
            if (w == QLatin1String("ROWNUM") || w == QLatin1String("LEVEL"))
                return Ty::Number;
            if (w == QLatin1String("USER"))
                return Ty::Text;
        }
        if (names.size() >= 2 && (w == QLatin1String("NEXTVAL") || w == QLatin1String("CURRVAL")))
            return Ty::Number;
        return columnType(b, names);
    }

    // Arguments of the call whose '(' is at p: [begin, end) of each.
    std::vector<std::pair<int, int>> arguments(int p) const {
        std::vector<std::pair<int, int>> args;
        const int m = match(p);
        int b = p + 1;
        for (int k = p + 1; k <= m; ++k) {
            if (k < m && (isSym(k, "(") || isW(k, "CASE"))) {
                k = match(k);
                continue;
            }
            if (k == m || isSym(k, ",")) {
                if (k > b)
                    args.emplace_back(b, k);
                b = k + 1;
            }
        }
        return args;
    }

    Ty functionType(const QStringList& names, int p) {
        static const QSet<QString> dates{QStringLiteral("SYSDATE"),    QStringLiteral("TO_DATE"),
                                         QStringLiteral("ADD_MONTHS"), QStringLiteral("LAST_DAY"),
                                         QStringLiteral("NEXT_DAY"),   QStringLiteral("TO_TIMESTAMP")};
        static const QSet<QString> numbers{
            QStringLiteral("COUNT"),     QStringLiteral("SUM"),        QStringLiteral("AVG"),
            QStringLiteral("LENGTH"),    QStringLiteral("INSTR"),      QStringLiteral("MONTHS_BETWEEN"),
            QStringLiteral("TO_NUMBER"), QStringLiteral("ABS"),        QStringLiteral("MOD"),
            QStringLiteral("CEIL"),      QStringLiteral("FLOOR"),      QStringLiteral("SIGN"),
            QStringLiteral("POWER"),     QStringLiteral("SQRT"),       QStringLiteral("ROW_NUMBER"),
            QStringLiteral("RANK"),      QStringLiteral("DENSE_RANK"), QStringLiteral("EXTRACT"),
            QStringLiteral("ASCII"),     QStringLiteral("STDDEV"),     QStringLiteral("VARIANCE"),
            QStringLiteral("EXP"),       QStringLiteral("LN"),         QStringLiteral("LOG"),
            QStringLiteral("REMAINDER"), QStringLiteral("BITAND"),     QStringLiteral("NTILE")};
        static const QSet<QString> texts{
            QStringLiteral("TO_CHAR"), QStringLiteral("SUBSTR"),    QStringLiteral("UPPER"),
            QStringLiteral("LOWER"),   QStringLiteral("TRIM"),      QStringLiteral("LTRIM"),
            QStringLiteral("RTRIM"),   QStringLiteral("LPAD"),      QStringLiteral("RPAD"),
            QStringLiteral("REPLACE"), QStringLiteral("TRANSLATE"), QStringLiteral("INITCAP"),
            QStringLiteral("CHR"),     QStringLiteral("CONCAT"),    QStringLiteral("LISTAGG")};
        if (names.size() != 1)
            return m_typing.columnType ? Ty::Unknown : Ty::Other; // a host routine
        const QString& f = names[0];
        const auto args = arguments(p);
        auto argType = [&](size_t k) {
            return k < args.size() ? exprType(args[k].first, args[k].second) : Ty::Null;
        };
        if (dates.contains(f))
            return Ty::Date;
        if (f == QLatin1String("TRUNC") || f == QLatin1String("ROUND")) {
            const Ty a = argType(0);
            return a == Ty::Date || a == Ty::Unknown ? a : Ty::Number;
        }
        if (numbers.contains(f))
            return Ty::Number;
        if (texts.contains(f))
            return Ty::Text;
        if (f == QLatin1String("NVL") || f == QLatin1String("COALESCE") || f == QLatin1String("GREATEST") ||
            f == QLatin1String("LEAST") || f == QLatin1String("MAX") || f == QLatin1String("MIN") ||
            f == QLatin1String("NULLIF") || f == QLatin1String("LAG") || f == QLatin1String("LEAD") ||
            f == QLatin1String("FIRST_VALUE") || f == QLatin1String("LAST_VALUE") ||
            f == QLatin1String("NVL2") || f == QLatin1String("DECODE")) {
            size_t first = 0, step = 1, last = args.size();
            if (f == QLatin1String("NVL2"))
                first = 1;
            else if (f == QLatin1String("DECODE"))
                first = 2, step = 2;
            else if (f == QLatin1String("NULLIF") || f == QLatin1String("LAG") ||
                     f == QLatin1String("LEAD") || f == QLatin1String("FIRST_VALUE") ||
                     f == QLatin1String("LAST_VALUE"))
                last = std::min<size_t>(1, args.size());
            Ty t = Ty::Null;
            for (size_t k = first; k < last; k += step)
                t = merge(t, argType(k));
            if (f == QLatin1String("DECODE") && args.size() > 3 && args.size() % 2 == 0)
                t = merge(t, argType(args.size() - 1));
            return t;
        }
        if (f == QLatin1String("CAST")) {
            for (const auto& [ab, ae] : args)
                for (int k = ab; k < ae; ++k)
                    if (isW(k, "AS") && k + 1 < ae)
                        return declaredType(tok(k + 1).up);
            return Ty::Unknown;
        }
        return m_typing.columnType ? Ty::Unknown : Ty::Other;
    }

    Ty caseType(int b) {
        const int m = match(b);
        Ty t = Ty::Null;
        int from = -1;
        for (int k = b + 1; k <= m; ++k) {
            const bool stop = k == m || isW(k, "WHEN") || isW(k, "ELSE");
            if (stop && from >= 0) {
                t = merge(t, exprType(from, k));
                from = -1;
            }
            if (k < m && (isSym(k, "(") || isW(k, "CASE"))) {
                k = match(k);
                continue;
            }
            if (isW(k, "THEN") || isW(k, "ELSE"))
                from = k + 1;
        }
        return t;
    }

    // The query block (its SELECT, UPDATE or DELETE) whose names token pos sees first.
    int scopeOf(int pos) const {
        if (pos >= 0 && pos < m_n && m_scopeAt[size_t(pos)] != kUnknownScope)
            return m_scopeAt[size_t(pos)];
        int p = pos;
        int found = -1;
        for (;;) {
            const int parent = p < m_n ? m_parent[size_t(p)] : -1;
            int k = p - 1;
            for (; k > parent; --k) {
                if (isSym(k, ")")) {
                    k = match(k);
                    continue;
                }
                if (isW(k, "SELECT") || isW(k, "UPDATE") || isW(k, "DELETE")) {
                    found = k;
                    break;
                }
                if (m_scopeAt[size_t(k)] != kUnknownScope) { // a token of the same block seen before
                    found = m_scopeAt[size_t(k)];
                    break;
                }
            }
            if (k > parent || parent < 0)
                break;
            p = parent;
        }
        if (pos >= 0 && pos < m_n)
            m_scopeAt[size_t(pos)] = found; // the next operand of a long list finds it at once
        return found;
    }
    int outerScope(int s) const {
        const int parent = m_parent[size_t(s)];
        return parent < 0 ? -1 : scopeOf(parent);
    }

    struct Source {
        QString table; // upper case, schema and name joined by a dot
        QString alias;
        int sub = -1; // '(' of a derived table or of a WITH query
    };

    const std::vector<Source>& sources(int s) const {
        auto it = m_sources.find(s);
        if (it == m_sources.end())
            it = m_sources.emplace(s, readSources(s)).first;
        return it->second;
    }

    std::vector<Source> readSources(int s) const {
        static const QSet<QString> ends{
            QStringLiteral("WHERE"),  QStringLiteral("GROUP"),     QStringLiteral("ORDER"),
            QStringLiteral("HAVING"), QStringLiteral("CONNECT"),   QStringLiteral("START"),
            QStringLiteral("UNION"),  QStringLiteral("MINUS"),     QStringLiteral("INTERSECT"),
            QStringLiteral("EXCEPT"), QStringLiteral("FETCH"),     QStringLiteral("FOR"),
            QStringLiteral("OFFSET"), QStringLiteral("SET"),       QStringLiteral("MODEL"),
            QStringLiteral("WINDOW"), QStringLiteral("RETURNING"), QStringLiteral("VALUES")};
        static const QSet<QString> joins{QStringLiteral("JOIN"),  QStringLiteral("LEFT"),
                                         QStringLiteral("RIGHT"), QStringLiteral("INNER"),
                                         QStringLiteral("FULL"),  QStringLiteral("CROSS"),
                                         QStringLiteral("OUTER"), QStringLiteral("NATURAL")};
        const int end = m_parent[size_t(s)] >= 0 ? match(m_parent[size_t(s)]) : m_n;
        int k = s + 1;
        if (isW(s, "SELECT")) {
            for (; k < end && !isW(k, "FROM"); ++k) {
                if (isSym(k, "(") || isW(k, "CASE"))
                    k = match(k);
                else if (tok(k).kind == SqlToken::Word && ends.contains(tok(k).up))
                    return {};
            }
            ++k;
        } else if (isW(s, "DELETE") && isW(k, "FROM")) {
            ++k;
        }
        std::vector<Source> out;
        while (k < end) {
            Source src;
            if (isSym(k, "(")) {
                src.sub = k;
                k = match(k) + 1;
            } else if (tok(k).kind == SqlToken::Word || tok(k).kind == SqlToken::Quoted) {
                QStringList parts{tok(k).up};
                ++k;
                while (isSym(k, ".") &&
                       (tok(k + 1).kind == SqlToken::Word || tok(k + 1).kind == SqlToken::Quoted)) {
                    parts << tok(k + 1).up;
                    k += 2;
                }
                src.table = parts.join(QLatin1Char('.'));
                const auto cte = m_ctes.constFind(src.table);
                if (cte != m_ctes.constEnd())
                    src.sub = cte.value();
            } else {
                break;
            }
            if (isW(k, "AS"))
                ++k;
            if ((tok(k).kind == SqlToken::Word && !keywords().contains(tok(k).up) &&
                 !joins.contains(tok(k).up) && !ends.contains(tok(k).up)) ||
                tok(k).kind == SqlToken::Quoted) {
                src.alias = tok(k).up;
                ++k;
            }
            out.push_back(src);
            if (!isW(s, "SELECT"))
                break;
            // Past ON ... / USING (...) to the next source.
            while (k < end && !isSym(k, ",") &&
                   !(tok(k).kind == SqlToken::Word && joins.contains(tok(k).up))) {
                if (tok(k).kind == SqlToken::Word && ends.contains(tok(k).up))
                    return out;
                if (isSym(k, "(") || isW(k, "CASE"))
                    k = match(k);
                ++k;
            }
            while (k < end && (isSym(k, ",") || (tok(k).kind == SqlToken::Word && joins.contains(tok(k).up))))
                ++k;
        }
        return out;
    }

    // The type of the column named `column` that the derived table at '(' p gives (column
    // empty: its first column).
    Ty selectItemType(int p, const QString& column, bool* found = nullptr) {
        TypeDepth guard(m_typeDepth);
        const int m = match(p);
        int s = p + 1;
        while (s < m && !isW(s, "SELECT")) { // WITH queries first
            if (isSym(s, "("))
                s = match(s);
            ++s;
        }
        if (s >= m)
            return Ty::Unknown;
        int b = s + 1;
        if (isW(b, "DISTINCT") || isW(b, "UNIQUE") || isW(b, "ALL"))
            ++b;
        for (int k = b; k <= m; ++k) {
            const bool end = k == m || isW(k, "FROM");
            if (!end && (isSym(k, "(") || isW(k, "CASE"))) {
                k = match(k);
                continue;
            }
            if (!end && !isSym(k, ","))
                continue;
            const int e = k;
            if (e > b) {
                const Tok& last = tok(e - 1);
                QString name;
                int exprEnd = e;
                if (isSym(e - 1, "*")) {
                    bool inner = false;
                    // Only this block's own sources: the blocks around it are what it feeds.
                    const Ty t =
                        column.isEmpty() ? Ty::Unknown : resolveIn(s, QString(), column, inner, false);
                    if (inner) {
                        if (found)
                            *found = true;
                        return t;
                    }
                } else if ((last.kind == SqlToken::Word || last.kind == SqlToken::Quoted) &&
                           !keywords().contains(last.up)) {
                    name = last.up;
                    if (e - b >= 2 && !isSym(e - 2, "."))
                        exprEnd = isW(e - 2, "AS") ? e - 2 : e - 1;
                }
                if (column.isEmpty() || name == column) {
                    if (found)
                        *found = true;
                    return exprType(b, exprEnd);
                }
            }
            if (end)
                break;
            b = k + 1;
        }
        return Ty::Unknown;
    }

    Ty sourceColumn(const Source& src, const QString& column, bool& found) {
        if (src.sub >= 0)
            return selectItemType(src.sub, column, &found);
        if (src.table == QLatin1String("DUAL")) {
            found = column == QLatin1String("DUMMY");
            return Ty::Text;
        }
        const QString declared = m_typing.columnType(src.table, column);
        found = !declared.isNull();
        return declaredType(declared);
    }

    // A column seen from query block s (and the blocks around it).
    Ty resolveIn(int s, const QString& qualifier, const QString& column, bool& found, bool outward = true) {
        for (; s >= 0; s = outward ? outerScope(s) : -1) {
            const std::vector<Source>& srcs = sources(s);
            for (const Source& src : srcs)
                if (src.sub < 0 && src.table != QLatin1String("DUAL") &&
                    m_typing.columnType(src.table, QString()).isNull()) {
                    found = true;
                    return Ty::Other; // no such table: the database's own error says so
                }
            for (const Source& src : srcs) {
                if (!qualifier.isEmpty()) {
                    const bool named =
                        src.alias.isEmpty()
                            ? (src.table == qualifier || src.table.section(QLatin1Char('.'), -1) == qualifier)
                            : src.alias == qualifier;
                    if (!named)
                        continue;
                    const Ty t = sourceColumn(src, column, found);
                    return found ? t : Ty::Unknown;
                }
                const Ty t = sourceColumn(src, column, found);
                if (found)
                    return t;
            }
        }
        found = false;
        return Ty::Unknown;
    }

    Ty columnType(int pos, const QStringList& names) {
        if (!m_typing.columnType)
            return Ty::Other;
        if (m_tableDdl) // the columns of a table being created are not in the catalogue yet
            return Ty::Other;
        const QString qualifier =
            names.size() >= 2 ? names.mid(0, names.size() - 1).join(QLatin1Char('.')) : QString();
        bool found = false;
        return resolveIn(scopeOf(pos), qualifier, names.back(), found);
    }

    // [OFFSET k ROWS] [FETCH FIRST|NEXT [n] ROW|ROWS ONLY] -> LIMIT n OFFSET k.
    int rowLimit(int i, QString& out) {
        QString limit = QStringLiteral("-1"), offset;
        int j = i;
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
            if (isW(j, "ROW") || isW(j, "ROWS"))
                limit = QStringLiteral("1");
            else
                j = count(j, limit);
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
        out += tok(i).lead + QStringLiteral("LIMIT ") + limit;
        if (!offset.isEmpty())
            out += QStringLiteral(" OFFSET ") + offset;
        return j;
    }

    // DEFAULT <expr> in DDL: SQLite wants anything but a literal in parentheses.
    int defaultValue(int i, int e, QString& out) {
        out += tok(i).lead + tok(i).text;
        int j = i + 1;
        if ((isSym(j, "-") || isSym(j, "+")) && j + 1 < e && tok(j + 1).kind == SqlToken::Number) {
            out += tok(j).lead + tok(j).text + tok(j + 1).lead + tok(j + 1).text;
            return j + 2;
        }
        if (!termStart(j))
            return j;
        const Tok& v = tok(j);
        if (v.kind == SqlToken::Number || (v.kind == SqlToken::String && v.text != QLatin1String("''")) ||
            (v.kind == SqlToken::Word && v.up == QLatin1String("NULL"))) {
            out += v.lead + v.text;
            return j + 1;
        }
        QString expr;
        const int k = term(j, e, expr);
        out += v.lead + QLatin1Char('(') + expr.mid(v.lead.size()) + QLatin1Char(')');
        return k;
    }

    int term(int i, int e, QString& out) {
        const Tok& t = tok(i);
        switch (t.kind) {
        case SqlToken::String:
            // Oracle has no empty text: '' is NULL.
            out += t.lead + (t.text == QLatin1String("''") ? QStringLiteral("NULL") : t.text);
            return i + 1;
        case SqlToken::Number:
        case SqlToken::Bind:
            out += t.lead + t.text;
            return i + 1;
        case SqlToken::Symbol: {
            if (isSym(i + 1, "+") && isSym(i + 2, ")"))
                fail(QStringLiteral("junção externa (+) (use LEFT JOIN)"));
            const int m = match(i);
            out += t.lead + QLatin1Char('(') + range(i + 1, m) + tok(m).lead + QLatin1Char(')');
            if (m_pg && unnamedDerivedTable(i, m))
                out += QStringLiteral(" PCR1_SUBCONSULTA_%1").arg(i); // PostgreSQL wants a name
            return m + 1;
        }
        case SqlToken::Word:
            if (t.up == QLatin1String("CASE")) {
                const int m = match(i);
                out += t.lead + t.text + range(i + 1, m) + tok(m).lead + tok(m).text;
                return m + 1;
            }
            if ((t.up == QLatin1String("INTERVAL") || t.up == QLatin1String("TIMESTAMP")) &&
                tok(i + 1).kind == SqlToken::String)
                fail(QStringLiteral("literal %1 (use DATE '...' e dias: + 1, + 1/24) (posição %2)")
                         .arg(t.up)
                         .arg(offsetOf(i)));
            if (t.up == QLatin1String("DATE") && i + 1 < e && tok(i + 1).kind == SqlToken::String && !m_pg) {
                const QString lit = tok(i + 1).text;
                out += t.lead + lit.left(lit.size() - 1) + QStringLiteral(" 00:00:00'");
                return i + 2;
            }
            return chain(i, e, out);
        default:
            return chain(i, e, out);
        }
    }

    bool outerJoinMark(int k) const { return isSym(k, "(") && isSym(k + 1, "+") && isSym(k + 2, ")"); }

    // The statement as written, tokens [b, e) with the space between them.
    QString raw(int b, int e) const {
        QString out;
        for (int k = b; k < e && k < m_n; ++k)
            out += tok(k).lead + tok(k).text;
        return out;
    }

    // The query block holding the (+) at `mark`, with its comma list of sources and the (+)
    // conditions of its WHERE written as LEFT JOIN ... ON: the rest of the statement as written.
    // Only the plain form is taken: sources separated by commas, conditions joined by AND, each
    // (+) condition naming one optional source; anything else is refused naming (+).
    QString outerJoinsAsAnsi(int mark) const {
        auto refuse = [&](const QString& why) {
            fail(QStringLiteral("junção externa (+) %1 (posição %2; use LEFT JOIN)")
                     .arg(why)
                     .arg(offsetOf(mark)));
        };
        const int s = scopeOf(mark);
        if (s < 0 || !isW(s, "SELECT"))
            refuse(QStringLiteral("fora de um SELECT"));
        const int end = m_parent[size_t(s)] >= 0 ? match(m_parent[size_t(s)]) : m_n;
        static const QSet<QString> whereEnds{
            QStringLiteral("GROUP"),  QStringLiteral("ORDER"),   QStringLiteral("HAVING"),
            QStringLiteral("UNION"),  QStringLiteral("MINUS"),   QStringLiteral("INTERSECT"),
            QStringLiteral("EXCEPT"), QStringLiteral("CONNECT"), QStringLiteral("START"),
            QStringLiteral("FETCH"),  QStringLiteral("FOR"),     QStringLiteral("OFFSET")};
        int from = -1, where = -1, whereEnd = end;
        for (int k = s + 1; k < end; ++k) {
            if (isSym(k, "(") || isW(k, "CASE")) {
                k = match(k);
            } else if (from < 0 && isW(k, "FROM")) {
                from = k;
            } else if (from >= 0 && where < 0 && isW(k, "WHERE")) {
                where = k;
            } else if (where >= 0 && tok(k).kind == SqlToken::Word && whereEnds.contains(tok(k).up)) {
                whereEnd = k;
                break;
            } else if (from >= 0 && where < 0 &&
                       (isW(k, "JOIN") || isW(k, "ON") || isW(k, "USING") || isW(k, "NATURAL"))) {
                refuse(QStringLiteral("junto com JOIN"));
            }
        }
        if (from < 0 || where < 0 || mark < where || mark >= whereEnd)
            refuse(QStringLiteral("fora do WHERE"));

        struct Src {
            int b, e;
            QString name;
            std::vector<int> conds; // its ON conditions
            QSet<QString> deps;     // the sources those conditions name
        };
        std::vector<Src> srcs;
        int b = from + 1;
        for (int k = from + 1; k <= where; ++k) {
            if (k < where && (isSym(k, "(") || isW(k, "CASE"))) {
                k = match(k);
                continue;
            }
            if (k < where && !isSym(k, ","))
                continue;
            if (k == b)
                refuse(QStringLiteral("com FROM vazio"));
            const Tok& last = tok(k - 1);
            QString name = last.up;
            if (last.kind != SqlToken::Word && last.kind != SqlToken::Quoted)
                refuse(QStringLiteral("com subconsulta sem nome"));
            srcs.push_back({b, k, name, {}, {}});
            b = k + 1;
        }
        QHash<QString, int> byName;
        for (int k = 0; k < int(srcs.size()); ++k)
            byName.insert(srcs[size_t(k)].name, k);

        // The conditions of the WHERE, split at its top-level ANDs (not BETWEEN's).
        std::vector<std::pair<int, int>> conds;
        b = where + 1;
        bool between = false;
        for (int k = where + 1; k <= whereEnd; ++k) {
            if (k < whereEnd && (isSym(k, "(") || isW(k, "CASE"))) {
                k = match(k);
                continue;
            }
            if (isW(k, "OR"))
                refuse(QStringLiteral("com OR no WHERE"));
            if (isW(k, "BETWEEN"))
                between = true;
            if (k < whereEnd && !isW(k, "AND"))
                continue;
            if (k < whereEnd && between) {
                between = false;
                continue;
            }
            conds.emplace_back(b, k);
            b = k + 1;
        }
        QStringList kept;
        std::vector<int> optional;
        for (int c = 0; c < int(conds.size()); ++c) {
            const auto [cb, ce] = conds[size_t(c)];
            QString owner;
            QSet<QString> named;
            bool marked = false;
            for (int k = cb; k < ce; ++k) {
                if (outerJoinMark(k)) {
                    marked = true;
                    if (!(isSym(k - 2, ".") && tok(k - 1).kind == SqlToken::Word && k - 3 >= cb))
                        refuse(QStringLiteral("em coluna sem o nome da tabela"));
                    const QString q = tok(k - 3).up;
                    if (!owner.isEmpty() && owner != q)
                        refuse(QStringLiteral("em duas tabelas na mesma condição"));
                    owner = q;
                } else if (isSym(k, ".") && k > cb &&
                           (tok(k - 1).kind == SqlToken::Word || tok(k - 1).kind == SqlToken::Quoted)) {
                    named.insert(tok(k - 1).up);
                }
            }
            if (!marked) {
                kept << raw(cb, ce).trimmed();
                continue;
            }
            const auto src = byName.constFind(owner);
            if (src == byName.constEnd())
                refuse(QStringLiteral("em %1, que não está no FROM").arg(owner));
            Src& o = srcs[size_t(src.value())];
            if (o.conds.empty())
                optional.push_back(src.value());
            o.conds.push_back(c);
            for (const QString& n : named)
                if (n != owner && byName.contains(n))
                    o.deps.insert(n);
        }
        // Sources every row has first, then each optional one once the sources it names are in.
        QSet<QString> placed;
        QString fromText;
        for (const Src& src : srcs)
            if (src.conds.empty()) {
                fromText += (fromText.isEmpty() ? QString() : QStringLiteral(" CROSS JOIN ")) +
                            raw(src.b, src.e).trimmed();
                placed.insert(src.name);
            }
        if (fromText.isEmpty())
            refuse(QStringLiteral("em todas as tabelas"));
        std::vector<int> pending = optional;
        while (!pending.empty()) {
            auto ready = std::find_if(pending.begin(), pending.end(), [&](int k) {
                for (const QString& d : srcs[size_t(k)].deps)
                    if (!placed.contains(d))
                        return false;
                return true;
            });
            if (ready == pending.end())
                refuse(QStringLiteral("em cadeia circular"));
            const Src& src = srcs[size_t(*ready)];
            QStringList on;
            for (int c : src.conds) {
                QString text;
                for (int k = conds[size_t(c)].first; k < conds[size_t(c)].second; ++k) {
                    if (outerJoinMark(k)) {
                        k += 2;
                        continue;
                    }
                    text += tok(k).lead + tok(k).text;
                }
                on << text.trimmed();
            }
            fromText += QStringLiteral(" LEFT JOIN ") + raw(src.b, src.e).trimmed() + QStringLiteral(" ON ") +
                        on.join(QStringLiteral(" AND "));
            placed.insert(src.name);
            pending.erase(ready);
        }
        return raw(0, from + 1) + QLatin1Char(' ') + fromText +
               (kept.isEmpty() ? QString() : QStringLiteral(" WHERE ") + kept.join(QStringLiteral(" AND "))) +
               raw(whereEnd, m_n);
    }

    // A subquery in a FROM list with no alias after it (Oracle needs none).
    bool unnamedDerivedTable(int open, int close) const {
        if (!(isW(open + 1, "SELECT") || isW(open + 1, "WITH")))
            return false;
        const Tok& next = tok(close + 1);
        if (isW(close + 1, "AS") || next.kind == SqlToken::Quoted ||
            (next.kind == SqlToken::Word && !keywords().contains(next.up)))
            return false;
        if (isW(open - 1, "FROM") || isW(open - 1, "JOIN"))
            return true;
        if (!isSym(open - 1, ","))
            return false;
        const int s = scopeOf(open);
        if (s < 0 || !isW(s, "SELECT"))
            return false;
        bool from = false;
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

    bool tablePosition(int i) const {
        if (i <= 0)
            return false;
        const Tok& p = tok(i - 1);
        if (p.kind != SqlToken::Word)
            return false;
        static const QSet<QString> words{
            QStringLiteral("INTO"),  QStringLiteral("TABLE"),      QStringLiteral("FROM"),
            QStringLiteral("JOIN"),  QStringLiteral("UPDATE"),     QStringLiteral("DELETE"),
            QStringLiteral("INDEX"), QStringLiteral("REFERENCES"), QStringLiteral("VIEW")};
        return words.contains(p.up) || (m_ddl && p.up == QLatin1String("ON"));
    }

    // A name: word or quoted parts joined by dots, possibly a call.
    int chain(int i, int e, QString& out) {
        std::vector<int> parts{i};
        int j = i + 1;
        while (
            j + 1 < e && isSym(j, ".") &&
            (tok(j + 1).kind == SqlToken::Word || tok(j + 1).kind == SqlToken::Quoted || isSym(j + 1, "*"))) {
            parts.push_back(j + 1);
            j += 2;
            if (isSym(j - 1, "*"))
                break;
        }
        const Tok& t = tok(i);
        const bool paren = j < e && isSym(j, "(");
        QStringList names;
        for (int p : parts)
            names << (tok(p).kind == SqlToken::Word     ? tok(p).up
                      : tok(p).kind == SqlToken::Quoted ? tok(p).up
                                                        : QStringLiteral("*"));
        const int np = int(names.size());
        const QString& last = names.back();

        if ((np == 2 || np == 3) && (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL")) &&
            tok(parts.back()).kind == SqlToken::Word) {
            m_res.drawsSequence = m_res.drawsSequence || last == QLatin1String("NEXTVAL");
            const QString seq = names.mid(0, np - 1).join(QLatin1Char('.'));
            if (m_pg)
                out += t.lead +
                       (last == QLatin1String("NEXTVAL") ? QStringLiteral("nextval(")
                                                         : QStringLiteral("currval(")) +
                       quoteText(seq) + QLatin1Char(')');
            else
                out += t.lead +
                       (last == QLatin1String("NEXTVAL") ? QStringLiteral("ORA_NEXTVAL(")
                                                         : QStringLiteral("ORA_CURRVAL(")) +
                       quoteText(seq) + QLatin1Char(')');
            return j;
        }
        const bool schema = np >= 2 && t.kind == SqlToken::Word && isHostSchema(names[0]);
        if (schema) {
            if (np > 3)
                fail(QStringLiteral("nome com mais de três partes: %1").arg(names.join(QLatin1Char('.'))));
            if (np == 3 && last == QLatin1String("*")) {
                out += t.lead + quoteIdent(sqliteObjectName(names.mid(0, 2))) + QStringLiteral(".*");
                return j;
            }
            const bool table = np == 2 && tablePosition(i);
            if (!table && (paren || np == 3 || m_inBlock || (m_probe && m_probe(sqliteRoutineName(names)))))
                return call(t.lead, names, j, paren, out);
            if (m_pg && np == 2 && m_sessionTables &&
                m_sessionTables->contains(names.join(QLatin1Char('.')))) {
                out += t.lead + QStringLiteral("pg_temp.") + names.join(QStringLiteral("__"));
            } else if (m_pg) {
                for (int k = i; k < j; ++k)
                    out += tok(k).lead + tok(k).text;
            } else {
                out += t.lead + quoteIdent(sqliteObjectName(names));
            }
            return j;
        }
        if (np == 1 && t.kind == SqlToken::Word) {
            const QString& w = names[0];
            if (paren && !tablePosition(i)) {
                if (w == QLatin1String("LISTAGG"))
                    fail(QStringLiteral("LISTAGG (junte os textos no programa)"));
                if (w == QLatin1String("TRIM")) {
                    for (int k = j + 1; k < match(j); ++k)
                        if (isW(k, "FROM") || isW(k, "LEADING") || isW(k, "TRAILING") || isW(k, "BOTH"))
                            fail(QStringLiteral("TRIM(... FROM ...)"));
                }
                if (m_pg && (w == QLatin1String("DECODE") || w == QLatin1String("NVL2") ||
                             w == QLatin1String("GREATEST") || w == QLatin1String("LEAST")))
                    return caseOf(w, i, j, out);
                const QString name = (m_pg ? postgresFunctionNames() : functionNames()).value(w, t.text);
                const int m = match(j);
                out += t.lead + name + tok(j).lead + QLatin1Char('(') + range(j + 1, m) + tok(m).lead +
                       QLatin1Char(')');
                return window(m + 1, e, out);
            }
            if (w == QLatin1String("SYSDATE") || w == QLatin1String("SYSTIMESTAMP")) {
                out += t.lead + (m_pg ? QStringLiteral("CAST(clock_timestamp() AS TIMESTAMP(0))")
                                      : QStringLiteral("ORA_SYSDATE()"));
                return j;
            }
            if (w == QLatin1String("USER")) {
                out += t.lead + (m_pg ? QStringLiteral("UPPER(CURRENT_USER)") : QStringLiteral("ORA_USER()"));
                return j;
            }
            if (w == QLatin1String("ROWNUM"))
                fail(QStringLiteral("ROWNUM fora de uma condição WHERE ROWNUM <= n (use ROW_NUMBER() OVER) "
                                    "(posição %1)")
                         .arg(offsetOf(i)));
        }
        for (int k = i; k < j; ++k)
            out += tok(k).lead + tok(k).text;
        return j;
    }

    // OVER (...) after a call belongs to it: an operand of || or + is the whole window call.
    int window(int i, int e, QString& out) {
        if (isW(i, "KEEP") && isSym(i + 1, "("))
            fail(QStringLiteral("KEEP (DENSE_RANK FIRST/LAST ...) (posição %1)").arg(offsetOf(i)));
        if (i < e && isW(i, "OVER") && isSym(i + 1, "(")) {
            const int m = match(i + 1);
            out += tok(i).lead + tok(i).text + tok(i + 1).lead + QLatin1Char('(') + range(i + 2, m) +
                   tok(m).lead + QLatin1Char(')');
            return m + 1;
        }
        return i;
    }

    // DECODE and NVL2 as CASE, for PostgreSQL (no variadic function of mixed types there).
    int caseOf(const QString& w, int i, int j, QString& out) {
        const int m = match(j);
        std::vector<QString> args;
        int b = j + 1;
        for (int k = j + 1; k <= m; ++k) {
            if (k < m && (isSym(k, "(") || isW(k, "CASE"))) {
                k = match(k);
                continue;
            }
            if (k == m || isSym(k, ",")) {
                args.push_back(QLatin1Char('(') + range(b, k).trimmed() + QLatin1Char(')'));
                b = k + 1;
            }
        }
        QString c = tok(i).lead + QStringLiteral("CASE");
        if (w == QLatin1String("GREATEST") || w == QLatin1String("LEAST")) {
            // PostgreSQL's skip NULLs; Oracle's are NULL when any argument is.
            QStringList nulls;
            for (const QString& a : args)
                nulls << a + QStringLiteral(" IS NULL");
            QStringList list(args.begin(), args.end());
            out += c + QStringLiteral(" WHEN ") + nulls.join(QStringLiteral(" OR ")) +
                   QStringLiteral(" THEN NULL ELSE ") + w + QLatin1Char('(') +
                   list.join(QStringLiteral(", ")) + QStringLiteral(") END");
            return m + 1;
        }
        if (w == QLatin1String("NVL2")) {
            if (args.size() != 3)
                fail(QStringLiteral("NVL2 com %1 argumentos").arg(args.size()));
            c += QStringLiteral(" WHEN %1 IS NOT NULL THEN %2 ELSE %3").arg(args[0], args[1], args[2]);
        } else {
            if (args.size() < 3)
                fail(QStringLiteral("DECODE com menos de 3 argumentos"));
            size_t k = 1;
            for (; k + 1 < args.size(); k += 2)
                c += QStringLiteral(" WHEN %1 IS NOT DISTINCT FROM %2 THEN %3")
                         .arg(args[0], args[k], args[k + 1]);
            if (k < args.size())
                c += QStringLiteral(" ELSE ") + args[k];
        }
        out += c + QStringLiteral(" END");
        return m + 1;
    }

    int call(const QString& lead, const QStringList& names, int j, bool paren, QString& out) {
        out += lead + (m_pg ? postgresRoutineName(names) : sqliteRoutineName(names)) + QLatin1Char('(');
        if (paren) {
            const int m = match(j);
            out += range(j + 1, m).trimmed() + QLatin1Char(')');
            return m + 1;
        }
        out += QLatin1Char(')');
        return j;
    }

    int orderBy(int i, int e, QString& out) {
        out += tok(i).lead + tok(i).text + tok(i + 1).lead + tok(i + 1).text;
        int j = i + 2;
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
                if (isSym(j, "(") || isW(j, "CASE"))
                    j = match(j);
                ++j;
            }
            if (b == j)
                fail(QStringLiteral("ORDER BY sem expressão"));
            out += range(b, j);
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

    // BEGIN <one statement>; [COMMIT;] END;
    SqliteStatement block() {
        int j = m_n - 1;
        if (isSym(j, "/"))
            --j;
        if (isSym(j, ";"))
            --j;
        if (j > 0 && tok(j).kind == SqlToken::Word && !isW(j, "END") && isW(j - 1, "END"))
            --j; // END label
        if (!isW(j, "END"))
            fail(QStringLiteral("bloco PL/SQL sem END"));
        std::vector<std::pair<int, int>> stmts;
        int b = 1;
        for (int k = 1; k < j; ++k) {
            if (isSym(k, "(") || isW(k, "CASE")) {
                k = match(k);
            } else if (isSym(k, ";")) {
                stmts.emplace_back(b, k);
                b = k + 1;
            } else if (isW(k, "BEGIN") || isW(k, "DECLARE")) {
                fail(QStringLiteral("bloco PL/SQL aninhado"));
            }
        }
        if (b < j)
            stmts.emplace_back(b, j);
        if (!stmts.empty() && stmts.back().second - stmts.back().first == 1 &&
            isW(stmts.back().first, "COMMIT")) {
            m_res.commitAfter = true;
            stmts.pop_back();
        }
        if (stmts.empty() ||
            (stmts.size() == 1 && stmts[0].second - stmts[0].first == 1 && isW(stmts[0].first, "NULL"))) {
            m_res.kind = SqliteStatement::Kind::Nothing;
            return m_res;
        }
        static const QSet<QString> control{
            QStringLiteral("IF"),        QStringLiteral("LOOP"),   QStringLiteral("WHILE"),
            QStringLiteral("FOR"),       QStringLiteral("RAISE"),  QStringLiteral("RETURN"),
            QStringLiteral("EXECUTE"),   QStringLiteral("OPEN"),   QStringLiteral("FETCH"),
            QStringLiteral("CLOSE"),     QStringLiteral("EXIT"),   QStringLiteral("GOTO"),
            QStringLiteral("CASE"),      QStringLiteral("SELECT"), QStringLiteral("ROLLBACK"),
            QStringLiteral("SAVEPOINT"), QStringLiteral("NULL"),   QStringLiteral("COMMIT")};
        for (const auto& [sb, se] : stmts) {
            if (tok(sb).kind == SqlToken::Word && control.contains(tok(sb).up))
                fail(QStringLiteral("bloco PL/SQL com %1").arg(tok(sb).up));
            for (int k = sb; k < se; ++k)
                if (isSym(k, ":="))
                    fail(QStringLiteral("atribuição ':=' de PL/SQL"));
        }
        if (stmts.size() != 1)
            fail(QStringLiteral("bloco PL/SQL com mais de um comando (use um só comando)"));
        const auto [s, e] = stmts[0];
        const Tok& first = tok(s);
        if (first.kind != SqlToken::Word)
            fail(QStringLiteral("bloco PL/SQL começando por '%1'").arg(first.text));
        if (first.up == QLatin1String("INSERT") || first.up == QLatin1String("UPDATE") ||
            first.up == QLatin1String("DELETE")) {
            m_res.kind = SqliteStatement::Kind::Command;
            m_res.sql = range(s, e).trimmed();
            return m_res;
        }
        if (keywords().contains(first.up))
            fail(QStringLiteral("bloco PL/SQL com %1").arg(first.up));
        // A procedure call: name[.name[.name]] [( args )]
        QStringList names{first.up};
        int k = s + 1;
        while (k + 1 < e && isSym(k, ".") && tok(k + 1).kind == SqlToken::Word) {
            names << tok(k + 1).up;
            k += 2;
        }
        if (names.size() > 3)
            fail(QStringLiteral("nome com mais de três partes: %1").arg(names.join(QLatin1Char('.'))));
        const bool paren = k < e && isSym(k, "(");
        if ((paren && match(k) != e - 1) || (!paren && k != e))
            fail(QStringLiteral("bloco PL/SQL que não é uma só chamada de procedimento"));
        m_inBlock = true;
        QString sql;
        call(QString(), names, k, paren, sql);
        m_res.kind = SqliteStatement::Kind::Call;
        m_res.sql = QStringLiteral("SELECT ") + sql;
        return m_res;
    }

    int sequenceName(int i, QString& name) {
        QStringList parts;
        int j = i;
        if (j >= m_n || tok(j).kind != SqlToken::Word)
            fail(QStringLiteral("nome de sequência"));
        parts << tok(j).up;
        ++j;
        while (j + 1 < m_n && isSym(j, ".") && tok(j + 1).kind == SqlToken::Word) {
            parts << tok(j + 1).up;
            j += 2;
        }
        name = parts.join(QLatin1Char('.'));
        return j;
    }

    SqliteStatement create() {
        m_ddl = true;
        int i = 1;
        bool orReplace = false;
        if (isW(i, "OR") && isW(i + 1, "REPLACE")) {
            orReplace = true;
            i += 2;
        }
        while (isW(i, "FORCE") || isW(i, "NOFORCE") || isW(i, "EDITIONABLE") || isW(i, "NONEDITIONABLE"))
            ++i;
        if (isW(i, "TABLE"))
            return createTable(i + 1);
        if (isW(i, "GLOBAL") && isW(i + 1, "TEMPORARY") && isW(i + 2, "TABLE"))
            return createSessionTable(i + 3);
        if (m_pg && isW(i, "SEQUENCE")) {
            for (int k = 0; k < m_n; ++k)
                m_res.sql += tok(k).lead + tok(k).text;
            m_res.sql = m_res.sql.trimmed();
            return m_res;
        }
        if (isW(i, "SEQUENCE"))
            return createSequence(i + 1);
        if (m_pg && (isW(i, "INDEX") || (isW(i, "UNIQUE") && isW(i + 1, "INDEX")))) {
            // PostgreSQL puts an index in its table's schema: the name takes no schema.
            int k = isW(i, "INDEX") ? i + 1 : i + 2;
            if (k >= m_n || tok(k).kind != SqlToken::Word)
                fail(QStringLiteral("CREATE INDEX sem o nome do índice"));
            if (!isW(isSym(k + 1, ".") ? k + 3 : k + 1, "ON"))
                fail(QStringLiteral("CREATE INDEX sem ON <tabela> (posição %1)").arg(offsetOf(k + 1)));
            QString sql = QStringLiteral("CREATE ") +
                          (isW(i, "UNIQUE") ? QStringLiteral("UNIQUE ") : QString()) +
                          QStringLiteral("INDEX");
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
        if (isW(i, "INDEX") || (isW(i, "UNIQUE") && isW(i + 1, "INDEX"))) {
            m_res.sql = range(0, m_n).trimmed();
            return m_res;
        }
        if (isW(i, "VIEW") && i + 1 >= m_n)
            fail(QStringLiteral("CREATE VIEW sem o nome da visão"));
        if (m_pg && isW(i, "VIEW")) {
            m_res.sql = QStringLiteral("CREATE ") + (orReplace ? QStringLiteral("OR REPLACE ") : QString()) +
                        QStringLiteral("VIEW") + range(i + 1, m_n);
            return m_res;
        }
        if (isW(i, "VIEW")) {
            if (i + 1 >= m_n)
                fail(QStringLiteral("CREATE VIEW sem o nome da visão"));
            QString name;
            const int j = chain(i + 1, m_n, name);
            if (orReplace)
                m_res.before << QStringLiteral("DROP VIEW IF EXISTS") + name;
            m_res.sql = QStringLiteral("CREATE VIEW") + name + range(j, m_n);
            return m_res;
        }
        fail(QStringLiteral("CREATE %1").arg(i < m_n ? tok(i).up : QString()));
    }

    SqliteStatement createSequence(int i) {
        QString name;
        int j = sequenceName(i, name);
        long long start = 1, inc = 1;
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
        m_res.before << QStringLiteral(
            "CREATE TABLE IF NOT EXISTS PCR1_SEQUENCE (NAME VARCHAR2(128) PRIMARY KEY, "
            "VALUE INTEGER NOT NULL, INCREMENT INTEGER NOT NULL)");
        m_res.sql = QStringLiteral("INSERT INTO PCR1_SEQUENCE (NAME, VALUE, INCREMENT) VALUES (%1, %2, %3)")
                        .arg(quoteText(name))
                        .arg(start - inc)
                        .arg(inc);
        return m_res;
    }

    // Oracle keeps the definition and gives each session its own rows. Elsewhere each session
    // creates its own table from the definition (the backend keeps the definitions); a list
    // that empties itself at commit has no twin on SQLite, so only PRESERVE ROWS is taken.
    SqliteStatement createSessionTable(int i) {
        if (!(tok(i).kind == SqlToken::Word && isHostSchema(tok(i).up) && isSym(i + 1, ".") &&
              tok(i + 2).kind == SqlToken::Word && isSym(i + 3, "(")))
            fail(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE: nome ESQUEMA.TABELA esperado"));
        const QStringList names{tok(i).up, tok(i + 2).up};
        const int q = match(i + 3);
        if (!(q + 5 == m_n && isW(q + 1, "ON") && isW(q + 2, "COMMIT") && isW(q + 3, "PRESERVE") &&
              isW(q + 4, "ROWS")))
            fail(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE sem ON COMMIT PRESERVE ROWS"));
        m_n = q + 1; // the columns only
        createTable(i);
        m_res.sessionTable = names.join(QLatin1Char('.'));
        const QString columns = m_res.sql.mid(m_res.sql.indexOf(QLatin1Char('(')));
        if (m_pg)
            m_res.sql = QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS ") +
                        names.join(QStringLiteral("__")) + QLatin1Char(' ') + columns +
                        QStringLiteral(" ON COMMIT PRESERVE ROWS");
        else
            m_res.sql = QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") +
                        quoteIdent(sqliteObjectName(names)) + QLatin1Char(' ') + columns;
        return m_res;
    }

    SqliteStatement createTable(int i) {
        m_tableDdl = true;
        if (i >= m_n)
            fail(QStringLiteral("CREATE TABLE sem o nome da tabela"));
        QString name;
        const int p = chain(i, m_n, name);
        if (!isSym(p, "(")) {
            m_res.sql = QStringLiteral("CREATE TABLE") + name + range(p, m_n);
            return m_res;
        }
        const int q = match(p);
        QStringList pieces, checks;
        int b = p + 1;
        for (int k = p + 1; k <= q; ++k) {
            if (k < q && (isSym(k, "(") || isW(k, "CASE"))) {
                k = match(k);
                continue;
            }
            if (k == q || isSym(k, ",")) {
                if (b == k)
                    fail(QStringLiteral("CREATE TABLE: definição vazia"));
                pieces << element(b, k, checks);
                b = k + 1;
            }
        }
        if (q + 1 < m_n && !(tok(q + 1).kind == SqlToken::Word && storageWords().contains(tok(q + 1).up)))
            fail(QStringLiteral("CREATE TABLE ... %1").arg(tok(q + 1).text));
        m_res.sql = QStringLiteral("CREATE TABLE") + name + tok(p).lead + QLatin1Char('(') +
                    (pieces + checks).join(QLatin1Char(',')) + tok(q).lead + QLatin1Char(')');
        return m_res;
    }

    // One element of CREATE TABLE: a table constraint, or a column with its declared type kept.
    QString element(int b, int e, QStringList& checks) {
        static const QSet<QString> constraintWords{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                                   QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN"),
                                                   QStringLiteral("CHECK")};
        const Tok& c = tok(b);
        if (c.kind == SqlToken::Word && constraintWords.contains(c.up))
            return range(b, e);
        if ((c.kind != SqlToken::Word && c.kind != SqlToken::Quoted) || b + 1 >= e ||
            tok(b + 1).kind != SqlToken::Word)
            fail(QStringLiteral("CREATE TABLE: coluna '%1'").arg(c.text));
        const QString column = c.kind == SqlToken::Word ? c.up : c.up;
        const QString colRef = quoteIdent(column);
        QString type = tok(b + 1).up;
        int k = b + 2;
        if (type == QLatin1String("DOUBLE") && isW(k, "PRECISION")) {
            type += QStringLiteral(" PRECISION");
            ++k;
        }
        QStringList args;
        if (k < e && isSym(k, "(")) {
            const int m = match(k);
            QString arg;
            for (int a = k + 1; a < m; ++a) {
                const Tok& t = tok(a);
                if (t.kind == SqlToken::Number || isSym(a, "*"))
                    arg += t.text;
                else if (isSym(a, ",")) {
                    args << arg;
                    arg.clear();
                } else if (!(isW(a, "CHAR") || isW(a, "BYTE")))
                    fail(QStringLiteral("tipo %1(...)").arg(type));
            }
            args << arg;
            k = m + 1;
        }
        const QString declared =
            args.isEmpty() ? type : type + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
        if (m_pg)
            return c.lead + c.text + tok(b + 1).lead + postgresType(type, args) + range(k, e);

        static const QSet<QString> numbers{QStringLiteral("NUMBER"),
                                           QStringLiteral("NUMERIC"),
                                           QStringLiteral("DECIMAL"),
                                           QStringLiteral("INTEGER"),
                                           QStringLiteral("INT"),
                                           QStringLiteral("SMALLINT"),
                                           QStringLiteral("FLOAT"),
                                           QStringLiteral("REAL"),
                                           QStringLiteral("DOUBLE PRECISION"),
                                           QStringLiteral("BINARY_DOUBLE"),
                                           QStringLiteral("BINARY_FLOAT")};
        static const QSet<QString> texts{QStringLiteral("VARCHAR2"), QStringLiteral("VARCHAR"),
                                         QStringLiteral("NVARCHAR2"), QStringLiteral("CHAR"),
                                         QStringLiteral("NCHAR")};
        // Checks Oracle makes on every value and SQLite does not: a non-number in a number
        // column, a number too large for its precision, a badly formed date, a text too long.
        const QString label = QStringLiteral("CONSTRAINT ") +
                              quoteIdent(QStringLiteral("valor inválido para %1 %2").arg(column, declared));
        if (numbers.contains(type)) {
            QString cond = QStringLiteral("typeof(%1) IN ('integer', 'real')").arg(colRef);
            bool okP = false, okS = true;
            const int prec = args.value(0).toInt(&okP);
            const int scale = args.size() > 1 ? args[1].toInt(&okS) : 0;
            if (okP && okS &&
                (type == QLatin1String("NUMBER") || type == QLatin1String("NUMERIC") ||
                 type == QLatin1String("DECIMAL")))
                cond += QStringLiteral(" AND abs(%1) < 1E%2").arg(colRef).arg(prec - scale);
            checks << QStringLiteral("\n    %1 CHECK (%2 IS NULL OR (%3))").arg(label, colRef, cond);
        } else if (type == QLatin1String("DATE")) {
            checks << QStringLiteral(
                          "\n    %1 CHECK (%2 IS NULL OR (typeof(%2) = 'text' AND %2 GLOB "
                          "'[0-9][0-9][0-9][0-9]-[01][0-9]-[0-3][0-9] [0-2][0-9]:[0-5][0-9]:[0-5][0-9]'))")
                          .arg(label, colRef);
        } else if (texts.contains(type) && !args.isEmpty() && args[0].toInt() > 0) {
            checks << QStringLiteral("\n    %1 CHECK (length(%2) <= %3)").arg(label, colRef, args[0]);
        }
        return c.lead + c.text + tok(b + 1).lead + declared + range(k, e);
    }

    // Columns of the outer select list whose value is text by construction, so a TO_CHAR that
    // happens to look like a stored date is not reported as a date.
    void findTextColumns() {
        static const QSet<QString> textFunctions{
            QStringLiteral("TO_CHAR"), QStringLiteral("RPAD"),   QStringLiteral("LPAD"),
            QStringLiteral("SUBSTR"),  QStringLiteral("TRIM"),   QStringLiteral("LTRIM"),
            QStringLiteral("RTRIM"),   QStringLiteral("UPPER"),  QStringLiteral("LOWER"),
            QStringLiteral("REPLACE"), QStringLiteral("INITCAP")};
        int b = 1;
        if (isW(b, "DISTINCT") || isW(b, "ALL"))
            ++b;
        for (int k = b; k <= m_n; ++k) {
            const bool end = k == m_n || isW(k, "FROM");
            if (k < m_n && (isSym(k, "(") || isW(k, "CASE"))) {
                k = match(k);
                continue;
            }
            if (!end && !isSym(k, ","))
                continue;
            const int e = k;
            if (e > b) {
                bool text = tok(b).kind == SqlToken::String;
                if (tok(b).kind == SqlToken::Word && textFunctions.contains(tok(b).up))
                    text = true;
                for (int j = b; j < e && !text; ++j) {
                    if (isSym(j, "(") || isW(j, "CASE"))
                        j = match(j);
                    else if (isSym(j, "||"))
                        text = true;
                }
                const Tok& last = tok(e - 1);
                if (text && e - b >= 2 && (last.kind == SqlToken::Word || last.kind == SqlToken::Quoted) &&
                    !isSym(e - 2, ".") && !keywords().contains(last.up))
                    m_res.textColumns << (last.kind == SqlToken::Quoted ? last.up : last.up);
            }
            if (end)
                break;
            b = k + 1;
        }
    }

    static constexpr size_t kMaxNesting = 200;

    const OracleToSqlite::RoutineProbe& m_probe;
    const SqlTyping& m_typing;
    const bool m_pg;                      // PostgreSQL instead of SQLite
    const QSet<QString>* m_sessionTables; // PostgreSQL: SCHEMA.OBJECT names living in pg_temp
    std::vector<int> m_parent;            // the '(' each token is inside, -1 at the top
    QHash<QString, int> m_ctes;           // WITH queries: name -> their '('
    int m_typeDepth = 0;
    bool m_tableDdl = false;
    static constexpr int kUnknownScope = -2;
    mutable std::vector<int> m_scopeAt;                   // scopeOf, once known
    mutable std::map<int, std::vector<Source>> m_sources; // the sources of a block, once read
    QSet<int> m_skip;                // tokens whose meaning moved elsewhere (a ROWNUM condition)
    std::map<int, QString> m_limits; // LIMIT to add where the query block ending there ends
    std::vector<Tok> m_t;
    std::vector<int> m_match;
    int m_n = 0;
    bool m_ddl = false;
    bool m_inBlock = false;
    SqliteStatement m_res;
};

} // namespace

bool isHostSchema(const QString& name) {
    return hostSchemas().contains(name.toUpper());
}

QString sqliteRoutineName(const QStringList& parts) {
    QStringList up;
    for (const QString& p : parts)
        up << p.trimmed().toUpper();
    return up.join(QStringLiteral("__"));
}

QString postgresRoutineName(const QStringList& parts) {
    QStringList up;
    for (const QString& p : parts)
        up << p.trimmed().toUpper();
    if (up.size() < 2)
        return up.join(QString());
    return up.first() + QLatin1Char('.') + up.mid(1).join(QStringLiteral("__"));
}

QString sqliteObjectName(const QStringList& parts) {
    QStringList up;
    for (const QString& p : parts)
        up << p.trimmed().toUpper();
    return up.join(QLatin1Char('.'));
}

namespace {
// The cache key: a date bind can make the same text translate differently.
QString cacheKey(const QString& sql, const QSet<QString>& dateBinds) {
    if (dateBinds.isEmpty())
        return sql;
    QStringList names = dateBinds.values();
    names.sort();
    return sql + QChar(0) + names.join(QLatin1Char(','));
}
} // namespace

OracleToSqlite::OracleToSqlite(RoutineProbe isRoutine,
                               std::function<QString(const QString&, const QString&)> columnType)
    : m_isRoutine(std::move(isRoutine)), m_columnType(std::move(columnType)) {}

SqliteStatement OracleToSqlite::translateUncached(const QString& oracleSql, const RoutineProbe& isRoutine,
                                                  const SqlTyping& typing) {
    return Translator(oracleSql, isRoutine, typing).run();
}

std::shared_ptr<const SqliteStatement> OracleToSqlite::translate(const QString& oracleSql,
                                                                 const QSet<QString>& dateBinds) {
    const QString key = cacheKey(oracleSql, dateBinds);
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd())
            return it.value();
    }
    const SqlTyping typing{m_columnType, dateBinds};
    auto result = std::make_shared<const SqliteStatement>(translateUncached(oracleSql, m_isRoutine, typing));
    std::lock_guard lock(m_mutex);
    if (m_cache.size() > 4000) // statements built from data (search words) must not grow it forever
        m_cache.clear();
    m_cache.insert(key, result);
    return result;
}

OracleToPostgres::OracleToPostgres(std::function<QString(const QString&, const QString&)> columnType)
    : m_columnType(std::move(columnType)) {}

SqliteStatement OracleToPostgres::translateUncached(const QString& oracleSql, const SqlTyping& typing,
                                                    const QSet<QString>& sessionTables) {
    static const OracleToSqlite::RoutineProbe none;
    return Translator(oracleSql, none, typing, true, &sessionTables).run();
}

void OracleToPostgres::addSessionTable(const QString& name) {
    std::lock_guard lock(m_mutex);
    if (m_sessionTables.contains(name.toUpper()))
        return;
    m_sessionTables.insert(name.toUpper());
    m_cache.clear();
}

std::shared_ptr<const SqliteStatement> OracleToPostgres::translate(const QString& oracleSql,
                                                                   const QSet<QString>& dateBinds) {
    const QString key = cacheKey(oracleSql, dateBinds);
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cache.constFind(key);
        if (it != m_cache.constEnd())
            return it.value();
    }
    QSet<QString> sessionTables;
    {
        std::lock_guard lock(m_mutex);
        sessionTables = m_sessionTables;
    }
    const SqlTyping typing{m_columnType, dateBinds};
    auto result =
        std::make_shared<const SqliteStatement>(translateUncached(oracleSql, typing, sessionTables));
    std::lock_guard lock(m_mutex);
    if (m_cache.size() > 4000)
        m_cache.clear();
    m_cache.insert(key, result);
    return result;
}

} // namespace pcr1::db
