// The service's JSON text: what the reader accepts, the writer writes back in a form the reader
// reads to the same text again.
#include "FuzzInput.h"
#include "integration/JsonText.h"
#include "platform/Error.h"

#include <cstring>

using pcr1::integration::JsonValue;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text = pcr1::fuzz::text(data, size);
    pcr1::integration::jsonQuote(text);
    if (size >= sizeof(double)) {
        double d = 0;
        std::memcpy(&d, data, sizeof d);
        pcr1::integration::twoPlaces(d);
    }
    JsonValue v;
    try {
        v = JsonValue::parse(text);
    } catch (const pcr1::Error&) {
        return 0;
    }
    const QString once = v.toJson();
    QString twice;
    try {
        twice = JsonValue::parse(once).toJson();
    } catch (const pcr1::Error&) {
        PCR1_FUZZ_CHECK(!"the writer's text is refused by the reader");
    }
    PCR1_FUZZ_CHECK(once == twice);
    return 0;
}
