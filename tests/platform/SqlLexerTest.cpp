// The one SQL lexer, read as the translation, the binds of a statement, the label layouts'
// parameters and the schema scripts read it: a case that one of them relied on and the lexer no
// longer gives shows here.
#include "platform/db/SqlLexer.h"
#include "platform/Error.h"

#include <gtest/gtest.h>

using namespace pcr1;
using namespace pcr1::db;

namespace {

using Unterminated = SqlLexer::Unterminated;

// Tokens as "<kind letter>:<text>", spaces left out: s String, q Quoted, c Comment, w Word,
// n Number, b Bind, y Symbol.
QStringList shown(const QString& sql, Unterminated unterminated) {
    QStringList out;
    SqlLexer lexer(sql, unterminated);
    SqlToken t;
    QString back;
    while (lexer.next(t)) {
        EXPECT_FALSE(t.text.isEmpty());
        back += t.text;
        static const char kinds[] = "_cwqsnby";
        if (t.kind != SqlToken::Space)
            out << QLatin1Char(kinds[t.kind]) + QLatin1Char(':') + t.text;
    }
    EXPECT_EQ(back, sql) << "the tokens give the text back";
    return out;
}

QStringList texts(const std::vector<const char*>& list) {
    QStringList out;
    for (const char* s : list)
        out << QString::fromUtf8(s);
    return out;
}

TEST(SqlLexer, CutsTheTextAsEveryReaderExpects) {
    struct Case {
        const char* what;
        const char* sql;
        std::vector<const char*> tokens;
    };
    const std::vector<Case> cases{
        {"doubled quote stays in the literal", "'it''s' ''", {"s:'it''s'", "s:''"}},
        {"doubled quote stays in the name", R"("A""B".C)", {R"(q:"A""B")", "y:.", "w:C"}},
        {"quotes of the other kind are plain text", R"('a"b' "c'd")", {R"(s:'a"b')", R"(q:"c'd")"}},
        {"line comment ends before the line break", "A -- x; 'y\nB", {"w:A", "c:-- x; 'y", "w:B"}},
        {"line comment at the end", "A --", {"w:A", "c:--"}},
        {"block comment", "A/* x\n; ' */B", {"w:A", "c:/* x\n; ' */", "w:B"}},
        {"binds", ":a :ID_2 :$x#", {"b::a", "b::ID_2", "b::$x#"}},
        {"bind after a word or number", "X:A 1:B", {"w:X", "b::A", "n:1", "b::B"}},
        {"PostgreSQL cast names no bind",
         "X::INT :::Y",
         {"w:X", "y::", "y::", "w:INT", "y::", "y::", "y::", "w:Y"}},
        {"assignment and arrow", "X:=:Y P=>1", {"w:X", "y::=", "b::Y", "w:P", "y:=>", "n:1"}},
        {"a colon alone", ": )", {"y::", "y:)"}},
        {"two-character operators",
         "a||b<=c>=d<>e!=f^=g",
         {"w:a", "y:||", "w:b", "y:<=", "w:c", "y:>=", "w:d", "y:<>", "w:e", "y:!=", "w:f", "y:^=", "w:g"}},
        {"numbers",
         "1 2.5 .5 1e3 1E-2 3.. 1e--",
         {"n:1", "n:2.5", "n:.5", "n:1e3", "n:1E-2", "n:3", "y:.", "y:.", "n:1", "w:e", "c:--"}},
        {"words", "_a$# Ação x1", {"w:_a$#", "w:Ação", "w:x1"}},
        {"no q-quoting", "q'[a]'", {"w:q", "s:'[a]'"}},
        {"semicolons in literals and names", "';' \";\" ;", {"s:';'", "q:\";\"", "y:;"}},
        {"unknown characters one by one", "$#?", {"y:$", "y:#", "y:?"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString sql = QString::fromUtf8(c.sql);
        EXPECT_EQ(shown(sql, Unterminated::Refused), texts(c.tokens));
        EXPECT_EQ(shown(sql, Unterminated::RunsToEnd), texts(c.tokens));
    }
}

TEST(SqlLexer, UnterminatedTokensAreRefusedOrRunToTheEnd) {
    struct Case {
        const char* sql;
        const char* refusal;
        std::vector<const char*> tokens;
    };
    const std::vector<Case> cases{
        {"A 'it''s", "Texto entre aspas simples sem fim no comando SQL (posição 3)", {"w:A", "s:'it''s"}},
        {"A \"B", "Identificador entre aspas duplas sem fim no comando SQL (posição 3)", {"w:A", "q:\"B"}},
        {"A /* B */ /* :C",
         "Comentário /* sem */ no comando SQL (posição 11)",
         {"w:A", "c:/* B */", "c:/* :C"}},
        {"'", "Texto entre aspas simples sem fim no comando SQL (posição 1)", {"s:'"}},
    };
    for (const Case& c : cases) {
        const QString sql = QString::fromUtf8(c.sql);
        SCOPED_TRACE(c.sql);
        try {
            tokenizeSql(sql);
            ADD_FAILURE() << "accepted";
        } catch (const DbError& e) {
            EXPECT_EQ(e.message(), QString::fromUtf8(c.refusal));
        }
        EXPECT_EQ(shown(sql, Unterminated::RunsToEnd), texts(c.tokens));
    }
}

TEST(SqlLexer, BindNamesInOrderOfFirstUseOnceWhateverTheCase) {
    struct Case {
        const char* sql;
        std::vector<const char*> names;
    };
    const std::vector<Case> cases{
        {"SELECT ':X', \":Y\" FROM T -- :Z\n WHERE A = :a AND B = :B /* :W */ AND C = :A", {"a", "B"}},
        {"SELECT CAST(:V AS INT), X::INT, Y:::Z FROM T", {"V"}},
        {"BEGIN :R := F(P => :p1); END;", {"R", "p1"}},
        {"SELECT 1 FROM DUAL", {}},
        {"SELECT :A, :B FROM T WHERE X = ':C", {"A", "B"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sql);
        EXPECT_EQ(sqlBindNames(QString::fromUtf8(c.sql), Unterminated::RunsToEnd), texts(c.names));
    }
    EXPECT_THROW(sqlBindNames(QStringLiteral("SELECT :A FROM T WHERE X = ':C"), Unterminated::Refused),
                 DbError);
}

// What the quoting writes, the lexer reads back as one token, whatever the text holds.
TEST(SqlLexer, QuotedTextAndNamesReadBackAsOneToken) {
    auto inner = [](const SqlToken& t, QChar quote) {
        return t.text.mid(1, t.text.size() - 2).replace(QString(2, quote), QString(quote));
    };
    for (const char* text : {"", "a", "it's", "''", "\"x\"", "a;b -- c /* d", ":N"}) {
        SCOPED_TRACE(text);
        const QString t = QString::fromUtf8(text);
        const std::vector<SqlToken> literal = tokenizeSql(sqlLiteral(t));
        ASSERT_EQ(literal.size(), 1u);
        EXPECT_EQ(literal[0].kind, SqlToken::String);
        EXPECT_EQ(inner(literal[0], QLatin1Char('\'')), t);
        const std::vector<SqlToken> name = tokenizeSql(sqlQuotedName(t));
        ASSERT_EQ(name.size(), 1u);
        EXPECT_EQ(name[0].kind, SqlToken::Quoted);
        EXPECT_EQ(inner(name[0], QLatin1Char('"')), t);
    }
}

} // namespace
