// OracleToSqlite and OracleToPostgres, and what their translation does with a whole statement:
// its kind, single-call PL/SQL blocks, DDL, ROWNUM conditions.

#include "platform/db/OracleTranslation.h"

#include <algorithm>

namespace pcr1::db::oracle {

// Words that never start an operand; everything else that is a word does.
const QSet<QString>& keywords() {
    // Built on first use and read-only from then on; C++ makes the initialisation of a local
    // static thread-safe, so concurrent translations can share the set.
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
    // createTable() accepts what follows the column list only when its first word is in this set,
    // so a word added here silently drops the rest of that statement.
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

// Splits the statement into tokens, then in a single pass records the partner of each parenthesis
// and CASE and the '(' around each token. Later loops rely on it: on '(' or CASE they jump with k
// = match(k), which holds only because an unbalanced statement is refused here. Whitespace or
// comments after the last token have no token to ride on and are dropped.
Translator::Translator(const QString& sql, const OracleToSqlite::RoutineProbe& probe, const SqlTyping& typing,
                       bool postgres, const QSet<QString>* sessionTables)
    : m_probe(probe), m_typing(typing), m_pg(postgres), m_sessionTables(sessionTables) {
    QString lead;
    int offset = 0;
    for (SqlToken& k : tokenizeSql(sql)) {
        if (k.kind == SqlToken::Space || k.kind == SqlToken::Comment) {
            lead += k.text;
            continue;
        }
        // The position skips the lead and points at the token itself. In "SELECT  A" the first
        // token ends at offset 6 and the lead has 2 characters, so A gets 8 and messages show it
        // as position 9.
        Tok t{k.kind, k.text, QString(), lead, offset + int(lead.size())};
        offset += int(lead.size() + k.text.size());
        lead.clear();
        // Unquoted names fold to upper case, as Oracle does; quoted ones keep their case and lose
        // only the quotes, with a doubled quote inside read as one. Other kinds keep an empty
        // `up`.
        if (k.kind == SqlToken::Word)
            t.up = k.text.toUpper();
        else if (k.kind == SqlToken::Quoted)
            t.up = k.text.mid(1, k.text.size() - 2).replace(QStringLiteral("\"\""), QStringLiteral("\""));
        m_t.push_back(std::move(t));
    }
    // Must be set before the pass below, because isW(), isSym() and tok() treat any index from m_n
    // on as past the end.
    m_n = int(m_t.size());
    m_match.assign(size_t(m_n), -1);
    m_parent.assign(size_t(m_n), -1);
    m_scopeAt.assign(size_t(m_n), kUnknownScope);
    std::vector<int> parens, cases;
    for (int i = 0; i < m_n; ++i) {
        // Read before the stack changes: a '(' gets the parenthesis outside it as parent, while a
        // ')' gets its own '('.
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
                fail(QStringLiteral("parêntese ')' sem '(' correspondente (posição %1)").arg(offsetOf(i)));
            m_match[size_t(i)] = parens.back();
            m_match[size_t(parens.back())] = i;
            parens.pop_back();
        } else if (isW(i, "CASE")) {
            // CASE has its own stack, apart from the parentheses. An END with no CASE open is the
            // one closing a PL/SQL block and keeps -1 as its match.
            cases.push_back(i);
        } else if (isW(i, "END") && !cases.empty()) {
            m_match[size_t(i)] = cases.back();
            m_match[size_t(cases.back())] = i;
            cases.pop_back();
        }
    }
    if (!parens.empty())
        fail(
            QStringLiteral("parêntese '(' sem ')' correspondente (posição %1)").arg(offsetOf(parens.back())));
    if (!cases.empty())
        fail(QStringLiteral("CASE sem END (posição %1)").arg(offsetOf(cases.back())));
}

// Recognises the statement by its first words and returns early for blocks, CREATE, transaction
// control and session statements. The rest goes through range() as a whole, after the WITH
// queries, text columns and ROWNUM conditions have been noted. The order of the tests matters,
// both for what is accepted and for which refusal the user reads.
SqliteStatement Translator::run() {
    for (const Tok& t : m_t)
        if (t.kind == SqlToken::Quoted)
            m_res.quotedNames << t.up;
    if (m_n == 0)
        fail(QStringLiteral("comando vazio"));
    const QString first = m_t[0].up;
    // Blocks leave before the test for a final ';' below, since they legitimately end in one.
    if (first == QLatin1String("BEGIN"))
        return block();
    // The new Translator tokenises the rewritten text and makes the same test again, so the
    // recursion goes on until no (+) is left. Its result replaces everything gathered in this
    // object.
    for (int k = 0; k + 2 < m_n; ++k)
        if (outerJoinMark(k)) // one query block at a time, as ANSI joins, then translated anew
            return Translator(outerJoinsAsAnsi(k), m_probe, m_typing, m_pg).run();
    if (first == QLatin1String("DECLARE"))
        fail(QStringLiteral("bloco PL/SQL com DECLARE"));
    // Tested before the final ';' so that a CREATE PROCEDURE, whose body ends in ';', is refused
    // by its own name and not for its punctuation. With OR REPLACE the object word is token 3,
    // otherwise token 1.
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
    // Up to two tokens, which lets COMMIT WORK through.
    if (first == QLatin1String("COMMIT") && m_n <= 2) {
        m_res.kind = SqliteStatement::Kind::Commit;
        return m_res;
    }
    // Only the bare word: a ROLLBACK TO some savepoint must not become a rollback of the whole
    // transaction.
    if (first == QLatin1String("ROLLBACK") && m_n == 1) {
        m_res.kind = SqliteStatement::Kind::Rollback;
        return m_res;
    }
    if (first == QLatin1String("CREATE"))
        return create();
    // On SQLite a sequence is a row of PCR1_SEQUENCE, so dropping it deletes the row. The key is
    // the upper-case dotted name: "drop sequence a.s1" looks for A.S1. When no row matches,
    // nothing is deleted and no error is raised.
    if (first == QLatin1String("DROP") && isW(1, "SEQUENCE") && !m_pg) {
        QString name;
        int j = sequenceName(2, name);
        if (j != m_n)
            fail(QStringLiteral("DROP SEQUENCE"));
        m_res.sql = QStringLiteral("DELETE FROM PCR1_SEQUENCE WHERE NAME = ") + sqlLiteral(name);
        return m_res;
    }
    m_ddl = first == QLatin1String("DROP") || first == QLatin1String("ALTER");
    // Notes where each WITH query opens, for the lookup of names and types. In "WITH A (X) AS
    // (SELECT ...), B AS (...)" the column list (X) is jumped over and A maps to the '(' after AS.
    // An unexpected shape just ends the collection; it is not an error here.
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
    // findTextColumns() starts reading at token 1 and so needs SELECT as token 0; that is why WITH
    // and parenthesised queries do not call it.
    if (first == QLatin1String("SELECT") || first == QLatin1String("WITH") || isSym(0, "(")) {
        m_res.kind = SqliteStatement::Kind::Query;
        if (first == QLatin1String("SELECT"))
            findTextColumns();
    }
    // Runs before range(), because it decides which tokens are left out of the text and where a
    // LIMIT goes. After a dot, ROWNUM is a column of that name and not the pseudocolumn.
    for (int k = 0; k < m_n; ++k)
        if (isW(k, "ROWNUM") && !isSym(k - 1, "."))
            rownumLimit(k);
    m_res.sql = range(0, m_n).trimmed();
    return m_res;
}

// WHERE ... ROWNUM <= n (< n, = 1) as a condition ANDed to the others of a query block that
// neither orders, groups nor aggregates: Oracle numbers the rows as the block yields them, so
// the condition is a LIMIT on the block. Anything else is refused naming ROWNUM.
void Translator::rownumLimit(int r) {
    // fail() throws, so each test below can take for granted that the previous ones passed.
    auto refuse = [&](const QString& why) {
        fail(QStringLiteral("ROWNUM %1 (posição %2)").arg(why).arg(offsetOf(r)));
    };
    const int s = scopeOf(r);
    if (s < 0 || !isW(s, "SELECT"))
        refuse(QStringLiteral("fora de um SELECT"));
    // The condition has to follow WHERE or AND directly, which keeps out NOT ROWNUM, a
    // parenthesised condition and ROWNUM written on the right of the comparison.
    const bool whereBefore = isW(r - 1, "WHERE");
    if (!whereBefore && !isW(r - 1, "AND"))
        refuse(QStringLiteral("que não é uma condição ligada por AND no WHERE"));
    // tok() gives an empty symbol past the end, so a statement cut short after "ROWNUM <=" is
    // refused below instead of being read out of bounds.
    const Tok& n = tok(r + 2);
    if (!(isSym(r + 1, "<=") || isSym(r + 1, "<") || isSym(r + 1, "=")) ||
        !(n.kind == SqlToken::Number || n.kind == SqlToken::Bind))
        refuse(QStringLiteral("que não é ROWNUM <= n, ROWNUM < n ou ROWNUM = 1"));
    // The block ends at the ')' of its subquery or at the end of the statement. The same index is
    // the key under which the limit is stored.
    const int end = m_parent[size_t(s)] >= 0 ? match(m_parent[size_t(s)]) : m_n;
    static const QSet<QString> after{
        QStringLiteral("GROUP"),   QStringLiteral("ORDER"), QStringLiteral("HAVING"),
        QStringLiteral("UNION"),   QStringLiteral("MINUS"), QStringLiteral("INTERSECT"),
        QStringLiteral("EXCEPT"),  QStringLiteral("FETCH"), QStringLiteral("OFFSET"),
        QStringLiteral("CONNECT"), QStringLiteral("START")};
    // An aggregate collapses the rows before a LIMIT applies. SELECT COUNT(*) ... WHERE ROWNUM <=
    // 5 counts at most 5 rows in Oracle, but a LIMIT 5 would only trim the single result row and
    // leave the full count in it.
    static const QSet<QString> aggregates{QStringLiteral("COUNT"), QStringLiteral("SUM"),
                                          QStringLiteral("AVG"),   QStringLiteral("MIN"),
                                          QStringLiteral("MAX"),   QStringLiteral("LISTAGG")};
    // Oracle cuts the rows before removing duplicates, LIMIT after. For rows A, A, B and ROWNUM <=
    // 2 Oracle yields A, while DISTINCT with LIMIT 2 would yield A and B.
    if (isW(s + 1, "DISTINCT") || isW(s + 1, "UNIQUE"))
        refuse(QStringLiteral("com DISTINCT no mesmo SELECT (use uma subconsulta)"));
    int where = -1;
    // Reads only the block's own level: parentheses and CASE are jumped over, so an ORDER BY or OR
    // inside a subquery does not count. ORDER BY at this level is refused because Oracle cuts
    // before sorting and LIMIT after. OR matters only from WHERE on, where ROWNUM would bind just
    // one side of it while a LIMIT binds the whole block.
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
            refuse(QStringLiteral("com %1 no mesmo SELECT (use uma subconsulta ordenada)").arg(tok(k).up));
        else if (where >= 0 && (isW(k, "OR") || (isW(k, "ROWNUM") && k != r)))
            refuse(QStringLiteral("com OR ou outro ROWNUM na mesma condição"));
    }
    // Something else after the number means it was only part of an expression, as in ROWNUM <= 5 +
    // 1, and taking 5 as the limit would be wrong.
    const int next = r + 3;
    if (!(next == end || isW(next, "AND") || (isW(next, "FOR") && isW(next + 1, "UPDATE"))))
        refuse(QStringLiteral("que não é uma condição ligada por AND no WHERE"));
    // For <= the operand is the limit as written. ROWNUM < 11 gives 10 and ROWNUM < 1 gives 0;
    // with a bind the subtraction is left to the database, as in (:N - 1). Equality keeps one row
    // when the value is 1 and none otherwise, because the number 2 is only handed out after a row
    // numbered 1 has been accepted.
    QString limit = n.text;
    if (isSym(r + 1, "<"))
        limit = n.kind == SqlToken::Number ? QString::number(std::max(0LL, n.text.toLongLong() - 1))
                                           : QStringLiteral("(%1 - 1)").arg(n.text);
    else if (isSym(r + 1, "="))
        limit = n.text == QLatin1String("1") ? QStringLiteral("1")
                : n.kind == SqlToken::Number
                    ? QStringLiteral("0") // ROWNUM = 2 never holds
                    : QStringLiteral("CASE WHEN %1 = 1 THEN 1 ELSE 0 END").arg(n.text);
    // toLongLong() reads 2.5 as 0, but the refusal comes before that limit is stored.
    if (n.kind == SqlToken::Number && n.text.contains(QLatin1Char('.')))
        refuse(QStringLiteral("com número não inteiro"));
    // The condition leaves the text together with one connecting word, so that what remains is
    // still valid. "WHERE ROWNUM <= 5 AND A = 1" loses the AND after it and becomes "WHERE A = 1";
    // "WHERE A = 1 AND ROWNUM <= 5" loses the AND before it; alone, it takes the WHERE along.
    m_limits[end] = limit;
    for (int k = r; k < r + 3; ++k)
        m_skip.insert(k);
    if (whereBefore && isW(next, "AND"))
        m_skip.insert(next);
    else
        m_skip.insert(r - 1); // the WHERE with nothing left, or the AND before
}

