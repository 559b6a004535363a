#include "platform/db/ReadOnly.h"

#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/DatabaseErrors.h"
#include "platform/db/SqlLexer.h"
#include "platform/db/SqliteBackend.h"

#include <sqlite3.h>

namespace pcr1::db {

QString readOnlyRefusal(const QString& sql) {
    std::vector<SqlToken> tokens;
    try {
        tokens = tokenizeSql(sql);
    } catch (const Error& e) {
        return e.message();
    }
    static const QStringList kVerbs = {QStringLiteral("SELECT"), QStringLiteral("INSERT"),
                                       QStringLiteral("UPDATE"), QStringLiteral("DELETE"),
                                       QStringLiteral("MERGE")};
    QString first, verb;
    int depth = 0;
    bool ended = false;
    for (const SqlToken& t : tokens) {
        if (t.kind == SqlToken::Space || t.kind == SqlToken::Comment)
            continue;
        if (ended)
            return QStringLiteral("mais de um comando no mesmo texto");
        if (t.kind == SqlToken::Symbol) {
            if (t.text == QLatin1String("("))
                ++depth;
            else if (t.text == QLatin1String(")"))
                --depth;
            else if (t.text == QLatin1String(";"))
                ended = true;
            else if (first.isEmpty())
                first = t.text;
            continue;
        }
        const QString word = t.text.toUpper();
        if (first.isEmpty()) {
            first = t.kind == SqlToken::Word ? word : t.text;
            if (first != QLatin1String("WITH"))
                verb = first;
            continue;
        }
        // After WITH and its named subqueries, the statement's own verb at the outer level.
        if (first == QLatin1String("WITH") && verb.isEmpty() && depth == 0 && t.kind == SqlToken::Word &&
            kVerbs.contains(word))
            verb = word;
    }
    if (verb == QLatin1String("SELECT"))
        return {};
    return QStringLiteral("só consultas (SELECT e WITH ... SELECT) são aceitas, e o texto é %1")
        .arg(verb.isEmpty() ? (first.isEmpty() ? QStringLiteral("vazio") : first) : verb);
}

ReadOnlySession::ReadOnlySession(Connection& c) : m_conn(c) {
    if (auto* lite = dynamic_cast<SqliteBackend*>(c.currentBackend())) {
        m_lite = lite->handle();
        native("PRAGMA query_only = ON");
    }
}

ReadOnlySession::~ReadOnlySession() {
    if (m_lite)
        sqlite3_exec(m_lite, "PRAGMA query_only = OFF", nullptr, nullptr, nullptr);
}

void ReadOnlySession::begin() {
    if (m_lite) {
        native("BEGIN");
    } else {
        m_conn.startReadOnlyTransaction();
    }
}

void ReadOnlySession::end() {
    m_conn.rollback();
}

void ReadOnlySession::abandon() noexcept {
    try {
        end();
    } catch (...) {
    }
}

void ReadOnlySession::native(const char* sql) {
    if (sqlite3_exec(m_lite, sql, nullptr, nullptr, nullptr) != SQLITE_OK)
        throw DbError(explainDatabaseError(QString::fromUtf8(sqlite3_errmsg(m_lite))));
}

ReadOnlyScope::ReadOnlyScope(Connection& c) : m_session(c) {
    if (!c.inTransaction()) {
        m_session.begin();
        m_began = true;
    }
}

ReadOnlyScope::~ReadOnlyScope() {
    if (m_began)
        m_session.abandon();
}

} // namespace pcr1::db
