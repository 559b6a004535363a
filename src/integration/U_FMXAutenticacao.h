#pragma once

#include "platform/db/Connection.h"

#include <QString>

namespace pcr1::integration {

// The service's credentials and base address, loaded from the host database at construction.
// The password is kept in memory only: nothing here writes it anywhere.
class TFMXAutenticacao {
public:
    // Bound by name: `ADatabase` is the database known by that name, handed in by its owner.
    TFMXAutenticacao(const QString& ADBNAME, db::Connection& ADatabase, int ACodigoEmpresa,
                     const QString& ANomeAPI, int AIDAPI);
    TFMXAutenticacao(db::Connection* ASQLConnection, int ACodigoEmpresa, const QString& ANomeAPI, int AIDAPI);

    const QString& CNPJ() const { return FCNPJ; }
    void setCNPJ(const QString& v) { FCNPJ = v; }
    const QString& EMAIL() const { return FEMAIL; }
    void setEMAIL(const QString& v) { FEMAIL = v; }
    const QString& SENHA() const { return FSENHA; }
    void setSENHA(const QString& v) { FSENHA = v; }
    const QString& HOST() const { return FHOST; }
    void setHOST(const QString& v) { FHOST = v; }
    const QString& PORTA() const { return FPORTA; }
    void setPORTA(const QString& v) { FPORTA = v; }
    const QString& BASEURL() const { return FBASEURL; }
    void setBASEURL(const QString& v) { FBASEURL = v; }
    const QString& DBNAME() const { return FDBNAME; }
    void setDBNAME(const QString& v);
    db::Connection* SQLCONNECTION() const { return FSQLConnection; }
    void setSQLCONNECTION(db::Connection* v);
    bool IsDBX() const { return FIsDBX; }

    // Host and port text as the address is split: after the first "//" (or from the second
    // character when there is none), the host runs to the first ":", the port is at most the
    // ten characters after it.
    static void SplitURL(const QString& AURL, QString& AHost, QString& APorta);

private:
    void Carregar(db::Connection& c, int ACodigoEmpresa, const QString& ANomeAPI, int AIDAPI);

    QString FEMAIL;
    QString FSENHA;
    QString FCNPJ;
    QString FDBNAME;
    QString FPORTA;
    QString FHOST;
    QString FBASEURL;
    db::Connection* FSQLConnection = nullptr;
    bool FIsDBX = false;
};

} // namespace pcr1::integration
