// The types of Oracle expressions, told from their tokens and the catalogue, for Oracle's date
// arithmetic: what a column, a call or a derived table's column holds.

#include "platform/db/OracleTranslation.h"

#include <algorithm>

namespace pcr1::db::oracle {

// Joins the types of alternative values, such as the branches of a CASE or the arguments of NVL.
// Null gives way to the other side, Date wins over the rest, and Unknown wins over what is left.
// Otherwise the first type stands, so merge(Number, Text) is Number: the callers look for a date,
// not for an exact common type.
Translator::Ty Translator::merge(Ty a, Ty b) {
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

// Gives the type of a binary step from the types of its two sides. With `+` and `-` the dates
// decide: date - date is a number of days, date + number is a date.
Translator::Ty Translator::fold(Ty a, bool concat, bool plus, Ty b) {
    if (concat)
        return Ty::Text;
    if (a == Ty::Date && b == Ty::Date)
        return Ty::Number;
    // A date minus something untold may be days or a date, so it stays Unknown. With `+` only a
    // number makes sense on the right, so date + Unknown is still a date.
    if (a == Ty::Date)
        return b == Ty::Unknown && !plus ? Ty::Unknown : Ty::Date;
    if (b == Ty::Date)
        return plus ? Ty::Date : Ty::Number;
    if (a == Ty::Unknown || b == Ty::Unknown)
        return Ty::Unknown;
    return Ty::Number;
}

// Matches by the start of the name, so that NUMBER(10) and TIMESTAMP(0) are recognised with their
// sizes still attached. A null text means that the catalogue has no such column and gives Unknown;
// a name not listed here counts as text.
Translator::Ty Translator::declaredType(const QString& declared) {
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

// The end of the term that starts at i (as term() reads it).
int Translator::termEnd(int i) const {
    // A bracketed group and a CASE are one term whatever they hold: match() gives the closing
    // token, and the term ends just after it.
    if (isSym(i, "(") || isW(i, "CASE"))
        return match(i) + 1;
    // A date literal such as DATE '2024-01-31' is two tokens. Without this case the word DATE
    // would be read as a column name and the string left over.
    if (isW(i, "DATE") && tok(i + 1).kind == SqlToken::String)
        return i + 2;
    if (tok(i).kind != SqlToken::Word && tok(i).kind != SqlToken::Quoted)
        return i + 1;
    int j = i + 1;
    // Takes in a dotted name part by part: for VEXOR.PKG_VEXOR.F(a) j moves over both dots and
    // comes to rest on the bracket.
    while (isSym(j, ".") && (tok(j + 1).kind == SqlToken::Word || tok(j + 1).kind == SqlToken::Quoted))
        j += 2;
    if (isSym(j, "(")) {
        j = match(j) + 1;
        // WITHIN GROUP (...) and OVER (...) belong to the call before them. Left out, the term of
        // LISTAGG(a, ',') WITHIN GROUP (ORDER BY b) would end too early, and exprType() would see
        // stray tokens after it.
        if (isW(j, "WITHIN") && isW(j + 1, "GROUP") && isSym(j + 2, "("))
            j = match(j + 2) + 1;
        if (isW(j, "OVER") && isSym(j + 1, "("))
            j = match(j + 1) + 1;
    }
    return j;
}

// Types one operand of a sum. A `*` or `/` after the first factor settles it as a number without a
// look at the factors; a lone term, its signs skipped, gives its own type.
Translator::Ty Translator::productType(int b, int e) {
    int j = b;
    while (j < e && isSign(j))
        ++j;
    const int te = termEnd(j);
    if (te < e && (isSym(te, "*") || isSym(te, "/")))
        return Ty::Number;
    return termType(j, te);
}

// Types the tokens from b up to but not including e. It cuts them into operands at `+`, `-` and
// `||` and folds the types from left to right, as these operators share one level. For D1 - D2 + 1
// with two dates, the first fold gives Number and the second keeps it Number.
Translator::Ty Translator::exprType(int b, int e) {
    TypeDepth guard(m_typeDepth);
    int j = b;
    // Finds the end of the operand that starts at from, taking in its signs and the factors joined
    // by `*` or `/`, since these bind tighter than the sum. In D + 2 * N the second operand is
    // therefore 2 * N as a whole.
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

// Types a single term by its first token: literals and binds at once, brackets and CASE by going
// inside, names last. A name followed by a bracket is a call; what is left after the fixed words
// is looked up as a column.
Translator::Ty Translator::termType(int b, int e) {
    TypeDepth guard(m_typeDepth);
    const Tok& t = tok(b);
    switch (t.kind) {
    case SqlToken::Number:
        return Ty::Number;
    case SqlToken::String:
        // Oracle reads '' as NULL, so it must not count as text: in NVL(D, '') it leaves the type
        // of D untouched.
        return t.text == QLatin1String("''") ? Ty::Null : Ty::Text;
    case SqlToken::Bind:
        // The token carries its colon, while dateBinds holds bare upper-case names. A bind not in
        // the set is Other, which is a known non-date and not an Unknown.
        return m_typing.dateBinds.contains(t.text.mid(1).toUpper()) ? Ty::Date : Ty::Other;
    case SqlToken::Symbol:
        if (t.text != QLatin1String("("))
            return Ty::Other;
        // A scalar subquery has the type of its first column; the empty column name asks
        // selectItemType() for that one.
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
    // These words have their meaning only when unquoted and alone. A quoted "LEVEL" or a qualified
    // A.LEVEL goes on to the column look-up.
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

Translator::Ty Translator::functionType(const QStringList& names, int p) {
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
    // A dotted name is no built-in, and the catalogue covers columns, not what routines return.
    // With a catalogue the type is Unknown; without one it is Other, in line with plain columns
    // being taken as not dates.
    if (names.size() != 1)
        return m_typing.columnType ? Ty::Unknown : Ty::Other; // a host routine
    const QString& f = names[0];
    const auto args = arguments(p);
    // A missing argument counts as Null, which merge() ignores, so short calls need no checks of
    // their own.
    auto argType = [&](size_t k) {
        return k < args.size() ? exprType(args[k].first, args[k].second) : Ty::Null;
    };
    if (dates.contains(f))
        return Ty::Date;
    // TRUNC and ROUND work on dates and on numbers, so the first argument decides. An Unknown is
    // passed on, since calling it a number would hide a possible date.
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
        f == QLatin1String("FIRST_VALUE") || f == QLatin1String("LAST_VALUE") || f == QLatin1String("NVL2") ||
        f == QLatin1String("DECODE")) {
        // Chooses the arguments that can become the result. NVL2(a, b, c) returns b or c, so it
        // starts at 1. DECODE(x, 1, d, 2, n) has its results at 2 and 4. NULLIF, LAG, LEAD and the
        // FIRST_VALUE pair are typed by their first argument only.
        size_t first = 0, step = 1, last = args.size();
        if (f == QLatin1String("NVL2"))
            first = 1;
        else if (f == QLatin1String("DECODE"))
            first = 2, step = 2;
        else if (f == QLatin1String("NULLIF") || f == QLatin1String("LAG") || f == QLatin1String("LEAD") ||
                 f == QLatin1String("FIRST_VALUE") || f == QLatin1String("LAST_VALUE"))
            last = std::min<size_t>(1, args.size());
        Ty t = Ty::Null;
        for (size_t k = first; k < last; k += step)
            t = merge(t, argType(k));
        // An even count means that DECODE ends with a default. In DECODE(x, 1, a, 2, b, c) the six
        // arguments put it at index 5, which the walk over 2 and 4 passes by.
        if (f == QLatin1String("DECODE") && args.size() > 3 && args.size() % 2 == 0)
            t = merge(t, argType(args.size() - 1));
        return t;
    }
    if (f == QLatin1String("CAST")) {
        // The word after AS names the target type. Its first token is enough, as declaredType()
        // goes by the start of the name.
        for (const auto& [ab, ae] : args)
            for (int k = ab; k < ae; ++k)
                if (isW(k, "AS") && k + 1 < ae)
                    return declaredType(tok(k + 1).up);
        return Ty::Unknown;
    }
    return m_typing.columnType ? Ty::Unknown : Ty::Other;
}

// Merges the types of the THEN and ELSE results of the CASE at b. In CASE WHEN x THEN D ELSE 1
// END, D is typed on reaching ELSE and 1 on reaching END, and Date wins over Number.
Translator::Ty Translator::caseType(int b) {
    const int m = match(b);
    Ty t = Ty::Null;
    int from = -1;
    for (int k = b + 1; k <= m; ++k) {
        // The loop runs up to m itself so that END closes the last result. An ELSE both closes the
        // result before it and, further down, opens its own.
        const bool stop = k == m || isW(k, "WHEN") || isW(k, "ELSE");
        if (stop && from >= 0) {
            t = merge(t, exprType(from, k));
            from = -1;
        }
        // Nested brackets and CASEs are jumped over; their WHEN, THEN and ELSE must not be taken
        // for those of this CASE.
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
int Translator::scopeOf(int pos) const {
    // Answers are kept per token. A stored -1 is an answer too, meaning no block, and so differs
    // from kUnknownScope.
    if (pos >= 0 && pos < m_n && m_scopeAt[size_t(pos)] != kUnknownScope)
        return m_scopeAt[size_t(pos)];
    int p = pos;
    int found = -1;
    for (;;) {
        const int parent = p < m_n ? m_parent[size_t(p)] : -1;
        // Walks left from the token to the bracket that encloses it, then on from that bracket at
        // the next level out. In SELECT a FROM t WHERE (b = 1) the walk from b meets the bracket
        // first and finds the SELECT one level up.
        int k = p - 1;
        for (; k > parent; --k) {
            // A closed group to the left is jumped over, so the SELECT of a finished subquery is
            // not taken for the block around pos.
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
        // Leaves the loop when the inner walk stopped early with an answer, or when there is no
        // bracket left to go out of; found is then still -1.
        if (k > parent || parent < 0)
            break;
        p = parent;
    }
    if (pos >= 0 && pos < m_n)
        m_scopeAt[size_t(pos)] = found; // the next operand of a long list finds it at once
    return found;
}

// Reads a block's sources on first use and keeps them. resolveIn() holds the returned reference
// while nested look-ups may add blocks, so the container must not move its values as it grows.
const std::vector<Translator::Source>& Translator::sources(int s) const {
    auto it = m_sources.find(s);
    if (it == m_sources.end())
        it = m_sources.emplace(s, readSources(s)).first;
    return it->second;
}

std::vector<Translator::Source> Translator::readSources(int s) const {
    static const QSet<QString> ends{
        QStringLiteral("WHERE"),  QStringLiteral("GROUP"),     QStringLiteral("ORDER"),
        QStringLiteral("HAVING"), QStringLiteral("CONNECT"),   QStringLiteral("START"),
        QStringLiteral("UNION"),  QStringLiteral("MINUS"),     QStringLiteral("INTERSECT"),
        QStringLiteral("EXCEPT"), QStringLiteral("FETCH"),     QStringLiteral("FOR"),
        QStringLiteral("OFFSET"), QStringLiteral("SET"),       QStringLiteral("MODEL"),
        QStringLiteral("WINDOW"), QStringLiteral("RETURNING"), QStringLiteral("VALUES")};
    static const QSet<QString> joins{
        QStringLiteral("JOIN"), QStringLiteral("LEFT"),  QStringLiteral("RIGHT"), QStringLiteral("INNER"),
        QStringLiteral("FULL"), QStringLiteral("CROSS"), QStringLiteral("OUTER"), QStringLiteral("NATURAL")};
    // The block can reach no further than the bracket that encloses it, or the end of the
    // statement at the outermost level.
    const int end = m_parent[size_t(s)] >= 0 ? match(m_parent[size_t(s)]) : m_n;
    int k = s + 1;
    if (isW(s, "SELECT")) {
        // Looks for the block's own FROM. Jumping over brackets matters for calls such as
        // EXTRACT(YEAR FROM D), whose FROM opens no list of sources; a clause word met first means
        // that the block has none.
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
            // The name of a WITH query is treated as a derived table: src.sub points to its
            // bracket, and sourceColumn() then reads its select list instead of asking the
            // catalogue.
            const auto cte = m_ctes.constFind(src.table);
            if (cte != m_ctes.constEnd())
                src.sub = cte.value();
        } else {
            break;
        }
        if (isW(k, "AS"))
            ++k;
        // A word here is an alias unless it starts something else. In FROM A LEFT JOIN B the LEFT
        // must stay a join word, or A would be known only as LEFT.
        if ((tok(k).kind == SqlToken::Word && !keywords().contains(tok(k).up) && !joins.contains(tok(k).up) &&
             !ends.contains(tok(k).up)) ||
            tok(k).kind == SqlToken::Quoted) {
            src.alias = tok(k).up;
            ++k;
        }
        out.push_back(src);
        // UPDATE and DELETE have a single target, so reading stops after it.
        if (!isW(s, "SELECT"))
            break;
        // Past ON ... / USING (...) to the next source.
        while (k < end && !isSym(k, ",") && !(tok(k).kind == SqlToken::Word && joins.contains(tok(k).up))) {
            if (tok(k).kind == SqlToken::Word && ends.contains(tok(k).up))
                return out;
            if (isSym(k, "(") || isW(k, "CASE"))
                k = match(k);
            ++k;
        }
        // Skips the whole run between two sources, such as the three words of LEFT OUTER JOIN.
        while (k < end && (isSym(k, ",") || (tok(k).kind == SqlToken::Word && joins.contains(tok(k).up))))
            ++k;
    }
    return out;
}

// The type of the column named `column` that the derived table at '(' p gives (column
// empty: its first column).
Translator::Ty Translator::selectItemType(int p, const QString& column, bool* found) {
    TypeDepth guard(m_typeDepth);
    const int m = match(p);
    int s = p + 1;
    // Jumping over brackets keeps the SELECTs inside the WITH definitions from being taken for the
    // main one.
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
    // Cuts the select list at its commas, up to FROM or the closing bracket. Groups are jumped
    // over, so the comma in NVL(A, B) does not split an item.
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
            // A star has no name of its own: the wanted column is looked for in the sources of
            // this block, and if they lack it the search goes on with the next item.
            if (isSym(e - 1, "*")) {
                bool inner = false;
                // Only this block's own sources: the blocks around it are what it feeds.
                const Ty t = column.isEmpty() ? Ty::Unknown : resolveIn(s, QString(), column, inner, false);
                if (inner) {
                    if (found)
                        *found = true;
                    return t;
                }
            } else if ((last.kind == SqlToken::Word || last.kind == SqlToken::Quoted) &&
                       !keywords().contains(last.up)) {
                // The last word names the item. In A.DT + 1 AS FIM the name is FIM and the
                // expression ends before AS; in A.DT the dot before the last word shows that there
                // is no alias, and the whole item is typed.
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

// Looks for a column in one source. The caller must pass found as false, since the derived-table
// branch only ever sets it to true, and the returned type has a meaning only when found ends up
// true.
Translator::Ty Translator::sourceColumn(const Source& src, const QString& column, bool& found) {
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
Translator::Ty Translator::resolveIn(int s, const QString& qualifier, const QString& column, bool& found,
                                     bool outward) {
    // Goes from the inner block outward, so a column of a subquery's own table hides one of the
    // same name outside. With outward false, s becomes -1 after one pass.
    for (; s >= 0; s = outward ? outerScope(s) : -1) {
        const std::vector<Source>& srcs = sources(s);
        // An empty column name asks the catalogue whether the table exists. This runs over the
        // whole list before a column is sought, so a missing table ends the look-up wherever it
        // stands in the list.
        for (const Source& src : srcs)
            if (src.sub < 0 && src.table != QLatin1String("DUAL") &&
                m_typing.columnType(src.table, QString()).isNull()) {
                found = true;
                return Ty::Other; // no such table: the database's own error says so
            }
        for (const Source& src : srcs) {
            if (!qualifier.isEmpty()) {
                // An alias replaces the table's name. Without one, VEXOR_PEC.LOTE_ABATE answers to
                // its full name and to LOTE_ABATE alone.
                const bool named =
                    src.alias.isEmpty()
                        ? (src.table == qualifier || src.table.section(QLatin1Char('.'), -1) == qualifier)
                        : src.alias == qualifier;
                if (!named)
                    continue;
                const Ty t = sourceColumn(src, column, found);
                // The first source that the qualifier names has the last word: if it lacks the
                // column, the outer blocks are not tried.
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

Translator::Ty Translator::columnType(int pos, const QStringList& names) {
    if (!m_typing.columnType)
        return Ty::Other;
    if (m_tableDdl) // the columns of a table being created are not in the catalogue yet
        return Ty::Other;
    // The last name is the column and the ones before it the qualifier: VEXOR_PEC.LOTE_ABATE.DT
    // asks for DT in VEXOR_PEC.LOTE_ABATE.
    const QString qualifier =
        names.size() >= 2 ? names.mid(0, names.size() - 1).join(QLatin1Char('.')) : QString();
    bool found = false;
    return resolveIn(scopeOf(pos), qualifier, names.back(), found);
}

} // namespace pcr1::db::oracle
