#include "hostdb/Schema.h"

#include "hostdb/EmbeddedRoutines.h"
#include "platform/Error.h"
#include "platform/db/Connection.h"

namespace pcr1::hostdb {

QStringList splitStatements(const QString& script) {
    QStringList out;
    QString cur;
    const qsizetype n = script.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = script[i];
        const QChar next = i + 1 < n ? script[i + 1] : QChar();
        if (c == QLatin1Char('-') && next == QLatin1Char('-')) {
            while (i < n && script[i] != QLatin1Char('\n'))
                ++i;
            cur += QLatin1Char('\n');
            continue;
        }
        if (c == QLatin1Char('/') && next == QLatin1Char('*')) {
            i += 2;
            while (i + 1 < n && !(script[i] == QLatin1Char('*') && script[i + 1] == QLatin1Char('/')))
                ++i;
            ++i;
            cur += QLatin1Char(' ');
            continue;
        }
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // Quoted text or identifier, doubled quotes included.
            cur += c;
            for (++i; i < n; ++i) {
                cur += script[i];
                if (script[i] == c) {
                    if (i + 1 < n && script[i + 1] == c) {
                        cur += script[++i];
                        continue;
                    }
                    break;
                }
            }
            continue;
        }
        if (c == QLatin1Char(';')) {
            if (!cur.trimmed().isEmpty())
                out << cur.trimmed();
            cur.clear();
            continue;
        }
        cur += c;
    }
    if (!cur.trimmed().isEmpty())
        out << cur.trimmed();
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
    const bool own = !connection.inTransaction();
    if (own)
        connection.startTransaction();
    try {
        for (const QString& s : statements) {
            try {
                connection.execute(s);
            } catch (const DbError& e) {
                throw DbError(e.message() + QStringLiteral("\n") + s.section(QLatin1Char('\n'), 0, 0));
            }
        }
        if (own)
            connection.commit();
    } catch (...) {
        if (own && connection.inTransaction())
            connection.rollback();
        throw;
    }
}

} // namespace pcr1::hostdb
