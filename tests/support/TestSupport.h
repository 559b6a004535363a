#pragma once

#include <QString>

namespace pcr1::test {

// Folder where tests leave artefacts worth a look (screenshots, label files).
QString outputDir();
// Folder holding the built executables (pcr1-host, pcr1-reader-sim, ...).
QString binDir();
// Folder holding libpcr1.so.
QString libDir();
// Root of the source tree.
QString sourceDir();

} // namespace pcr1::test
