/*
 * Locates the tests' folders: each getter returns its environment variable when that is set and
 * not empty, otherwise a default, relative to the working directory for the build and source
 * folders.
 */
#include "TestSupport.h"

#include <QDir>

namespace pcr1::test {

static QString fromEnv(const char* name, const QString& fallback) {
    const QString v = qEnvironmentVariable(name);
    return v.isEmpty() ? fallback : v;
}

QString outputDir() {
    const QString dir = fromEnv("PCR1_TEST_OUTPUT", QDir::tempPath() + QStringLiteral("/pcr1-test-output"));
    QDir().mkpath(dir);
    return dir;
}
QString binDir() { return fromEnv("PCR1_BIN_DIR", QStringLiteral("build/bin")); }
QString libDir() { return fromEnv("PCR1_LIB_DIR", QStringLiteral("build/lib")); }
QString sourceDir() { return fromEnv("PCR1_SOURCE_DIR", QDir::currentPath()); }

} // namespace pcr1::test
