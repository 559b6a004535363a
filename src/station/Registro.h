#pragma once

// Confirmation of the animal and the slaughter sequences.

#include "platform/Error.h"
#include "station/StationContext.h"

#include <QDate>
#include <optional>
#include <vector>

namespace pcr1::station {

// How the day's slaughter sequence is drawn.
struct RegrasSequencia {
    QDate dataAbate;
    Value empresa;
    bool porEmpresa = false; // each company counts its own (otherwise the plant counts one)
    bool doLote = false;     // with porEmpresa: the sequence follows the lot's range
};

// What a registration writes, built from the screen's state by the confirmation (AbateDaTela):
// the registration reads nothing else.
struct AbateARegistrar {
    // The animal as identified and classified: ear tag, badge, document, sex, age, breed,
    // species, typification, quality, RFID tag, reception stamp, its lot and destination, the
    // anomalies found and the lot's GTA counts.
    TRegistroAbate animal;
    TSiglaRastreabilidade siglas;        // the codes read in place of an ear tag
    std::vector<QString> motivosManuais; // disqualification motives the operator checked
    RegrasSequencia sequencia;
    bool crachaDaEtiqueta = false; // a label is issued here: the badge is the sequence
    std::int32_t brincoManual = 0; // the ear tag was typed
    bool conferirTagRFID = false;  // the RFID reader is in use: a tag is one animal's in the lot
    // Known before (nullopt: read inside the registration).
    std::optional<Value> codigoPaisEmpresa;
    std::optional<bool> servicoConfigurado;
};

// What the registration made, filled as it goes: after a failure it holds what was drawn before.
struct AbateRegistrado {
    Value idRegistroAbate;
    Value sequenciaAbate;
    bool maiorDoDiaTomada = false;     // the drawing began
    bool sequenciaCompleta = false;    // sequence drawn and the ear tag it may replace decided
    std::optional<Value> numeroBrinco; // the ear tag written, where the sequence replaced it
    Value resultadoClassificacao;
    bool correlacionamentoFalhou = false;
    QString recusaDoServico; // the service answered and refused the correlation: its message
    // What it read, for the caller to keep.
    std::optional<Value> codigoPaisEmpresa;
    std::optional<bool> servicoConfigurado;
};

// The read's rules for an animal already registered, each the registrations it looks among:
// "FROM VEXOR_PEC.REGISTRO_ABATE <alias> WHERE ...". The document in any lot of the date (binds
// :ID_DIA, :DATA_ABATE); without a document the ear tag in the lot, the lot's identification codes
// never counting (:NUMERO_BRINCO, :DATA_ABATE, :ID_LOTE_ABATE); the badge on the date (:CRACHA,
// :DATA_ABATE); the RFID tag in the lot (:ID_LOTE_ABATE, :TAG_RFID).
enum class JaRegistrado { Nao = 0, Documento, Brinco, Cracha, TagRFID };
QString RegistrosJaFeitos(JaRegistrado regra, const QString& alias = QStringLiteral("R"));
// What the station shows of a badge already used on the slaughter date.
QString CrachaJaLido(const QDate& dataAbate);

// Another station registered the animal between its read and this confirmation: the registration
// is undone before anything leaves the station.
class AnimalJaRegistrado : public Error {
public:
    explicit AnimalJaRegistrado(JaRegistrado regra)
        : Error(QStringLiteral("Animal já registrado por outra estação.")), regra(regra) {}
    JaRegistrado regra;
};

// The registration with its eligibility, in one transaction: the sequence is locked and drawn,
// the result code decided, the registration and its anomaly history written, the correlation
// sent to the traceability service when it is configured, and committed. On any failure it rolls
// back and raises; an animal another station registered since it was read (the read's rules,
// asked again under the lock) raises AnimalJaRegistrado before anything is written or sent.
void RegistrarAbate(db::Connection& conn, const AbateARegistrar& abate, AbateRegistrado& feito);
// The record of the animal on the screen.
AbateARegistrar AbateDaTela(const StationContext& c);

void btnConfirmaClick(StationContext& c);
void CalcularSequenciaAbate(StationContext& c);
bool VerificarTagRFIDLote(StationContext& c);
// The species chosen against the company's weighing classification and the species' own sex.
struct GeneroConferido {
    bool classificacaoPesagem = false; // the company classifies the species at weighing
    bool sexoConfere = false;          // the species has no sex of its own, or `sexo` is it
};
GeneroConferido ConferirGenero(StationContext& c, int empresa, int especie, const QString& sexo);
// Reopens the list; with somenteNovas, adds to it the registrations made since it was last read
// (a list of another date or company is reopened).
void AtualizarSequenciasGeradas(StationContext& c, bool somenteNovas = false);

} // namespace pcr1::station
