// pcr1-sql's --bind arguments: any argument is refused or gives a name and a value; a value read
// as a number is a finite one.
#include "FuzzInput.h"
#include "tools/pcr1-sql/BindArgs.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString arg = pcr1::fuzz::text(data, size);
    const auto bind = pcr1::sqltool::parseBindArgument(arg);
    if (!bind)
        return 0;
    PCR1_FUZZ_CHECK(!bind->name.isEmpty() && !bind->name.contains(QLatin1Char('=')));
    const pcr1::Value& v = bind->value;
    if (v.isNumeric() && !v.isInteger())
        PCR1_FUZZ_CHECK(std::isfinite(v.toDouble()));
    return 0;
}
