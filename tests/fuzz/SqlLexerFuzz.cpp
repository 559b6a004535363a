// The SQL lexer: any text is cut into tokens that give the text back, or refused with a DbError.
#include "FuzzInput.h"
#include "platform/Error.h"
#include "platform/db/SqlLexer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString sql = pcr1::fuzz::text(data, size);
    try {
        QString back;
        for (const pcr1::db::SqlToken& t : pcr1::db::tokenizeSql(sql)) {
            PCR1_FUZZ_CHECK(!t.text.isEmpty());
            back += t.text;
        }
        PCR1_FUZZ_CHECK(back == sql);
    } catch (const pcr1::Error&) {
    }
    return 0;
}