// BEGIN <one statement>; [COMMIT;] END;
SqliteStatement Translator::block() {
    // Walks back from the last token to the END of the block, passing an optional '/', then ';',
    // then a label. In "BEGIN P(1); END P; /" it passes '/', ';' and P, and stops at END.
    int j = m_n - 1;
    if (isSym(j, "/"))
        --j;
    if (isSym(j, ";"))
        --j;
    if (j > 0 && tok(j).kind == SqlToken::Word && !isW(j, "END") && isW(j - 1, "END"))
        --j; // END label
    if (!isW(j, "END"))
        fail(QStringLiteral("bloco PL/SQL sem END"));
    // Half-open token ranges, one per statement, without the ';'. A last statement that lacks its
    // ';' is still taken, after the loop.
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
    // A final COMMIT is taken out before statements are counted, so "BEGIN P(1); COMMIT; END;"
    // still holds a single one. Anywhere else COMMIT is refused with the control words below.
    if (!stmts.empty() && stmts.back().second - stmts.back().first == 1 &&
        isW(stmts.back().first, "COMMIT")) {
        m_res.commitAfter = true;
        stmts.pop_back();
    }
    // An empty block or a lone NULL has nothing to execute. commitAfter keeps its value here:
    // "BEGIN NULL; COMMIT; END;" gives kind Nothing with commitAfter set.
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
    // All the statements are checked before their number is, so a block with an IF or an
    // assignment is refused for that construct and not for having several statements.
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
    // What is left must be a procedure name, and a reserved word cannot be one.
    if (keywords().contains(first.up))
        fail(QStringLiteral("bloco PL/SQL com %1").arg(first.up));
    // A procedure call: name[.name[.name]] [( args )]
    QStringList names{first.up};
    // Only unquoted words extend the name; k stops at the first token after it.
    int k = s + 1;
    while (k + 1 < e && isSym(k, ".") && tok(k + 1).kind == SqlToken::Word) {
        names << tok(k + 1).up;
        k += 2;
    }
    if (names.size() > 3)
        fail(QStringLiteral("nome com mais de três partes: %1").arg(names.join(QLatin1Char('.'))));
    // The '(' must close on the last token of the statement, or without '(' the name must be all
    // of it. Otherwise "P(1) + 2" would run as P(1) and lose the rest.
    const bool paren = k < e && isSym(k, "(");
    if ((paren && match(k) != e - 1) || (!paren && k != e))
        fail(QStringLiteral("bloco PL/SQL que não é uma só chamada de procedimento"));
    // Set before call(), so the routine is translated as a procedure of a block. The outcome is a
    // SELECT without FROM, accepted by both backends, that runs the routine as an expression.
    m_inBlock = true;
    QString sql;
    call(QString(), names, k, paren, sql);
    m_res.kind = SqliteStatement::Kind::Call;
    m_res.sql = QStringLiteral("SELECT ") + sql;
    return m_res;
}

