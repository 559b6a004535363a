#pragma once

#include <QDate>
#include <QStringList>

namespace pcr1::db {
class Connection;
}

namespace pcr1::hostdb {

// What the demo plant holds, so tools and tests can name it.
namespace demo {
constexpr int kCompany = 1;
constexpr int kLayoutTemplate = 1; // template form (ZPL per printer resolution), the station's
constexpr int kLayoutRecord = 2;   // record form
inline constexpr const char* kServiceUrl = "https://127.0.0.1:8443";
// The day's lots in schedule order: export (UE), domestic (MI), export (CHINA), and one UE lot
// downgraded to MI.
constexpr int kLotIds[] = {101, 102, 103, 104};
constexpr int kLotHeads[] = {30, 20, 15, 10};
} // namespace demo

// Fills an empty host database (schema already created) with a small plant: one company
// with its station parameters, the slaughter schedule of `today` with four lots, documents,
// transit documents, pens and receivings, the classification tables, disqualification rules,
// label layouts, graphic packages, the peripheral row of every station named, and the
// EcoTrace settings pointing at demo::kServiceUrl. Runs in one transaction, through the
// layer, in Oracle SQL.
void seedDemo(db::Connection& connection, const QDate& today, const QStringList& stationNames);

} // namespace pcr1::hostdb
