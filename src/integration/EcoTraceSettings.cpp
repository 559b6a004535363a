/*
 * Works out the CA file afresh on each call, so a changed override reaches the next options built,
 * not those already handed out.
 */
#include "integration/EcoTraceSettings.h"

#include "library/LibrarySettings.h"

namespace pcr1::integration {

static QString& caOverride() {
    static QString s;
    return s;
}

QString ecoTraceCaFile() {
    if (!caOverride().isEmpty())
        return caOverride();
    const QString fromSettings = LibrarySettings::caFile();
    if (!fromSettings.isEmpty())
        return fromSettings;
    return qEnvironmentVariable("PCR1_CA_FILE");
}

// An empty path removes the override, and the later sources count again.
void setEcoTraceCaFile(const QString& path) {
    caOverride() = path;
}

http::Options ecoTraceHttpOptions() {
    http::Options o;
    o.connectTimeoutMs = 1000;
    o.idleTimeoutMs = 1000;
    o.caFile = ecoTraceCaFile();
    return o;
}

} // namespace pcr1::integration
