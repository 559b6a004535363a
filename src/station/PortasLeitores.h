#pragma once

// The station's reader ports (1 barcode, 2 RFID) as its logic sees them: the screen's own ports,
// or none at all for code that runs without a screen.

#include "station/EstacaoHost.h"
#include "station/StationState.h"

#include <QString>

namespace pcr1::station {

class PortasLeitores {
public:
    virtual ~PortasLeitores() = default;

    // The workstation's peripheral settings, read once when the screen is shown. The screen's
    // reader ports keep the whole record (they need all of it) and hand the station what it uses.
    virtual TParametrizacaoPerifericoEstacao perifericos(db::Connection& conn, int empresa,
                                                         const QString& estacao) = 0;
    // May raise pcr1::Error.
    virtual void abrir(int leitor, const TParametrizacaoPerifericoEstacao& p) = 0;
    virtual void fechar(int leitor) = 0;
    virtual bool aberta(int leitor) const = 0;
    // The reader's port settings dialog: close, choose, open again. True when confirmed.
    virtual bool configurar(int leitor) = 0;
};

// No ports: the settings are read as the screen would, "opening" only marks a port open, and
// the settings dialog is never confirmed.
class PortasLeitoresNulas : public PortasLeitores {
public:
    TParametrizacaoPerifericoEstacao perifericos(db::Connection& conn, int empresa,
                                                 const QString& estacao) override {
        return host::LoadStationPeripheralSettings(conn, empresa, estacao);
    }
    void abrir(int leitor, const TParametrizacaoPerifericoEstacao&) override { m_aberta[leitor & 1] = true; }
    void fechar(int leitor) override { m_aberta[leitor & 1] = false; }
    bool aberta(int leitor) const override { return m_aberta[leitor & 1]; }
    bool configurar(int) override { return false; }

private:
    bool m_aberta[2] = {false, false};
};

} // namespace pcr1::station
