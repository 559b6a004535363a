// Oracle text -> SQLite and PostgreSQL: any text gives a translation or a DbError, never a crash,
// a hang or unbounded memory.
#include "FuzzInput.h"
#include "platform/Error.h"
#include "platform/db/OracleTranslator.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString sql = pcr1::fuzz::text(data, size);
    try {
        pcr1::db::OracleToSqlite::translateUncached(sql, [](const QString& name) {
            return name.startsWith(QLatin1String("VEXOR"), Qt::CaseInsensitive);
        });
    } catch (const pcr1::Error&) {
    }
    try {
        pcr1::db::OracleToPostgres::translateUncached(sql);
    } catch (const pcr1::Error&) {
    }
    return 0;
}
