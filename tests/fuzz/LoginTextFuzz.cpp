// The login text the host hands the plug-in: any bytes give a login or a refusal.
#include "FuzzInput.h"
#include "library/LoginText.h"
#include "platform/Error.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray raw = pcr1::fuzz::bytes(data, size);
    try {
        pcr1::parseLoginText(raw);
    } catch (const pcr1::Error&) {
    }
    const QString text = QString::fromLatin1(raw);
    const QStringList lines = pcr1::splitLoginLines(text);
    for (const QString& l : lines)
        PCR1_FUZZ_CHECK(!l.contains(QLatin1Char('\n')));
    pcr1::loginValue(lines, QStringLiteral("Server"));
    pcr1::chooseBackend(text);
    const double company = pcr1::companyFromText(text);
    PCR1_FUZZ_CHECK(!std::isnan(company));
    return 0;
}
