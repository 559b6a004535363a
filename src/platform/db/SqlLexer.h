#pragma once

#include <QString>
#include <QStringList>
#include <vector>

namespace pcr1::db {

// One lexical token of Oracle SQL. Whitespace and comments are tokens too, so the text can be
// rebuilt exactly; string literals, quoted identifiers and binds are single tokens.
struct SqlToken {
    enum Kind { Space, Comment, Word, Quoted, String, Number, Bind, Symbol };
    Kind kind;
    QString text;
};

// The one lexer of Oracle SQL: the translation, the binds a statement names, the label layouts'
// parameters and the host schema's scripts all read the text through it, so a quote, a comment
// or a bind means the same everywhere.
// - '...' is a String and "..." a Quoted identifier, a doubled quote staying inside; Oracle's
//   q'[...]' quoting is not read (a q word, then a String).
// - -- to the end of the line (the line break not included) and /* ... */ are Comments.
// - :NAME is a Bind unless its colon follows another colon: ::TYPE is a PostgreSQL cast.
// - Words start with a letter or _, and go on with letters, digits, _, $ and #.
class SqlLexer {
public:
    // What an unterminated literal, identifier or comment becomes.
    enum class Unterminated {
        Refused,   // a DbError naming it and its position: text about to run
        RunsToEnd, // the rest of the text is that token: text only looked into
    };

    explicit SqlLexer(const QString& sql, Unterminated unterminated = Unterminated::Refused);

    // The next token; false at the end of the text.
    bool next(SqlToken& token);

private:
    // The end of the quoted token whose opening quote is at m_at.
    int quotedEnd(QChar quote, const char* what) const;

    const QString m_s;
    const Unterminated m_unterminated;
    int m_at = 0;
};

// Every token of the text; throws DbError on an unterminated literal, identifier or comment.
std::vector<SqlToken> tokenizeSql(const QString& sql);

// The names of the binds the text uses (without the colon), in order of first use, each once
// whatever its case (Oracle's binds are case-insensitive), spelled as first written.
QStringList sqlBindNames(const QString& sql, SqlLexer::Unterminated unterminated);

// Text as a string literal and a name as a quoted identifier, the quote doubled inside: what
// the lexer reads back as one String or Quoted token.
QString sqlLiteral(const QString& text);
QString sqlQuotedName(const QString& name);

} // namespace pcr1::db
