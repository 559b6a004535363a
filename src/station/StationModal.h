#pragma once

// Everything the station logic needs from the world that a test must be able to answer: modal
// dialogs and boxes, the reader ports, the label printer, and "let pending events run". The Qt
// screen implements it for real; tests and the scripted mode queue answers.

#include "station/EstacaoHost.h"
#include "station/StationState.h"

#include <QString>
#include <optional>

namespace pcr1::db {
class Query;
}

namespace pcr1::station {

class StationModal {
public:
    virtual ~StationModal() = default;

    // Lot dialog "Pesquisa Lote" over the opened Q_PesquisaLote. Returns the chosen row
    // (0-based) on "OK", std::nullopt on "Cancel". "OK" on an empty grid returns -1.
    virtual std::optional<int> pesquisaLote(db::Query& q) = 0;

    // Modal notice with an OK button (ExibeAviso).
    virtual void exibeAviso(const QString& texto, int fontSize, bool som) = 0;

    // Input box: returns the answer, or the default when cancelled.
    virtual QString inputBox(const QString& titulo, const QString& prompt, const QString& padrao) = 0;

    // Port settings dialog of a reader (1 barcode, 2 RFID). True when confirmed.
    virtual bool dialogoPorta(int leitor) = 0;

    // The workstation's peripheral settings, read once when the screen is shown. The screen's
    // reader ports own the record (they need all of it) and hand the station what it uses.
    virtual TParametrizacaoPerifericoEstacao perifericos(db::Connection& conn, int empresa,
                                                         const QString& estacao) = 0;

    // Reader ports (1 barcode, 2 RFID). open may raise pcr1::Error.
    virtual void abrirPortaLeitor(int leitor, const TParametrizacaoPerifericoEstacao& p) = 0;
    virtual void fecharPortaLeitor(int leitor) = 0;
    virtual bool portaLeitorAberta(int leitor) const = 0;

    // Let the screen process pending window events (redraw, queued reader packets).
    virtual void processarEventos() = 0;
};

// A StationModal for code that runs without a screen: every dialog is cancelled, ports stay
// closed, events are not processed. Tests derive from it and answer what they need.
class StationModalNulo : public StationModal {
public:
    std::optional<int> pesquisaLote(db::Query&) override { return std::nullopt; }
    void exibeAviso(const QString&, int, bool) override {}
    QString inputBox(const QString&, const QString&, const QString& padrao) override { return padrao; }
    bool dialogoPorta(int) override { return false; }
    TParametrizacaoPerifericoEstacao perifericos(db::Connection& conn, int empresa,
                                                 const QString& estacao) override {
        return host::LoadStationPeripheralSettings(conn, empresa, estacao);
    }
    void abrirPortaLeitor(int leitor, const TParametrizacaoPerifericoEstacao&) override {
        aberta[leitor & 1] = true;
    }
    void fecharPortaLeitor(int leitor) override { aberta[leitor & 1] = false; }
    bool portaLeitorAberta(int leitor) const override { return aberta[leitor & 1]; }
    void processarEventos() override {}

private:
    bool aberta[2] = {false, false};
};

} // namespace pcr1::station
