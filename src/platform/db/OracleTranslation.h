#pragma once

// The translation of one Oracle statement, the rules OracleToSqlite and OracleToPostgres share
// and those of each backend. Internal to the database layer.

#include "platform/Error.h"
#include "platform/db/OracleTranslator.h"

#include <QHash>
#include <QSet>
#include <map>
#include <vector>

namespace pcr1::db::oracle {

// Words that never start an operand; everything else that is a word does.
const QSet<QString>& keywords();
// Oracle storage and physical clauses: meaningless elsewhere, dropped with what follows.
const QSet<QString>& storageWords();
// Oracle function -> SQLite function, where the names differ.
const QHash<QString, QString>& sqliteFunctionNames();
// Oracle function -> PostgreSQL function.
const QHash<QString, QString>& postgresFunctionNames();
// Oracle column type -> PostgreSQL.
QString postgresType(const QString& type, const QStringList& args);
// The check SQLite needs on a column to refuse the values Oracle refuses; empty when none.
QString sqliteValueCheck(const QString& column, const QString& type, const QStringList& args,
                         const QString& declared);

// A token as the translation reads it: whitespace and comments ride with the token after them.
struct Tok {
    SqlToken::Kind kind;
    QString text;
    QString up;   // upper case of a word; the inner text of a quoted identifier
    QString lead; // whitespace and comments before the token
    int at = 0;   // character offset in the statement, from 0
};

// One statement: its tokens, parentheses and CASE ... END matched, rewritten rule by rule into
// SQLite or PostgreSQL text (m_pg); Oracle constructs without a counterpart fail naming them.
class Translator {
public:
    Translator(const QString& sql, const OracleToSqlite::RoutineProbe& probe, const SqlTyping& typing,
               bool postgres = false, const QSet<QString>* sessionTables = nullptr);
    SqliteStatement run();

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

    // The types the translator tells apart for Oracle's arithmetic. Other: not a date, nothing
    // more known; Unknown: could be a date, and the catalogue does not say.
    enum class Ty { Other, Number, Text, Date, Null, Unknown };

    bool isSign(int i) const { return isSym(i, "+") || isSym(i, "-"); }

    bool isAddOp(int i) const { return isSign(i) || isSym(i, "||"); }

    struct TypeDepth {
        int& d;
        explicit TypeDepth(int& depth) : d(depth) {
            if (++d > 64)
                throw DbError(QStringLiteral("Construção Oracle não suportada: tipos aninhados demais"));
        }
        ~TypeDepth() { --d; }
    };

    int outerScope(int s) const {
        const int parent = m_parent[size_t(s)];
        return parent < 0 ? -1 : scopeOf(parent);
    }

    struct Source {
        QString table; // upper case, schema and name joined by a dot
        QString alias;
        int sub = -1; // '(' of a derived table or of a WITH query
    };

    bool outerJoinMark(int k) const { return isSym(k, "(") && isSym(k + 1, "+") && isSym(k + 2, ")"); }

    // ---- The statement: its kind, PL/SQL blocks, DDL ----
    void rownumLimit(int r);
    SqliteStatement block();
    int sequenceName(int i, QString& name);
    SqliteStatement create();
    SqliteStatement createSessionTable(int i);
    SqliteStatement createTable(int i);
    QString element(int b, int e, QStringList& checks);
    void findTextColumns();

    // ---- Expressions and names ----
    QString range(int b, int e);
    bool termStart(int i) const;
    int item(int i, int e, QString& out);
    bool operandEnds(int i) const;
    QString oracleText(int b, int e) const;
    [[noreturn]] void cannotTell(int b, int e) const;
    int product(int i, int e, QString& out);
    int additive(int i, int e, QString& out);
    QString concatCall(const QStringList& args) const;
    int term(int i, int e, QString& out);
    QString raw(int b, int e) const;
    int chain(int i, int e, QString& out);
    int window(int i, int e, QString& out);
    int call(const QString& lead, const QStringList& names, int j, bool paren, QString& out);
    bool tablePosition(int i) const;
    int defaultValue(int i, int e, QString& out);
    std::vector<std::pair<int, int>> commaList(int b, int e, bool keepEmpty) const;
    // The arguments of the call whose '(' is at p, empty ones left out.
    std::vector<std::pair<int, int>> arguments(int p) const { return commaList(p + 1, match(p), false); }
    QString outerJoinsAsAnsi(int mark) const;

    // ---- Types of Oracle expressions, by their tokens ----
    static Ty merge(Ty a, Ty b);
    static Ty fold(Ty a, bool concat, bool plus, Ty b);
    static Ty declaredType(const QString& declared);
    int termEnd(int i) const;
    Ty productType(int b, int e);
    Ty exprType(int b, int e);
    Ty termType(int b, int e);
    Ty functionType(const QStringList& names, int p);
    Ty caseType(int b);
    int scopeOf(int pos) const;
    const std::vector<Source>& sources(int s) const;
    std::vector<Source> readSources(int s) const;
    Ty selectItemType(int p, const QString& column, bool* found = nullptr);
    Ty sourceColumn(const Source& src, const QString& column, bool& found);
    Ty resolveIn(int s, const QString& qualifier, const QString& column, bool& found, bool outward = true);
    Ty columnType(int pos, const QStringList& names);

    // ---- SQLite only ----
    int rowLimit(int i, QString& out);
    int orderBy(int i, int e, QString& out);
    SqliteStatement createOnSqlite(int i, bool orReplace); // CREATE SEQUENCE, INDEX or VIEW
    SqliteStatement createSequence(int i);

    // ---- PostgreSQL only ----
    int caseOf(const QString& w, int i, int j, QString& out);
    bool unnamedDerivedTable(int open, int close) const;
    SqliteStatement createOnPostgres(int i, bool orReplace); // CREATE SEQUENCE, INDEX or VIEW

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

} // namespace pcr1::db::oracle
