#pragma once

// The station's working context: the state records, the connection, the presentation model,
// the modal door and the reader ports. Every logic unit is a set of free routines taking a StationContext&.
//
// The units, each a set of routines on this context, from the top down. A unit includes only
// those below it (scripts/check-layers holds this order); the units below the step controller
// reach it through the context (`controlador`):
//   Navegacao        the step controller (ExecutarPasso), keys, ProcessarLeitura, message timer
//   Pesquisas        the handling common to the five lookups
//   SelecaoLote      lot dialog and schedule, identification codes
//   Identificacao    ear tag, badge, RFID and their fields; reads held while a notice is open
//   Parametros       parameters, layout, clearing, FormCreate/Show/Close
//   Registro         confirmation; the registration service (RegistrarAbate, on a typed record);
//                    the day's sequences
//   SlaughterLabel   the station's label routine and label buttons, over the labels area's
//   Elegibilidade    lot data, GTA counts, validations, result code, history
//   Classificacao    sex, age, breed, species
//   CamposCaptura    stamp, typification, quality, manual disqualification
//   Paineis          painting of the panels: current step, anomalies, what may be confirmed
//   EstacaoHost      shared utilities and peripherals as the station uses them
//   StationState.h, StationUi.h/.cpp, PortasLeitores.h   records, presentation model, reader ports
//   ui/              the Qt screen, the reader ports, the entry point, the scripted mode
//
// Conventions:
// - Logic never touches widgets: it reads and writes `ui` (text, enabled, visible, colours,
//   focus, lookups, check list, message lines), calls `modal` (the program's one modal door)
//   for anything modal and `portas` for the reader ports.
// - Text of a field changed by the program goes through definirTexto(), so what the change
//   means (campoMudou) holds as it would for a typed change (edtBrincoChange clears leuBrinco).
// - Database errors are not caught unless a routine says so; the screen shows them at the top
//   of the event. SilentAbort ends an event without a message.

#include "labels/U_EtiquetaZPLD7.h"
#include "library/ModalDoor.h"
#include "station/PortasLeitores.h"
#include "station/StationState.h"
#include "station/StationUi.h"

#include <QDate>
#include <QString>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

namespace pcr1::db {
class Connection;
}

namespace pcr1::station {

class StationContext {
    PortasLeitoresNulas m_semPortas; // the reader ports of a context that was given none

public:
    // Without reader ports of its own (`portas` none), the context has none at all.
    StationContext(db::Connection& connection, modal::ModalDoor& modal, PortasLeitores* portas = nullptr);

    db::Connection& conn;
    modal::ModalDoor& modal;
    PortasLeitores& portas;
    StationUi ui;

    // State of the screen.
    TParametros Parametros;
    TSiglaRastreabilidade SiglaRastreabilidade;
    TRegistroAbate RegistroAbate;
    TOperacao operacaoTela;

    QString pesquisaRaca;
    QString pesquisaGenero;
    QString pesquisaMotivo;
    QString pesquisaCarimbo;
    QString pesquisaTipificacao;
    QString pesquisaQualidade;
    bool segundaVia = false;
    bool ultimaEtiqueta = false;
    QString ultimoBrincoLido;
    QString vCodigoBarraUSB;
    double FLayout_EXP_GRF = 0;
    TParametrizacaoPerifericoEstacao parametroPeriferico;

    // Looked up once the screen is shown: whether the EcoTrace service is configured.
    bool servicoConsultado = false;
    bool servicoConfigurado = false;

    // The slaughter date (edtDataAbate). Setting it also shows it.
    QDate dataAbate() const { return m_dataAbate; }
    void setDataAbate(const QDate& d);

    // Text of a field set by the program; runs the field's change handler when it differs.
    void definirTexto(const QString& controle, const QString& texto);
    // What a change of a field's text means, typed or set: an ear tag or badge changed is no
    // longer the one read.
    void campoMudou(const QString& controle);

    // Let pending window events run.
    void processarEventos();

    // Work of a confirmation that need not hold the operator (the next animal's preparation, the
    // day's grid, the label layout's date of use): queued by the screen to run once "CONFIRMADO!"
    // is drawn, and in any case before anything else the operator does (concluirAdiados at the
    // start of each step and read). Without a screen it runs at once.
    std::function<void(std::function<void()>)> agendar;
    void adiar(std::function<void()> trabalho);
    void concluirAdiados();

    // Prints the label of the registration (second copy when segundaVia, repetition when
    // ultimaEtiqueta) in place of the station's label routine, when set; may raise.
    std::function<void(StationContext&)> imprimirEtiqueta;
    // The notice the last label stopped at, for the screen to say why after a committed
    // registration.
    QString avisoDaEtiqueta;

    // Registration committed whose label failed (null otherwise): confirming the same animal
    // again must not register it twice.
    Value registroSemEtiqueta;

