// The SQL lexer: any text is cut into tokens that give the text back, or refused with a DbError;
// text only looked into (label layouts, schema scripts) is never refused, and where both read a
// text they cut it alike.
#include "FuzzInput.h"
#include "platform/Error.h"
#include "platform/db/SqlLexer.h"

using pcr1::db::SqlLexer;
using pcr1::db::SqlToken;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString sql = pcr1::fuzz::text(data, size);
    std::vector<SqlToken> lenient;
    SqlLexer lexer(sql, SqlLexer::Unterminated::RunsToEnd);
    SqlToken t;
    QString back;
    while (lexer.next(t)) {
        PCR1_FUZZ_CHECK(!t.text.isEmpty());
        back += t.text;
        lenient.push_back(t);
    }
    PCR1_FUZZ_CHECK(back == sql);
    pcr1::db::sqlBindNames(sql, SqlLexer::Unterminated::RunsToEnd);
    try {
        const std::vector<SqlToken> strict = pcr1::db::tokenizeSql(sql);
        PCR1_FUZZ_CHECK(strict.size() == lenient.size());
        for (std::size_t i = 0; i < strict.size(); ++i)
            PCR1_FUZZ_CHECK(strict[i].kind == lenient[i].kind && strict[i].text == lenient[i].text);
    } catch (const pcr1::Error&) {
    }
    return 0;
}
