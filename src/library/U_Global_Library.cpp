#include "library/U_Global_Library.h"

#include "platform/Error.h"

namespace pcr1 {

TGlobal_Library* Global_Library = nullptr;

TGlobal_Library::TGlobal_Library() {
    DBXConnection.setAfterConnect([this](db::Connection& c) { DBXConnectionAfterConnect(c); });
}

TGlobal_Library::~TGlobal_Library() { DBXConnection.close(); }

void TGlobal_Library::DBXConnectionAfterConnect(db::Connection&) {}

void TGlobal_Library::SetEmpresa(double) {}

void TGlobal_Library::SaveLog(const QString&, const QString&) {}

db::Connection& mainConnection() {
    if (!Global_Library)
        throw Error(QStringLiteral("Biblioteca não inicializada."));
    return Global_Library->DBXConnection;
}

} // namespace pcr1
