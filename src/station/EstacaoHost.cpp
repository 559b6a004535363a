/*
 * Reads the workstation's peripheral settings and reduces them to the reader part the station
 * keeps. LoadStationPeripheralSettings fetches the whole row and passes it to ParteDaEstacao,
 * which a caller already holding the settings can use directly.
 */
#include "station/EstacaoHost.h"

#include "peripherals/U_Rotinas7.h"

namespace pcr1::station::host {

TParametrizacaoPerifericoEstacao LoadStationPeripheralSettings(db::Connection& c, int empresa,
                                                               const QString& estacao) {
    const TParametrizacaoPeriferico r = pcr1::LoadPeripheralSettings(c, empresa, estacao);
    // With no row for the workstation nothing is copied from r; the caller gets a
    // value-initialised structure.
    if (!r.Parametrizado)
        return {};
    return ParteDaEstacao(r);
}

TParametrizacaoPerifericoEstacao ParteDaEstacao(const TParametrizacaoPeriferico& r) {
    TParametrizacaoPerifericoEstacao p;
    p.Parametrizado = r.Parametrizado;
    p.PortaComunicacaoLeitor = r.PortaComunicacaoLeitor;
    p.TipoLeitor = r.TipoLeitor;
    p.StringInicioLeitor = r.StringInicioLeitor;
    p.StringFimLeitor = r.StringFimLeitor;
    p.AtivaLeitor2 = r.AtivaLeitor2;
    p.PortaComunicacaoLeitor2 = r.PortaComunicacaoLeitor2;
    p.TipoLeitor2 = r.TipoLeitor2;
    p.StringInicioLeitor2 = r.StringInicioLeitor2;
    p.StringFimLeitor2 = r.StringFimLeitor2;
    p.TerminalSemPortaSerial = r.TerminalSemPortaSerial;
    return p;
}

} // namespace pcr1::station::host
