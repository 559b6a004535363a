#include "platform/db/OracleTranslator.h"

#include "platform/Error.h"

#include <QSet>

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
        {QStringLiteral("MONTHS_BETWEEN"), QStringLiteral("ORA_MONTHS_BETWEEN")},
        {QStringLiteral("ADD_MONTHS"), QStringLiteral("ORA_ADD_MONTHS")},
        {QStringLiteral("LAST_DAY"), QStringLiteral("ORA_LAST_DAY")},
        {QStringLiteral("INSTR"), QStringLiteral("STRPOS")},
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

bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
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
};

class Translator {
public:
    Translator(const QString& sql, const OracleToSqlite::RoutineProbe& probe, bool postgres = false,
               const QSet<QString>* sessionTables = nullptr)
        : m_probe(probe), m_pg(postgres), m_sessionTables(sessionTables) {
        QString lead;
        for (SqlToken& k : tokenizeSql(sql)) {
            if (k.kind == SqlToken::Space || k.kind == SqlToken::Comment) {
                lead += k.text;
                continue;
            }
            Tok t{k.kind, k.text, QString(), lead};
            lead.clear();
            if (k.kind == SqlToken::Word)
                t.up = k.text.toUpper();
            else if (k.kind == SqlToken::Quoted)
                t.up = k.text.mid(1, k.text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
            m_t.push_back(std::move(t));
        }
        m_n = int(m_t.size());
        m_match.assign(size_t(m_n), -1);
        std::vector<int> parens, cases;
        for (int i = 0; i < m_n; ++i) {
            if (isSym(i, "(")) {
                parens.push_back(i);
            } else if (isSym(i, ")")) {
                if (parens.empty())
                    fail(QStringLiteral("parêntese ')' sem '(' correspondente"));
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
            fail(QStringLiteral("parêntese '(' sem ')' correspondente"));
        if (!cases.empty())
            fail(QStringLiteral("CASE sem END"));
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
        if (first == QLatin1String("SELECT") || first == QLatin1String("WITH") || isSym(0, "(")) {
            m_res.kind = SqliteStatement::Kind::Query;
            if (first == QLatin1String("SELECT"))
                findTextColumns();
        }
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
    const Tok& tok(int i) const { return m_t[size_t(i)]; }
    int match(int i) const { return m_match[size_t(i)]; }

    QString range(int b, int e) {
        QString out;
        int i = b;
        while (i < e)
            i = item(i, e, out);
        return out;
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
        const Tok& t = tok(i);
        if (m_ddl && t.kind == SqlToken::Word && storageWords().contains(t.up))
            return e;
        if (termStart(i)) {
            QString first;
            int j = term(i, e, first);
            if (j < e && isSym(j, "||")) {
                // Oracle's || takes NULL as empty text.
                QStringList args{first.mid(t.lead.size())};
                while (j < e && isSym(j, "||")) {
                    const int k = j + 1;
                    if (k >= e || !termStart(k))
                        fail(QStringLiteral("operando de '||'"));
                    QString next;
                    j = term(k, e, next);
                    args << next.mid(tok(k).lead.size());
                }
                if (m_pg)
                    out += t.lead + QStringLiteral("NULLIF(CONCAT(") + args.join(QStringLiteral(", ")) +
                           QStringLiteral("), '')");
                else
                    out += t.lead + QStringLiteral("ORA_CONCAT(") + args.join(QStringLiteral(", ")) +
                           QLatin1Char(')');
                return j;
            }
            out += first;
            return j;
        }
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
            return m + 1;
        }
        case SqlToken::Word:
            if (t.up == QLatin1String("CASE")) {
                const int m = match(i);
                out += t.lead + t.text + range(i + 1, m) + tok(m).lead + tok(m).text;
                return m + 1;
            }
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
                if (m_pg && (w == QLatin1String("DECODE") || w == QLatin1String("NVL2")))
                    return caseOf(w, i, j, out);
                const QString name = (m_pg ? postgresFunctionNames() : functionNames()).value(w, t.text);
                const int m = match(j);
                out += t.lead + name + tok(j).lead + QLatin1Char('(') + range(j + 1, m) + tok(m).lead +
                       QLatin1Char(')');
                return m + 1;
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
                fail(QStringLiteral("ROWNUM (use ROW_NUMBER() OVER ou limite no programa)"));
        }
        for (int k = i; k < j; ++k)
            out += tok(k).lead + tok(k).text;
        return j;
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
        if (m_pg && isW(i, "VIEW")) {
            m_res.sql = QStringLiteral("CREATE ") + (orReplace ? QStringLiteral("OR REPLACE ") : QString()) +
                        QStringLiteral("VIEW") + range(i + 1, m_n);
            return m_res;
        }
        if (isW(i, "VIEW")) {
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

    const OracleToSqlite::RoutineProbe& m_probe;
    const bool m_pg;                      // PostgreSQL instead of SQLite
    const QSet<QString>* m_sessionTables; // PostgreSQL: SCHEMA.OBJECT names living in pg_temp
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

std::vector<SqlToken> tokenizeSql(const QString& s) {
    std::vector<SqlToken> out;
    const int n = int(s.size());
    int i = 0;
    auto push = [&](SqlToken::Kind k, int end) {
        out.push_back(SqlToken{k, s.mid(i, end - i)});
        i = end;
    };
    while (i < n) {
        const QChar c = s[i];
        const QChar d = i + 1 < n ? s[i + 1] : QChar();
        if (c.isSpace()) {
            int j = i;
            while (j < n && s[j].isSpace())
                ++j;
            push(SqlToken::Space, j);
        } else if (c == QLatin1Char('-') && d == QLatin1Char('-')) {
            int j = int(s.indexOf(QLatin1Char('\n'), i));
            push(SqlToken::Comment, j < 0 ? n : j);
        } else if (c == QLatin1Char('/') && d == QLatin1Char('*')) {
            const int j = int(s.indexOf(QStringLiteral("*/"), i + 2));
            if (j < 0)
                throw DbError(QStringLiteral("Comentário /* sem */ no comando SQL"));
            push(SqlToken::Comment, j + 2);
        } else if (c == QLatin1Char('\'')) {
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    throw DbError(QStringLiteral("Texto entre aspas simples sem fim no comando SQL"));
                if (s[j] == QLatin1Char('\'')) {
                    if (j + 1 < n && s[j + 1] == QLatin1Char('\'')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            push(SqlToken::String, j + 1);
        } else if (c == QLatin1Char('"')) {
            int j = i + 1;
            for (;;) {
                if (j >= n)
                    throw DbError(QStringLiteral("Identificador entre aspas duplas sem fim no comando SQL"));
                if (s[j] == QLatin1Char('"')) {
                    if (j + 1 < n && s[j + 1] == QLatin1Char('"')) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            push(SqlToken::Quoted, j + 1);
        } else if (c.isDigit() || (c == QLatin1Char('.') && d.isDigit())) {
            int j = i;
            while (j < n && s[j].isDigit())
                ++j;
            if (j < n && s[j] == QLatin1Char('.') && !(j + 1 < n && s[j + 1] == QLatin1Char('.'))) {
                ++j;
                while (j < n && s[j].isDigit())
                    ++j;
            }
            if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
                int k = j + 1;
                if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                    ++k;
                if (k < n && s[k].isDigit()) {
                    j = k;
                    while (j < n && s[j].isDigit())
                        ++j;
                }
            }
            push(SqlToken::Number, j);
        } else if (c == QLatin1Char(':') && isIdentChar(d)) {
            int j = i + 1;
            while (j < n && isIdentChar(s[j]))
                ++j;
            push(SqlToken::Bind, j);
        } else if (c.isLetter() || c == QLatin1Char('_')) {
            int j = i;
            while (j < n && isIdentChar(s[j]))
                ++j;
            push(SqlToken::Word, j);
        } else {
            static const char* const two[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>"};
            int len = 1;
            for (const char* t : two)
                if (c == QLatin1Char(t[0]) && d == QLatin1Char(t[1]))
                    len = 2;
            push(SqlToken::Symbol, i + len);
        }
    }
    return out;
}

OracleToSqlite::OracleToSqlite(RoutineProbe isRoutine) : m_isRoutine(std::move(isRoutine)) {}

SqliteStatement OracleToSqlite::translateUncached(const QString& oracleSql, const RoutineProbe& isRoutine) {
    return Translator(oracleSql, isRoutine).run();
}

std::shared_ptr<const SqliteStatement> OracleToSqlite::translate(const QString& oracleSql) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cache.constFind(oracleSql);
        if (it != m_cache.constEnd())
            return it.value();
    }
    auto result = std::make_shared<const SqliteStatement>(translateUncached(oracleSql, m_isRoutine));
    std::lock_guard lock(m_mutex);
    if (m_cache.size() > 4000) // statements built from data (search words) must not grow it forever
        m_cache.clear();
    m_cache.insert(oracleSql, result);
    return result;
}

OracleToPostgres::OracleToPostgres() = default;

SqliteStatement OracleToPostgres::translateUncached(const QString& oracleSql,
                                                    const QSet<QString>& sessionTables) {
    static const OracleToSqlite::RoutineProbe none;
    return Translator(oracleSql, none, true, &sessionTables).run();
}

void OracleToPostgres::addSessionTable(const QString& name) {
    std::lock_guard lock(m_mutex);
    if (m_sessionTables.contains(name.toUpper()))
        return;
    m_sessionTables.insert(name.toUpper());
    m_cache.clear();
}

std::shared_ptr<const SqliteStatement> OracleToPostgres::translate(const QString& oracleSql) {
    {
        std::lock_guard lock(m_mutex);
        auto it = m_cache.constFind(oracleSql);
        if (it != m_cache.constEnd())
            return it.value();
    }
    QSet<QString> sessionTables;
    {
        std::lock_guard lock(m_mutex);
        sessionTables = m_sessionTables;
    }
    auto result = std::make_shared<const SqliteStatement>(translateUncached(oracleSql, sessionTables));
    std::lock_guard lock(m_mutex);
    if (m_cache.size() > 4000)
        m_cache.clear();
    m_cache.insert(oracleSql, result);
    return result;
}

} // namespace pcr1::db
