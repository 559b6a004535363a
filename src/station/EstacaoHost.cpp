#include "station/EstacaoHost.h"

namespace pcr1::station::host {

QDateTime ServerDateTime(db::Connection&) {
    return {};
}
int CurrentCompany(db::Connection&) {
    return 0;
}
Value ReadGlobalConfig(db::Connection&, const QString&) {
    return {};
}
double NextSequenceValue(db::Connection&, const QString&) {
    return 0;
}
void ClearInClause(db::Connection&, int) {}
void AddInClauseValue(db::Connection&, int, const Value&) {}
bool HasNonDigit(const QString&) {
    return false;
}
QString StationName() {
    return {};
}
TParametrizacaoPerifericoEstacao LoadPeripheralSettings(db::Connection&, int, const QString&) {
    return {};
}

} // namespace pcr1::station::host
