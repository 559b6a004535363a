#pragma once

#include "platform/http/HttpClient.h"

#include <QString>

namespace pcr1::integration {

// The CA file the service's certificate is checked against: the one set here, else [Tls]
// CaFile of pcr1.ini, else the environment variable PCR1_CA_FILE, else the system's trust
// store (empty text).
QString ecoTraceCaFile();
void setEcoTraceCaFile(const QString& path);

// Timeouts and limits of every service request: 1 s to connect, 1 s without data.
http::Options ecoTraceHttpOptions();

} // namespace pcr1::integration
