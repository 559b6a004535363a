/*
 * Cuts SQL text into tokens in one pass from left to right. next() looks at the character at m_at
 * and the one after it, chooses the kind, finds the end, copies the piece out and moves m_at
 * there. Each branch takes at least one character and leaves none out, so a loop over next() ends
 * and its tokens, joined, give the text back. The functions at the end use that loop to list
 * tokens and binds, or write text the lexer reads as one token.
 */
#include "platform/db/SqlLexer.h"

#include "platform/Error.h"

namespace pcr1::db {

namespace {
bool isIdentChar(QChar c) {
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$') || c == QLatin1Char('#');
}
} // namespace

SqlLexer::SqlLexer(const QString& sql, Unterminated unterminated) : m_s(sql), m_unterminated(unterminated) {}

// Gives the index just past the closing quote. It counts on m_at still being at the opening one,
// which holds because next() moves m_at last. For 'it''s' at 0, the pair at 3 and 4 is skipped and
// the result is 7.
int SqlLexer::quotedEnd(QChar quote, const char* what) const {
    const int n = int(m_s.size());
    int j = m_at + 1;
    for (;;) {
        if (j >= n) {
            if (m_unterminated == Unterminated::RunsToEnd)
                return n;
            throw DbError(QStringLiteral("%1 sem fim no comando SQL (posição %2)")
                              .arg(QString::fromUtf8(what))
                              .arg(m_at + 1));
        }
        if (m_s[j] == quote) {
            if (j + 1 < n && m_s[j + 1] == quote) {
                j += 2;
                continue;
            }
            return j + 1;
        }
        ++j;
    }
}

bool SqlLexer::next(SqlToken& token) {
    const QString& s = m_s;
    const int n = int(s.size());
    const int i = m_at;
    if (i >= n)
        return false;
    const QChar c = s[i];
    // At the last character this is a null QChar, which is neither a digit nor an identifier
    // character, so the two-character tests fail there.
    const QChar d = i + 1 < n ? s[i + 1] : QChar();
    SqlToken::Kind kind = SqlToken::Symbol;
    int j = i + 1;
    if (c.isSpace()) {
        while (j < n && s[j].isSpace())
            ++j;
        kind = SqlToken::Space;
    } else if (c == QLatin1Char('-') && d == QLatin1Char('-')) {
        j = int(s.indexOf(QLatin1Char('\n'), i));
        if (j < 0)
            j = n;
        kind = SqlToken::Comment;
    } else if (c == QLatin1Char('/') && d == QLatin1Char('*')) {
        j = int(s.indexOf(QStringLiteral("*/"), i + 2));
        if (j >= 0)
            j += 2;
        else if (m_unterminated == Unterminated::RunsToEnd)
            j = n;
        else
            throw DbError(QStringLiteral("Comentário /* sem */ no comando SQL (posição %1)").arg(i + 1));
        kind = SqlToken::Comment;
    } else if (c == QLatin1Char('\'')) {
        j = quotedEnd(c, "Texto entre aspas simples");
        kind = SqlToken::String;
    } else if (c == QLatin1Char('"')) {
        j = quotedEnd(c, "Identificador entre aspas duplas");
        kind = SqlToken::Quoted;
    } else if (c.isDigit() || (c == QLatin1Char('.') && d.isDigit())) {
        j = i;
        while (j < n && s[j].isDigit())
            ++j;
        // A point followed by another point is not a decimal point: 1..10 gives the number 1
        // first.
        if (j < n && s[j] == QLatin1Char('.') && !(j + 1 < n && s[j + 1] == QLatin1Char('.'))) {
            ++j;
            while (j < n && s[j].isDigit())
                ++j;
        }
        if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
            int k = j + 1;
            if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-')))
                ++k;
            // Without a digit the e is left for the next token: 2e5 is one number, 2em is 2 and
            // then the word em.
            if (k < n && s[k].isDigit()) {
                j = k;
                while (j < n && s[j].isDigit())
                    ++j;
            }
        }
        kind = SqlToken::Number;
    } else if (c == QLatin1Char(':') && isIdentChar(d) && !(i > 0 && s[i - 1] == QLatin1Char(':'))) {
        // Digits count, so :1 is a bind too.
        while (j < n && isIdentChar(s[j]))
            ++j;
        kind = SqlToken::Bind;
    } else if (c.isLetter() || c == QLatin1Char('_')) {
        while (j < n && isIdentChar(s[j]))
            ++j;
        kind = SqlToken::Word;
    } else {
        static const char* const two[] = {"||", "<=", ">=", "<>", "!=", "^=", ":=", "=>"};
        for (const char* t : two)
            if (c == QLatin1Char(t[0]) && d == QLatin1Char(t[1]))
                j = i + 2;
    }
    // Set only here, so when a throw leaves this method both token and m_at are as they were.
    token = SqlToken{kind, s.mid(i, j - i)};
    m_at = j;
    return true;
}

std::vector<SqlToken> tokenizeSql(const QString& sql) {
    std::vector<SqlToken> out;
    SqlLexer lexer(sql);
    SqlToken t;
    while (lexer.next(t))
        out.push_back(std::move(t));
    return out;
}

QStringList sqlBindNames(const QString& sql, SqlLexer::Unterminated unterminated) {
    QStringList names;
    SqlLexer lexer(sql, unterminated);
    SqlToken t;
    while (lexer.next(t)) {
        if (t.kind != SqlToken::Bind)
            continue;
        const QString name = t.text.mid(1);
        // With :id and later :ID, only id is kept.
        if (!names.contains(name, Qt::CaseInsensitive))
            names << name;
    }
    return names;
}

QString sqlLiteral(const QString& text) {
    QString t = text;
    // O'Brien comes out as 'O''Brien'.
    t.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + t + QLatin1Char('\'');
}

QString sqlQuotedName(const QString& name) {
    QString t = name;
    t.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + t + QLatin1Char('"');
}

} // namespace pcr1::db