// Reads a dotted name from token i into `name`, in upper case, and returns the index after it. For
// "DROP SEQUENCE a.s1" and i = 2 the name is A.S1 and the result 5. It does not refuse what
// follows; the caller has to compare the result with the end it expects.
int Translator::sequenceName(int i, QString& name) {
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

// Moves i past the modifiers to the word naming the object. Tables are translated the same way for
// both backends up to the column types; sequences, indexes and views go to the method of the
// backend, which starts from that word.
SqliteStatement Translator::create() {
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
    const bool index = isW(i, "INDEX") || (isW(i, "UNIQUE") && isW(i + 1, "INDEX"));
    if (!isW(i, "SEQUENCE") && !index && !isW(i, "VIEW"))
        fail(QStringLiteral("CREATE %1").arg(i < m_n ? tok(i).up : QString()));
    if (isW(i, "VIEW") && i + 1 >= m_n)
        fail(QStringLiteral("CREATE VIEW sem o nome da visão"));
    return m_pg ? createOnPostgres(i, orReplace) : createOnSqlite(i, orReplace);
}

// Oracle keeps the definition and gives each session its own rows. Elsewhere each session
// creates its own table from the definition (the backend keeps the definitions); a list
// that empties itself at commit has no twin on SQLite, so only PRESERVE ROWS is taken.
SqliteStatement Translator::createSessionTable(int i) {
    // The schema is required because the definition is registered as SCHEMA.TABLE, and so is a
    // column list: CREATE ... AS SELECT is not taken.
    if (!(tok(i).kind == SqlToken::Word && isHostSchema(tok(i).up) && isSym(i + 1, ".") &&
          tok(i + 2).kind == SqlToken::Word && isSym(i + 3, "(")))
        fail(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE: nome ESQUEMA.TABELA esperado"));
    const QStringList names{tok(i).up, tok(i + 2).up};
    // Exactly four words may follow the ')', at q + 1 to q + 4, so any storage clause is refused
    // as well.
    const int q = match(i + 3);
    if (!(q + 5 == m_n && isW(q + 1, "ON") && isW(q + 2, "COMMIT") && isW(q + 3, "PRESERVE") &&
          isW(q + 4, "ROWS")))
        fail(QStringLiteral("CREATE GLOBAL TEMPORARY TABLE sem ON COMMIT PRESERVE ROWS"));
    // Moving the end lets createTable() see a statement that stops at ')'; otherwise it would
    // refuse the ON that follows. The matches stay valid, since only tokens after q are cut off.
    m_n = q + 1; // the columns only
    createTable(i);
    m_res.sessionTable = names.join(QLatin1Char('.'));
    // createTable() left a complete CREATE TABLE in m_res.sql. Only the part from the first '(' is
    // kept, and the name is written again for the session's own table.
    const QString columns = m_res.sql.mid(m_res.sql.indexOf(QLatin1Char('(')));
    // PostgreSQL does not allow an ordinary schema on a temporary table, so the schema becomes a
    // prefix: A.T turns into A__T. SQLite keeps the dot inside one quoted name, "A.T". IF NOT
    // EXISTS lets the definition run again in a session that already has the table.
    if (m_pg)
        m_res.sql = QStringLiteral("CREATE TEMPORARY TABLE IF NOT EXISTS ") +
                    names.join(QStringLiteral("__")) + QLatin1Char(' ') + columns +
                    QStringLiteral(" ON COMMIT PRESERVE ROWS");
    else
        m_res.sql = QStringLiteral("CREATE TEMP TABLE IF NOT EXISTS ") +
                    sqlQuotedName(sqliteObjectName(names)) + QLatin1Char(' ') + columns;
    return m_res;
}

// Starts at the first token of the table name. Without a column list, as in CREATE TABLE ... AS
// SELECT, the rest is translated as it comes. With one, each element is rewritten on its own and
// the list put together again, because a column can add a CHECK that has to come after the others.
SqliteStatement Translator::createTable(int i) {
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
    // Empty pieces are kept so that a stray comma, as in "A NUMBER,,B NUMBER", is refused and not
    // silently swallowed.
    for (const auto& [b, e] : commaList(p + 1, q, true)) {
        if (b == e)
            fail(QStringLiteral("CREATE TABLE: definição vazia"));
        pieces << element(b, e, checks);
    }
    // Only the first word after ')' is examined; when it is a storage word everything from there
    // on is dropped, as the text below is rebuilt only up to the ')'.
    if (q + 1 < m_n && !(tok(q + 1).kind == SqlToken::Word && storageWords().contains(tok(q + 1).up)))
        fail(QStringLiteral("CREATE TABLE ... %1").arg(tok(q + 1).text));
    // The checks go last because SQLite takes no column definition after a table constraint.
    m_res.sql = QStringLiteral("CREATE TABLE") + name + tok(p).lead + QLatin1Char('(') +
                (pieces + checks).join(QLatin1Char(',')) + tok(q).lead + QLatin1Char(')');
    return m_res;
}

// One element of CREATE TABLE: a table constraint, or a column with its declared type kept.
QString Translator::element(int b, int e, QStringList& checks) {
    static const QSet<QString> constraintWords{QStringLiteral("CONSTRAINT"), QStringLiteral("PRIMARY"),
                                               QStringLiteral("UNIQUE"), QStringLiteral("FOREIGN"),
                                               QStringLiteral("CHECK")};
    const Tok& c = tok(b);
    // A quoted name such as "CHECK" is not of kind Word and is therefore read as a column.
    if (c.kind == SqlToken::Word && constraintWords.contains(c.up))
        return range(b, e);
    if ((c.kind != SqlToken::Word && c.kind != SqlToken::Quoted) || b + 1 >= e ||
        tok(b + 1).kind != SqlToken::Word)
        fail(QStringLiteral("CREATE TABLE: coluna '%1'").arg(c.text));
    const QString column = c.up;
    QString type = tok(b + 1).up;
    int k = b + 2;
    // The only type read as two words. Without moving k, PRECISION would be written a second time
    // by range(k, e).
    if (type == QLatin1String("DOUBLE") && isW(k, "PRECISION")) {
        type += QStringLiteral(" PRECISION");
        ++k;
    }
    // Gathers the arguments without the length unit: NUMBER(10,2) gives 10 and 2, VARCHAR2(30
    // CHAR) gives 30, and NUMBER(*,0) keeps the asterisk. Any other token inside the parentheses
    // refuses the type.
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
    // Rebuilt from the parsed parts, so case and spacing are uniform: "varchar2( 30 char )"
    // becomes VARCHAR2(30).
    const QString declared =
        args.isEmpty() ? type : type + QLatin1Char('(') + args.join(QLatin1Char(',')) + QLatin1Char(')');
    // PostgreSQL gets a type of its own and no added check. What follows the type, such as DEFAULT
    // or NOT NULL, goes through range() in both backends.
    if (m_pg)
        return c.lead + c.text + tok(b + 1).lead + postgresType(type, args) + range(k, e);
    // SQLite does not enforce a declared length, so the limit becomes a CHECK, handed back through
    // `checks` for the caller to place.
    const QString check = sqliteValueCheck(column, type, args, declared);
    if (!check.isEmpty())
        checks << check;
    return c.lead + c.text + tok(b + 1).lead + declared + range(k, e);
}

// Columns of the outer select list whose value is text by construction, so a TO_CHAR that
// happens to look like a stored date is not reported as a date.
void Translator::findTextColumns() {
    // Walks the select list item by item and notes the final name of each one that is text. In
    // "SELECT TO_CHAR(D) AS DIA, N FROM T" the first item starts with a text function, so DIA is
    // noted; N is a single token and is not.
    static const QSet<QString> textFunctions{
        QStringLiteral("TO_CHAR"), QStringLiteral("RPAD"),   QStringLiteral("LPAD"),
        QStringLiteral("SUBSTR"),  QStringLiteral("TRIM"),   QStringLiteral("LTRIM"),
        QStringLiteral("RTRIM"),   QStringLiteral("UPPER"),  QStringLiteral("LOWER"),
        QStringLiteral("REPLACE"), QStringLiteral("INITCAP")};
    int b = 1;
    if (isW(b, "DISTINCT") || isW(b, "ALL"))
        ++b;
    // Goes one step past the last token so that the last item is also closed when there is no
    // FROM. Commas and FROM inside parentheses or CASE are jumped over, as in EXTRACT(YEAR FROM
    // D).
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
            // Only a || at the item's own level makes it text; in F(A || B) the result type is
            // that of F.
            for (int j = b; j < e && !text; ++j) {
                if (isSym(j, "(") || isW(j, "CASE"))
                    j = match(j);
                else if (isSym(j, "||"))
                    text = true;
            }
            // An item without an alias usually ends in ')', which is not a name. The tests also
            // leave out a qualified column after a dot and a closing END.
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

} // namespace pcr1::db::oracle

namespace pcr1::db {

using oracle::Translator;

namespace {
// Entries must be in upper case, since isHostSchema() converts the name it receives before looking
// it up.
const QSet<QString>& hostSchemas() {
    static const QSet<QString> s{QStringLiteral("VEXOR"),     QStringLiteral("VEXOR_PEC"),
                                 QStringLiteral("VEXOR_VEN"), QStringLiteral("VEXOR_PCP"),
                                 QStringLiteral("VEXOR_MAT"), QStringLiteral("VEXOR_FIS"),
                                 QStringLiteral("VEXOR_FRO")};
    return s;
}
} // namespace

bool isHostSchema(const QString& name) {
    return hostSchemas().contains(name.toUpper());
}

// One flat name for a routine, without dots: a, pkg, calc becomes A__PKG__CALC.
QString sqliteRoutineName(const QStringList& parts) {
    QStringList up;
    for (const QString& p : parts)
        up << p.trimmed().toUpper();
    return up.join(QStringLiteral("__"));
}

// The first part stays a schema and the others merge, as PostgreSQL has no packages: a, pkg, calc
// becomes A.PKG__CALC. A single part comes back without a schema, and an empty list gives an empty
// string.
QString postgresRoutineName(const QStringList& parts) {
    QStringList up;
    for (const QString& p : parts)
        up << p.trimmed().toUpper();
    if (up.size() < 2)
        return up.join(QString());
    return up.first() + QLatin1Char('.') + up.mid(1).join(QStringLiteral("__"));
}

// The dot is part of one SQLite identifier here, so the result has to be quoted when it is put
// into SQL, as createSessionTable() does.
QString sqliteObjectName(const QStringList& parts) {
    QStringList up;
    for (const QString& p : parts)
        up << p.trimmed().toUpper();
    return up.join(QLatin1Char('.'));
}

std::shared_ptr<const SqliteStatement>
TranslationCache::get(const QString& oracleSql, const QSet<QString>& dateBinds,
                      const std::function<SqliteStatement()>& translate) {
    // A date bind can make the same text translate differently.
    QString key = oracleSql;
    // Sorted because a QSet has no fixed order and the same binds must always give the same key.
    // The null character keeps the names apart from the statement's own text.
    if (!dateBinds.isEmpty()) {
        QStringList names = dateBinds.values();
        names.sort();
        key += QChar(0) + names.join(QLatin1Char(','));
    }
    {
        std::lock_guard lock(m_mutex);
        auto it = m_entries.constFind(key);
        if (it != m_entries.constEnd())
            return it.value();
    }
    // Translated outside the lock, so one long statement does not hold up the others. Two threads
    // may translate the same text at once, and the later insert replaces the earlier. If the
    // translation throws, nothing is cached and the next call tries again.
    auto result = std::make_shared<const SqliteStatement>(translate());
    std::lock_guard lock(m_mutex);
    // The whole cache is emptied rather than its oldest entries. Callers holding a result are not
    // affected: each shares ownership of its statement.
    if (m_entries.size() > 4000)
        m_entries.clear();
    m_entries.insert(key, result);
    return result;
}

void TranslationCache::clear() {
    std::lock_guard lock(m_mutex);
    m_entries.clear();
}

OracleToSqlite::OracleToSqlite(RoutineProbe isRoutine,
                               std::function<QString(const QString&, const QString&)> columnType)
    : m_isRoutine(std::move(isRoutine)), m_columnType(std::move(columnType)) {}

SqliteStatement OracleToSqlite::translateUncached(const QString& oracleSql, const RoutineProbe& isRoutine,
                                                  const SqlTyping& typing) {
    // Translator keeps references to the probe and the typing, not copies, so both must outlive
    // run().
    return Translator(oracleSql, isRoutine, typing).run();
}

std::shared_ptr<const SqliteStatement> OracleToSqlite::translate(const QString& oracleSql,
                                                                 const QSet<QString>& dateBinds) {
    return m_cache.get(oracleSql, dateBinds, [&] {
        return translateUncached(oracleSql, m_isRoutine, SqlTyping{m_columnType, dateBinds});
    });
}

OracleToPostgres::OracleToPostgres(std::function<QString(const QString&, const QString&)> columnType)
    : m_columnType(std::move(columnType)) {}

SqliteStatement OracleToPostgres::translateUncached(const QString& oracleSql, const SqlTyping& typing,
                                                    const QSet<QString>& sessionTables) {
    // PostgreSQL takes no routine probe from its caller, but Translator wants a reference to one,
    // so every call shares this default-constructed object.
    static const OracleToSqlite::RoutineProbe none;
    return Translator(oracleSql, none, typing, true, &sessionTables).run();
}

void OracleToPostgres::addSessionTable(const QString& name) {
    {
        std::lock_guard lock(m_mutex);
        // Returns early when the name is already known, so that repeating a definition does not
        // throw away the cached translations.
        if (m_sessionTables.contains(name.toUpper()))
            return;
        m_sessionTables.insert(name.toUpper());
    }
    // Statements translated before the name was known treated it as an ordinary table and must be
    // translated again. The lock above is released first, so the two mutexes are not held
    // together.
    m_cache.clear();
}

std::shared_ptr<const SqliteStatement> OracleToPostgres::translate(const QString& oracleSql,
                                                                   const QSet<QString>& dateBinds) {
    return m_cache.get(oracleSql, dateBinds, [&] {
        // A copy taken under the lock: the translation then runs without holding it, and the
        // pointer given to Translator stays valid until the call returns.
        QSet<QString> sessionTables;
        {
            std::lock_guard lock(m_mutex);
            sessionTables = m_sessionTables;
        }
        return translateUncached(oracleSql, SqlTyping{m_columnType, dateBinds}, sessionTables);
    });
}

} // namespace pcr1::db
