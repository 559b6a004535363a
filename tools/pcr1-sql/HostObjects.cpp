/*
 * Extracts tables, views and sequences from DDL by walking token positions, without building a
 * syntax tree. Each statement is tokenized with blanks and comments dropped, its leading words
 * choose the kind, and the position after the dotted name goes to the table or view column reader.
 * Both readers split lists at the commas outside parentheses. The word, symbol and name tests
 * answer false for an index outside the token list, so the readers can look ahead freely.
 */
#include "HostObjects.h"

#include "platform/db/OracleTranslator.h"

#include <utility>

namespace pcr1::sqltool {

namespace {

using db::SqlToken;

// The tokens of one statement without blanks and comments.
struct Tokens {
    std::vector<SqlToken> t;
    explicit Tokens(const QString& sql) {
        for (SqlToken& k : db::tokenizeSql(sql))
            if (k.kind != SqlToken::Space && k.kind != SqlToken::Comment)
                t.push_back(std::move(k));
    }
    int size() const { return int(t.size()); }
    bool word(int i, const char* w) const {
        return i >= 0 && i < size() && t[size_t(i)].kind == SqlToken::Word &&
               t[size_t(i)].text.compare(QLatin1String(w), Qt::CaseInsensitive) == 0;
    }
    bool sym(int i, const char* s) const {
        return i >= 0 && i < size() && t[size_t(i)].kind == SqlToken::Symbol &&
               t[size_t(i)].text == QLatin1String(s);
    }
    bool name(int i) const {
        return i >= 0 && i < size() &&
               (t[size_t(i)].kind == SqlToken::Word || t[size_t(i)].kind == SqlToken::Quoted);
    }
    // Does not check the index, unlike the tests above: callers first make sure with name() that a
    // token is there.
    const QString& text(int i) const { return t[size_t(i)].text; }
};

// SCHEMA.NAME from position i; returns the position after it.
int dottedName(const Tokens& k, int i, QString& out) {
    out.clear();
    while (k.name(i)) {
        out += k.text(i++);
        // A dot is consumed only when a name follows it: A.B gives "A.B" and the position three
        // tokens on, while a dangling dot is left unread.
        if (!k.sym(i, ".") || !k.name(i + 1))
            break;
        out += QLatin1Char('.');
        ++i;
    }
    return i;
}

// The position of the ")" that closes the "(" at `open`, or size() when there is none.
int closing(const Tokens& k, int open) {
    int depth = 0;
    for (int i = open; i < k.size(); ++i) {
        if (k.sym(i, "("))
            ++depth;
        else if (k.sym(i, ")") && --depth == 0)
            return i;
    }
    return k.size();
}

// The position of the first `word` from `b` on outside parentheses, or size() when there is none.
int outsideParentheses(const Tokens& k, int b, const char* word) {
    int depth = 0;
    for (int i = b; i < k.size(); ++i) {
        if (k.sym(i, "("))
            ++depth;
        else if (k.sym(i, ")"))
            --depth;
        else if (depth == 0 && k.word(i, word))
            return i;
    }
    return k.size();
}

// [b, e) split at the commas outside parentheses.
std::vector<std::pair<int, int>> items(const Tokens& k, int b, int e) {
    std::vector<std::pair<int, int>> out;
    int depth = 0;
    int start = b;
    for (int i = b; i < e; ++i) {
        // The comma in NUMBER(10,2) lies at depth 1, so "A NUMBER(10,2), B DATE" splits into two
        // items, not three.
        if (k.sym(i, "("))
            ++depth;
        else if (k.sym(i, ")"))
            --depth;
        else if (depth == 0 && k.sym(i, ",")) {
            out.emplace_back(start, i);
            start = i + 1;
        }
    }
    if (start < e)
        out.emplace_back(start, e);
    return out;
}

QStringList tableColumns(const Tokens& k, int open) {
    static const char* const notColumns[] = {"CONSTRAINT", "PRIMARY", "UNIQUE",
                                             "FOREIGN",    "CHECK",   "SUPPLEMENTAL"};
    QStringList out;
    for (const auto& [b, e] : items(k, open + 1, closing(k, open))) {
        bool constraint = false;
        // word() matches unquoted tokens only, so a quoted column named "CHECK" is still taken as
        // a column.
        for (const char* w : notColumns)
            constraint = constraint || k.word(b, w);
        if (!constraint && k.name(b))
            out << k.text(b);
    }
    return out;
}

// The name a select-list item gives its column: an alias, or the last part of a column
// reference; empty for an expression without an alias.
QString selectItemName(const Tokens& k, int b, int e) {
    if (e <= b || !k.name(e - 1))
        return {};
    // A plain reference has names at even offsets and dots at odd ones: L.ID passes and yields ID,
    // while A + B fails at the plus sign.
    bool reference = true;
    for (int i = b; i < e && reference; ++i)
        reference = (i - b) % 2 == 0 ? k.name(i) : k.sym(i, ".");
    if (reference)
        return k.text(e - 1);
    // The END of a CASE expression would otherwise pass for an alias, and a lone token has nothing
    // before it to name.
    if (k.word(e - 1, "END") || e - b < 2)
        return {};
    // The last name is an alias only when the token before it can end an expression or is AS. In
    // SUM(X) TOTAL it follows ")", so TOTAL is the name; in A + B it follows an operator, so the
    // item has none.
    const SqlToken& before = k.t[size_t(e - 2)];
    const bool endsExpression = before.kind == SqlToken::Word || before.kind == SqlToken::Quoted ||
                                before.kind == SqlToken::String || before.kind == SqlToken::Number ||
                                k.sym(e - 2, ")");
    return endsExpression ? k.text(e - 1) : QString();
}

QStringList viewColumns(const Tokens& k, int i) {
    QStringList out;
    if (k.sym(i, "(")) {
        for (const auto& [b, e] : items(k, i + 1, closing(k, i)))
            if (e - b == 1 && k.name(b))
                out << k.text(b);
        return out;
    }
    // The select list of the outermost SELECT, up to its FROM.
    const int select = outsideParentheses(k, i, "SELECT");
    if (select == k.size())
        return out;
    int b = select + 1;
    if (k.word(b, "DISTINCT") || k.word(b, "UNIQUE") || k.word(b, "ALL"))
        ++b;
    // A FROM inside parentheses, as in EXTRACT(YEAR FROM D) or a scalar subquery, does not end the
    // list.
    const int e = outsideParentheses(k, b, "FROM");
    for (const auto& [ib, ie] : items(k, b, e)) {
        const QString name = selectItemName(k, ib, ie);
        if (!name.isEmpty())
            out << name;
    }
    return out;
}

} // namespace

HostObjects hostObjects(const QStringList& ddl) {
    HostObjects out;
    for (const QString& sql : ddl) {
        const Tokens k(sql);
        if (!k.word(0, "CREATE"))
            continue;
        int i = 1;
        if (k.word(i, "OR") && k.word(i + 1, "REPLACE"))
            i += 2;
        if (k.word(i, "FORCE") || k.word(i, "NOFORCE"))
            ++i;
        const bool table = k.word(i, "TABLE");
        const bool view = k.word(i, "VIEW");
        const bool sequence = k.word(i, "SEQUENCE");
        if (!table && !view && !sequence)
            continue;
        QString name;
        i = dottedName(k, i + 1, name);
        if (name.isEmpty())
            continue;
        // A table is recorded only when a parenthesis follows its name, so CREATE TABLE ... AS
        // SELECT adds nothing.
        if (sequence)
            out.sequences << name;
        else if (table && k.sym(i, "("))
            out.relations.push_back(Relation{name, tableColumns(k, i), false});
        else if (view)
            out.relations.push_back(Relation{name, viewColumns(k, i), true});
    }
    return out;
}

} // namespace pcr1::sqltool
