// Expressions and names, as both translations rewrite them: operators, calls, host objects and
// routines, sequences, (+) joins.

#include "platform/db/OracleTranslation.h"

namespace pcr1::db::oracle {

// Translates tokens [b, e) by calling item repeatedly; each call appends its output and returns
// the index of the next token to read. The lookup in m_limits uses e, the token that closes the
// query block, so a row limit lands after the block's last clause: just before its ')' in a
// subquery, or at the end of the text at the top level. The entry is erased once written, so a
// second pass ending at the same token cannot write it twice.
QString Translator::range(int b, int e) {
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

// True when token i can begin an operand. A word outside keywords() counts as a name or a
// function, and CASE is the one keyword let in because it opens an expression. item and product
// rely on this to decide what goes through the expression parser.
bool Translator::termStart(int i) const {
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

// Translates the construct starting at i and returns the index after it, or e when the rest of the
// range is to be dropped. The order of the tests matters: clauses spelled with unreserved words
// must be recognised before termStart, which would take them for plain names.
int Translator::item(int i, int e, QString& out) {
    // Tokens in m_skip leave no trace in the output, not even the space before them.
    if (m_skip.contains(i))
        return i + 1;
    const Tok& t = tok(i);
    // Returning e abandons everything from the first storage word to the end of this range, so in
    // DDL nothing after that word within the range is translated.
    if (m_ddl && t.kind == SqlToken::Word && storageWords().contains(t.up))
        return e;
    // OFFSET and FETCH may also be column names, so the token after them decides. Only the SQLite
    // translation rewrites them; PostgreSQL reads both clauses itself.
    if (!m_pg &&
        ((isW(i, "OFFSET") && (tok(i + 1).kind == SqlToken::Number || tok(i + 1).kind == SqlToken::Bind)) ||
         (isW(i, "FETCH") && (isW(i + 1, "FIRST") || isW(i + 1, "NEXT")))))
        return rowLimit(i, out);
    // Clauses with no counterpart: their words are not reserved, so they are told by what
    // follows them.
    if (isW(i, "MODEL") &&
        (isW(i + 1, "DIMENSION") || isW(i + 1, "PARTITION") || isW(i + 1, "RETURN") || isW(i + 1, "MAIN") ||
         isW(i + 1, "REFERENCE") || isW(i + 1, "IGNORE") || isW(i + 1, "KEEP") || isW(i + 1, "UNIQUE")))
        fail(QStringLiteral("MODEL (posição %1)").arg(offsetOf(i)));
    if ((isW(i, "PIVOT") || isW(i, "UNPIVOT")) &&
        (isSym(i + 1, "(") || isW(i + 1, "INCLUDE") || isW(i + 1, "EXCLUDE") || isW(i + 1, "XML")))
        fail(QStringLiteral("%1 (posição %2)").arg(tok(i).up).arg(offsetOf(i)));
    // A sign begins an operand only when no operand ends just before it: in "(-1" the minus
    // belongs to the 1. Everything that starts an expression goes through additive, so that sums
    // and || are seen whole and not token by token.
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
        // Both words are dropped by stepping over two tokens. The test for a dot keeps a name such
        // as DUAL.X, where DUAL is a qualifier.
        if (m_pg && w == QLatin1String("FROM") && isW(i + 1, "DUAL") && !isSym(i + 2, "."))
            return i + 2; // PostgreSQL selects without FROM
        if (w == QLatin1String("ORDER") && isW(i + 1, "SIBLINGS"))
            fail(QStringLiteral("ORDER SIBLINGS BY"));
        if (w == QLatin1String("FOR") && isW(i + 1, "UPDATE") && !m_pg)
            return e; // SQLite locks the whole database for writing; nothing to lock per row
        // Only PostgreSQL gets this far, since the SQLite case has already returned. FOR UPDATE is
        // written, and WAIT with its number is stepped over.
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
        // These words get their own meaning only in DDL. ENABLE and DISABLE are constraint states
        // and simply vanish, while a DEFAULT expression needs the treatment in defaultValue.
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

// The counterpart of termStart: true when token i can close an operand, which makes a following +
// or - a binary operator. END counts because it closes a CASE, whereas a keyword such as SELECT
// does not, so the minus in "SELECT -1" is a sign. An index outside the statement gives false, so
// a leading sign is unary too.
bool Translator::operandEnds(int i) const {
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
QString Translator::oracleText(int b, int e) const {
    QString s;
    for (int k = b; k < e && k < m_n; ++k)
        s += (k == b ? QString() : tok(k).lead) + tok(k).text;
    return s.simplified();
}

// Stops the translation when a sum cannot be typed. Date arithmetic becomes a function call and
// number arithmetic stays an operator, so a wrong guess would give a wrong result without any
// error.
[[noreturn]] void Translator::cannotTell(int b, int e) const {
    throw DbError(QStringLiteral("Não é possível saber se '%1' (posição %2) é uma data ou um número: "
                                 "a coluna não está em nenhuma tabela conhecida do comando")
                      .arg(oracleText(b, e))
                      .arg(offsetOf(b)));
}

// One operand of a sum: signs, then terms joined by * and /. Returns its end.
int Translator::product(int i, int e, QString& out) {
    // The text written begins with the space that stood before token i, and additive strips
    // exactly that much. Each / inserts its own factor, so a/b/c becomes "a * 1.0/b * 1.0/c",
    // which still groups from left to right. The loop reads signs again after every operator, so
    // "a * -b" is accepted.
    int j = i;
    for (;;) {
        while (j < e && isSign(j)) {
            out += tok(j).lead + tok(j).text;
            ++j;
        }
        // Reached when an operator or sign has nothing after it that could be an operand, or when
        // the range ends there.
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
int Translator::additive(int i, int e, QString& out) {
    // The leading space is set aside and put back only at the end. Otherwise a wrapped result
    // would carry it inside the call, as in "ORA_DATE_DIFF( a, b)".
    const QString lead = tok(i).lead;
    QString acc;
    int j = product(i, e, acc);
    acc = acc.mid(lead.size());
    // A single operand needs no types at all, so it is passed on before any type is looked up.
    if (!(j < e && isAddOp(j))) {
        out += lead + acc;
        return j;
    }
    // Pending operands of a run of ||. They are held back so that a || b || c becomes one call
    // with three arguments; the list is turned into text when a + or - follows, or at the end.
    QStringList concat;
    Ty accTy = Ty::Other;
    bool typed = false;
    const int accB = i;
    // Each turn folds one operator and its right operand into acc, and accTy follows the type of
    // the result so far. For example "d2 - d1 + 1" with two dates first becomes ORA_DATE_DIFF(d2,
    // d1), now a number, and then has " + 1" appended as ordinary arithmetic.
    while (j < e && isAddOp(j)) {
        const int op = j;
        const int k = j + 1;
        if (k >= e || !(termStart(k) || isSign(k)))
            fail(QStringLiteral("operando de '%1' na posição %2").arg(tok(op).text).arg(offsetOf(op)));
        QString rhs;
        j = product(k, e, rhs);
        rhs = rhs.mid(tok(k).lead.size());
        if (isSym(op, "||")) {
            // The first || takes all that was built so far as one argument, so "a + 1 || b" joins
            // the sum with b, as the left-to-right rule demands.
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
        // The left type is looked up only at the first + or -. If it is still unset there, no
        // operator came before, so [accB, op) is exactly the first operand. A pure concatenation
        // therefore never fails for want of a column type.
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
                throw DbError(
                    QStringLiteral("ORA-00975: data + data não é permitido (posição %1)").arg(offsetOf(op)));
            acc = fn("ORA_DATE_DIFF", acc, rhs);
            accTy = Ty::Number;
        } else if (accTy == Ty::Date) {
            // A date minus an unknown may mean days taken off or a difference of two dates, so it
            // is refused. With + the unknown must be a number of days, because two dates cannot be
            // added.
            if (r == Ty::Unknown && !plus)
                cannotTell(k, j);
            acc = fn(plus ? "ORA_DATE_PLUS" : "ORA_DATE_MINUS", acc, rhs);
        } else if (r == Ty::Date) {
            if (plus) {
                // The arguments change places because the date comes first in the call: "1 + d"
                // becomes ORA_DATE_PLUS(d, 1). An untyped left operand is accepted here for the
                // same reason, as it cannot be a date.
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
            // Neither side is a date or unknown here, so the operator stays with its original
            // spacing and the result counts as a number.
            acc += tok(op).lead + tok(op).text + tok(k).lead + rhs;
            accTy = Ty::Number;
        }
    }
    if (!concat.isEmpty())
        acc = concatCall(concat);
    out += lead + acc;
    return j;
}

// PostgreSQL's CONCAT skips NULL arguments and gives '' when all of them are NULL. NULLIF turns
// that '' back into NULL, which is what Oracle's || yields for it.
QString Translator::concatCall(const QStringList& args) const {
    if (m_pg)
        return QStringLiteral("NULLIF(CONCAT(") + args.join(QStringLiteral(", ")) + QStringLiteral("), '')");
    return QStringLiteral("ORA_CONCAT(") + args.join(QStringLiteral(", ")) + QLatin1Char(')');
}

// Translates one operand without any operator around it and returns the index after it. The
// callers shown check termStart first, so a symbol arriving here is an opening parenthesis.
int Translator::term(int i, int e, QString& out) {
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
        // A (+) found at this point was not rewritten as a LEFT JOIN, and its + would otherwise be
        // read as a sign with no operand.
        if (isSym(i + 1, "+") && isSym(i + 2, ")"))
            fail(QStringLiteral("junção externa (+) (use LEFT JOIN)"));
        // The inner range ends at the closing parenthesis itself, which is the position range
        // looks up for a row limit belonging to this subquery.
        const int m = match(i);
        out += t.lead + QLatin1Char('(') + range(i + 1, m) + tok(m).lead + QLatin1Char(')');
        // The token index in the name keeps several unnamed subqueries of one statement apart.
        if (m_pg && unnamedDerivedTable(i, m))
            out += QStringLiteral(" PCR1_SUBCONSULTA_%1").arg(i); // PostgreSQL wants a name
        return m + 1;
    }
    case SqlToken::Word:
        // match gives the END of this CASE. The body goes through range, so its conditions and
        // results are translated like any other text.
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
        // SQLite holds dates as text with a time, so DATE '2024-01-15' becomes '2024-01-15
        // 00:00:00'. The closing quote is cut off, the time added and a quote written again.
        // Without the time, comparing it as text with a stored midnight would not match.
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

// The statement as written, tokens [b, e) with the space between them.
QString Translator::raw(int b, int e) const {
    QString out;
    for (int k = b; k < e && k < m_n; ++k)
        out += tok(k).lead + tok(k).text;
    return out;
}

// A name: word or quoted parts joined by dots, possibly a call.
int Translator::chain(int i, int e, QString& out) {
    // parts holds the token index of each part and j ends just past the last one. A * can only be
    // the final part, as in T.*, so the loop stops there.
    std::vector<int> parts{i};
    int j = i + 1;
    while (j + 1 < e && isSym(j, ".") &&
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

    // The pseudocolumn must be an unquoted word after a one- or two-part name: S.SEQ.NEXTVAL on
    // SQLite becomes ORA_NEXTVAL with the name S.SEQ passed as a literal. This test comes before
    // the schema test, which would take the three parts for a routine.
    if ((np == 2 || np == 3) && (last == QLatin1String("NEXTVAL") || last == QLatin1String("CURRVAL")) &&
        tok(parts.back()).kind == SqlToken::Word) {
        // Only NEXTVAL sets the flag, and once set it stays set for the whole statement. CURRVAL
        // does not advance the sequence.
        m_res.drawsSequence = m_res.drawsSequence || last == QLatin1String("NEXTVAL");
        const QString seq = names.mid(0, np - 1).join(QLatin1Char('.'));
        if (m_pg)
            out +=
                t.lead +
                (last == QLatin1String("NEXTVAL") ? QStringLiteral("nextval(") : QStringLiteral("currval(")) +
                sqlLiteral(seq) + QLatin1Char(')');
        else
            out += t.lead +
                   (last == QLatin1String("NEXTVAL") ? QStringLiteral("ORA_NEXTVAL(")
                                                     : QStringLiteral("ORA_CURRVAL(")) +
                   sqlLiteral(seq) + QLatin1Char(')');
        return j;
    }
    const bool schema = np >= 2 && t.kind == SqlToken::Word && isHostSchema(names[0]);
    if (schema) {
        if (np > 3)
            fail(QStringLiteral("nome com mais de três partes: %1").arg(names.join(QLatin1Char('.'))));
        if (np == 3 && last == QLatin1String("*")) {
            out += t.lead + sqlQuotedName(sqliteObjectName(names.mid(0, 2))) + QStringLiteral(".*");
            return j;
        }
        // Oracle lets a function be called without parentheses, so S.X can be a table or a
        // routine. A name right after a table word is a table. Otherwise parentheses, a third
        // part, being inside a block, or a positive answer from m_probe make it a routine. The
        // second source in "FROM S.A, S.B" follows a comma, so for it the probe is what decides.
        const bool table = np == 2 && tablePosition(i);
        if (!table && (paren || np == 3 || m_inBlock || (m_probe && m_probe(sqliteRoutineName(names)))))
            return call(t.lead, names, j, paren, out);
        // A table known to belong to the session lives in PostgreSQL's pg_temp schema, with its
        // own schema folded into the name: S.T becomes pg_temp.S__T.
        if (m_pg && np == 2 && m_sessionTables && m_sessionTables->contains(names.join(QLatin1Char('.')))) {
            out += t.lead + QStringLiteral("pg_temp.") + names.join(QStringLiteral("__"));
        } else if (m_pg) {
            for (int k = i; k < j; ++k)
                out += tok(k).lead + tok(k).text;
        } else {
            out += t.lead + sqlQuotedName(sqliteObjectName(names));
        }
        return j;
    }
    if (np == 1 && t.kind == SqlToken::Word) {
        const QString& w = names[0];
        // In "INSERT INTO T (A, B)" the parenthesis opens a column list, so a name in table
        // position is not treated as a call.
        if (paren && !tablePosition(i)) {
            if (w == QLatin1String("LISTAGG"))
                fail(QStringLiteral("LISTAGG (junte os textos no programa)"));
            if (w == QLatin1String("TRIM")) {
                for (int k = j + 1; k < match(j); ++k)
                    if (isW(k, "FROM") || isW(k, "LEADING") || isW(k, "TRAILING") || isW(k, "BOTH"))
                        fail(QStringLiteral("TRIM(... FROM ...)"));
            }
            // PostgreSQL has no DECODE or NVL2, and its GREATEST and LEAST skip NULLs where Oracle
            // returns NULL, so passing these names through would fail or change results.
            if (m_pg && (w == QLatin1String("DECODE") || w == QLatin1String("NVL2") ||
                         w == QLatin1String("GREATEST") || w == QLatin1String("LEAST")))
                return caseOf(w, i, j, out);
            // A function missing from the map keeps its name as written; its arguments are still
            // translated.
            const QString name = (m_pg ? postgresFunctionNames() : sqliteFunctionNames()).value(w, t.text);
            const int m = match(j);
            out += t.lead + name + tok(j).lead + QLatin1Char('(') + range(j + 1, m) + tok(m).lead +
                   QLatin1Char(')');
            return window(m + 1, e, out);
        }
        // clock_timestamp() moves on during a transaction, unlike now(), and the cast drops the
        // time zone and the fraction of a second. SYSTIMESTAMP gets the same treatment, so it has
        // no fraction here either.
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
    // Any other name, such as ALIAS.COLUMN, is copied with its original case, quotes and spacing.
    for (int k = i; k < j; ++k)
        out += tok(k).lead + tok(k).text;
    return j;
}

// OVER (...) after a call belongs to it: an operand of || or + is the whole window call.
int Translator::window(int i, int e, QString& out) {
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

// Writes a host routine call. A routine named without parentheses gets an empty pair, because the
// target needs them to see a call; then only the name is consumed and j comes back unchanged.
int Translator::call(const QString& lead, const QStringList& names, int j, bool paren, QString& out) {
    out += lead + (m_pg ? postgresRoutineName(names) : sqliteRoutineName(names)) + QLatin1Char('(');
    if (paren) {
        const int m = match(j);
        out += range(j + 1, m).trimmed() + QLatin1Char(')');
        return m + 1;
    }
    out += QLatin1Char(')');
    return j;
}

// Judges by the previous token alone. In DDL, ON comes before a table, as in "CREATE INDEX I ON
// S.T (C)"; in a query it opens a join condition, where S.F(...) must remain a call.
bool Translator::tablePosition(int i) const {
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

// DEFAULT <expr> in DDL: SQLite wants anything but a literal in parentheses.
int Translator::defaultValue(int i, int e, QString& out) {
    out += tok(i).lead + tok(i).text;
    int j = i + 1;
    // A signed number is still a literal to SQLite, so "DEFAULT -1" is written without
    // parentheses.
    if ((isSym(j, "-") || isSym(j, "+")) && j + 1 < e && tok(j + 1).kind == SqlToken::Number) {
        out += tok(j).lead + tok(j).text + tok(j + 1).lead + tok(j + 1).text;
        return j + 2;
    }
    if (!termStart(j))
        return j;
    const Tok& v = tok(j);
    // The empty string is kept out of the literals because it has to become NULL; it goes through
    // term and comes out as "(NULL)". DEFAULT SYSDATE becomes "DEFAULT (ORA_SYSDATE())" on SQLite.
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

// The items of tokens [b, e) split at its own commas, not those inside parentheses or CASE:
// [begin, end) of each; an empty item is kept only when asked for.
std::vector<std::pair<int, int>> Translator::commaList(int b, int e, bool keepEmpty) const {
    std::vector<std::pair<int, int>> items;
    int from = b;
    // The loop runs up to e itself, which acts as a closing comma for the last item. match lands
    // on the closing token and the loop steps past it, so "a, f(b, c), d" gives three items.
    for (int k = b; k <= e; ++k) {
        if (k < e && (isSym(k, "(") || isW(k, "CASE"))) {
            k = match(k);
            continue;
        }
        if (k == e || isSym(k, ",")) {
            if (keepEmpty || k > from)
                items.emplace_back(from, k);
            from = k + 1;
        }
    }
    return items;
}

// The query block holding the (+) at `mark`, with its comma list of sources and the (+)
// conditions of its WHERE written as LEFT JOIN ... ON: the rest of the statement as written.
// Only the plain form is taken: sources separated by commas, conditions joined by AND, each
// (+) condition naming one optional source; anything else is refused naming (+).
QString Translator::outerJoinsAsAnsi(int mark) const {
    // The later steps count on this not returning: they index with values that are valid only when
    // the check before them passed.
    auto refuse = [&](const QString& why) {
        fail(
            QStringLiteral("junção externa (+) %1 (posição %2; use LEFT JOIN)").arg(why).arg(offsetOf(mark)));
    };
    const int s = scopeOf(mark);
    if (s < 0 || !isW(s, "SELECT"))
        refuse(QStringLiteral("fora de um SELECT"));
    // A nested block ends at the parenthesis matching the one that holds it; the outermost block
    // ends with the statement.
    const int end = m_parent[size_t(s)] >= 0 ? match(m_parent[size_t(s)]) : m_n;
    static const QSet<QString> whereEnds{
        QStringLiteral("GROUP"),  QStringLiteral("ORDER"),   QStringLiteral("HAVING"),
        QStringLiteral("UNION"),  QStringLiteral("MINUS"),   QStringLiteral("INTERSECT"),
        QStringLiteral("EXCEPT"), QStringLiteral("CONNECT"), QStringLiteral("START"),
        QStringLiteral("FETCH"),  QStringLiteral("FOR"),     QStringLiteral("OFFSET")};
    // Finds the block's own FROM, WHERE and the end of its WHERE, with -1 meaning not found yet.
    // Parentheses and CASE are jumped over, so the clauses of a subquery are not mistaken for
    // those of this block.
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
    // Empty items are asked for so that a stray comma or an empty FROM is refused and not silently
    // lost.
    for (const auto& [b, e] : commaList(from + 1, where, true)) {
        if (e == b)
            refuse(QStringLiteral("com FROM vazio"));
        // The last token names the source: the alias in "S.T A", the table itself in "S.T". A
        // source ending in ')' has no name for a condition to refer to.
        const Tok& last = tok(e - 1);
        if (last.kind != SqlToken::Word && last.kind != SqlToken::Quoted)
            refuse(QStringLiteral("com subconsulta sem nome"));
        srcs.push_back({b, e, last.up, {}, {}});
    }
    QHash<QString, int> byName;
    for (int k = 0; k < int(srcs.size()); ++k)
        byName.insert(srcs[size_t(k)].name, k);

    // The conditions of the WHERE, split at its top-level ANDs (not BETWEEN's).
    std::vector<std::pair<int, int>> conds;
    int b = where + 1;
    // Set by BETWEEN and cleared by the AND that belongs to it. In "x BETWEEN 1 AND 2 AND y = 3"
    // the first AND is passed over and the second one splits, giving two conditions.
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
    // Sorts each condition: with a mark it moves to the ON of its optional source, without one it
    // stays in the WHERE. So B.X(+) = 1 limits what may join, while B.X = 1 still filters the
    // joined rows and removes those where B found no match.
    for (int c = 0; c < int(conds.size()); ++c) {
        const auto [cb, ce] = conds[size_t(c)];
        QString owner;
        QSet<QString> named;
        bool marked = false;
        for (int k = cb; k < ce; ++k) {
            if (outerJoinMark(k)) {
                marked = true;
                // k is the '(' of the mark, so the column is at k - 1, the dot at k - 2 and the
                // table or alias at k - 3. Without that qualifier there is no telling which source
                // is optional.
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
        // Only the first condition of a source queues it, so a join on two columns still gives one
        // LEFT JOIN with both conditions in its ON.
        if (o.conds.empty())
            optional.push_back(src.value());
        o.conds.push_back(c);
        // Qualifiers that are not sources of this FROM, such as those of an outer query, impose no
        // order and are left out.
        for (const QString& n : named)
            if (n != owner && byName.contains(n))
                o.deps.insert(n);
    }
    // Sources every row has first, then each optional one once the sources it names are in.
    QSet<QString> placed;
    QString fromText;
    // Commas become CROSS JOIN because a LEFT JOIN binds tighter than a comma: in "a, b LEFT JOIN
    // c ON ..." the ON could not refer to a.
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
        // Takes the first pending source whose dependencies are all placed. With A, B, C and the
        // conditions B.ID(+) = A.ID and C.ID(+) = B.ID, B goes in after A, and C only after B, so
        // no ON names a table that has not been joined yet.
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
                    // The mark is three tokens: this steps over two and the loop's own increment
                    // over the third.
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
    // Only this block's FROM and WHERE change, so "FROM A, B WHERE A.ID = B.ID(+) AND A.X = 1"
    // becomes "FROM A LEFT JOIN B ON A.ID = B.ID WHERE A.X = 1". The result is still Oracle text,
    // and the token positions held here do not describe it.
    return raw(0, from + 1) + QLatin1Char(' ') + fromText +
           (kept.isEmpty() ? QString() : QStringLiteral(" WHERE ") + kept.join(QStringLiteral(" AND "))) +
           raw(whereEnd, m_n);
}

} // namespace pcr1::db::oracle
