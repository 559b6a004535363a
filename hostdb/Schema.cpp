/*
 * Turns the schema scripts into single statements and executes them in order within one
 * transaction. The lexer decides what is a separator, so a semicolon inside quotes or a comment
 * stays harmless.
 */
#include "hostdb/Schema.h"

#include "hostdb/EmbeddedRoutines.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"
#include "platform/db/SqlLexer.h"

namespace pcr1::hostdb {

QStringList splitStatements(const QString& script) {
    QStringList out;
    QString cur;
    // Blank pieces are dropped: "A; ;B" gives "A" and "B".
    auto end = [&] {
        if (!cur.trimmed().isEmpty())
            out << cur.trimmed();
        cur.clear();
    };
    db::SqlLexer lexer(script, db::SqlLexer::Unterminated::RunsToEnd);
    db::SqlToken t;
    while (lexer.next(t)) {
        if (t.kind == db::SqlToken::Comment) {
            // A line comment's line break is the next token; a block comment still parts words.
            if (t.text.startsWith(QLatin1String("/*")))
                cur += QLatin1Char(' ');
        } else if (t.kind == db::SqlToken::Symbol && t.text == QLatin1String(";")) {
            end();
        } else {
            cur += t.text;
        }
    }
    // The last statement may lack its semicolon.
    end();
    return out;
}

QStringList schemaStatements() {
    QStringList all;
    for (const SchemaFile& f : schemaFiles())
        all << splitStatements(QString::fromUtf8(f.text));
    return all;
}

void createSchema(db::Connection& connection) {
    registerEmbeddedRoutines();
    const QStringList statements = schemaStatements();
    db::runInTransaction(connection, [&] {
        for (const QString& s : statements) {
            try {
                connection.execute(s);
            } catch (const DbError& e) {
                // Adds the statement's first line to the message, so the error tells which one
                // failed; rethrowing stops the remaining statements.
                throw DbError(e.message() + QStringLiteral("\n") + s.section(QLatin1Char('\n'), 0, 0));
            }
        }
    });
}

} // namespace pcr1::hostdb