    // Look-ups of what does not change during a day's run, read once per session or lot choice:
    // the band whose genders the species list admits (none looked up yet in the session: an empty
    // list), the species lists read so far, of every sex (by lot, band, company and day), the key
    // of the one shown (with the sex it was picked for) and its band; and, for the current animal
    // only (LimparAnimal forgets it), the age band found for the code in the age field (the
    // confirmation finds the one the age field found).
    struct ListasLidas {
        long long sessao = -1; // the connection's session they were read in
        std::optional<Value> faixaDosGeneros;
        QString especiesLidasPara;
        struct Lista {
            std::vector<db::Column> colunas;
            std::vector<db::Row> linhas;
        };
        std::map<QString, Lista> especies;
        QString listaMostrada;
        Value faixaDaListaMostrada;
        struct Faixa {
            Value codigoDigitado, id, inicio, fim;
        };
        std::optional<Faixa> faixaDoCodigo;
        // Registers answered once per lot choice: the slaughter line of a breed, whether an age
        // code exists, whether a species' gender admits an age band, the band of some months.
        std::map<QString, Value> linhaDaRaca;
        std::map<QString, bool> idadeCadastrada;
        std::map<QString, bool> generoAdmiteIdade;
        // The age band of a document's months, and the band its code finds.
        struct FaixaDosMeses {
            Value id, codigo, inicio, fim;
            std::optional<Faixa> doCodigo;
        };
        std::map<QString, FaixaDosMeses> faixaDosMeses;
        // The reception stamps of the lot chosen, read with its counts.
        std::map<QString, Lista> carimbos;
        // Choosing the lot again (F3) reads them anew: the office may have corrected the
        // species or the lot's cattle since.
        void esquecer() {
            especiesLidasPara.clear();
            especies.clear();
            listaMostrada.clear();
            faixaDaListaMostrada = Value();
            linhaDaRaca.clear();
            idadeCadastrada.clear();
            generoAdmiteIdade.clear();
            faixaDosMeses.clear();
            carimbos.clear();
        }
    } listasLidas;
    // listasLidas as read in the connection's current session: a new session (after a
    // reconnection) starts them anew.
    ListasLidas& listasDaSessao();

    // VEXOR.CONFIG_VEXOR's country of the company: read once, it does not change while the
    // station runs.
    std::optional<Value> codigoPaisEmpresa;
    // The label layout's query text, templates and the printer's resolution: read at the first
    // label, again when the lot is chosen again (F3).
    labels::LayoutLabelCache etiquetaLida;

    // What "Sequências Geradas" holds: its date, company and newest registration, so that the
    // refresh after a confirmation reads only the registrations made since.
    struct SequenciasListadas {
        QDate data;
        double empresa = -1;
        double ultimoRegistro = 0;
    } sequenciasListadas;

    // The day's highest slaughter sequence as the lot's refresh read it, for the preview of the
    // sequence that follows the refresh (taken once; a registration reads its own under the lock).
    std::optional<double> maiorSequenciaComLote;

    // Reads that arrive while the ambiguous short-number notice is open wait for it to close, so
    // that no read runs half-way inside another.
    struct LeituraRetida {
        bool rfid = false;
        QString pacote;
    };
    struct LeiturasRetidas {
        int avisosAbertos = 0;
        std::deque<LeituraRetida> fila;
    } leiturasRetidas;

    // Observers of the scripted mode and the screen: called after message or step changes.
    std::function<void()> aoMudar;

    // The step controller as the units below it reach it, so that none of them names it: a
    // field hands over its key, a typed or held read is interpreted, FormShow runs the first
    // steps, a label reader's lot goes on to the ear tag, a confirmation goes on to the next
    // animal. Whoever builds the context installs it (instalarControlador, Navegacao.h).
    struct Controlador {
        void (*executarPasso)(StationContext&) = nullptr;
        void (*processarLeitura)(StationContext&, const QString&) = nullptr;
        void (*proximoAnimal)(StationContext&) = nullptr;
    } controlador;
    // The step operacaoTela.atalhoAcionado names.
    void executarPasso();
    // A reader code, typed or read.
    void processarLeitura(const QString& codigo);
    // After a committed registration: the next animal's step, with the RFID entry cleared.
    void proximoAnimal();
    // Resumes the screen-level keys and hands a key pressed in a field to the step controller:
    // Enter as "no step", a function key as its own step.
    void entregarTecla(int key);

private:
    QDate m_dataAbate;
    std::vector<std::function<void()>> m_adiados;
};

// Short forms used all over the station.
inline bool ehUm(const Value& v) {
    return v.isOne();
}
inline bool ehTexto(const Value& v, const char* t) {
    return v.is(QString::fromUtf8(t));
}

} // namespace pcr1::station
