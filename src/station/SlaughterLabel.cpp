/*
 * Connects the station's screen to the label routine. Each request copies parameters, registration
 * and screen entry into a SlaughterLabelState, runs the routine against a printer or a capture,
 * and brings the two request flags back to the station. The toolbar buttons only set segundaVia or
 * ultimaEtiqueta; those flags then decide what the next run issues, so they must be set before it.
 */
#include "station/SlaughterLabel.h"

#include "labels/LabelOutput.h"
#include "labels/SlaughterLabel.h"

namespace pcr1::station {

bool crachaDaEtiqueta(const TParametros& p) {
    return ehTexto(p.metodoIdentificaAnimalAbate, "E") && ehUm(p.pontoLeituraCracha);
}

Value crachaDoRegistro(bool daEtiqueta, const TRegistroAbate& r) {
    if (daEtiqueta) {
        // Pads without cutting: sequence 37 gives 0037, while 12345 stays 12345.
        const qint64 seq = qint64(r.sequenciaAbate.toDouble());
        return Value(QString::number(seq).rightJustified(4, QLatin1Char('0')));
    }
    return r.numeroCracha;
}

Value crachaDoRegistro(const StationContext& c) {
    return crachaDoRegistro(crachaDaEtiqueta(c.Parametros), c.RegistroAbate);
}

namespace {

// What the label routine tells the operator, the station shows as its notices; the notice it
// stopped at is kept to say why after a committed registration.
class AvisosDaEtiqueta : public modal::ForwardingDoor {
public:
    explicit AvisosDaEtiqueta(StationContext& c) : ForwardingDoor(c.modal), m_c(c) {}
    void notice(const QString& text, int fontSize, bool sound) override {
        m_c.avisoDaEtiqueta = text;
        next().notice(text, fontSize, sound);
    }
    // The routine's questions become plain notices answered with Ok at once, so it does not wait
    // for the operator. They go straight to the next door and leave avisoDaEtiqueta unchanged.
    modal::Button message(modal::Icon, const QString&, const QString& text, modal::Buttons,
                          modal::Button) override {
        next().notice(text, 15, false);
        return modal::Button::Ok;
    }

private:
    StationContext& m_c;
};

void imprimirEm(StationContext& c, labels::LabelSink& saida) {
    const auto& p = c.Parametros;
    labels::SlaughterLabelState s;
    s.defaultCompany = p.defaultCompany;
    s.metodoIdentificaAnimalAbate = p.metodoIdentificaAnimalAbate;
    s.idLayoutEtqIdentificaAbate = p.idLayoutEtqIdentificaAbate;
    s.layout_etiqueta_ativo = p.layout_etiqueta_ativo;
    s.novo_layout = p.novo_layout;
    s.portaImpressora = p.portaImpressora;
    s.idRegistroAbate = c.RegistroAbate.idRegistroAbate;
    s.numeroCracha = crachaDoRegistro(c);
    s.dataAbate = c.dataAbate();
    // A blank entry leaves sequenciaSegundaVia unset instead of turning into sequence 0.
    const QString seq = c.ui[QStringLiteral("edtSequenciaAbate")].text.trimmed();
    if (!seq.isEmpty())
        s.sequenciaSegundaVia = Value(seq.toDouble());
    s.segundaVia = c.segundaVia;
    s.ultimaEtiqueta = c.ultimaEtiqueta;
    // The routine works on the station's own cache through this pointer, so what it stores there
    // outlives this call.
    s.layoutCache = &c.etiquetaLida;
    s.markUsedLater = [&c](std::function<void()> marcar) { c.adiar(std::move(marcar)); };
    s.endSecondCopyEntry = [&c] {
        c.ui[QStringLiteral("edtSequenciaAbate")].text.clear();
        c.ui[QStringLiteral("PanelSequenciaAbate")].visible = false;
        ++c.ui.revision;
    };
    AvisosDaEtiqueta prompts(c);
    // The destructor hands the flags back even when the routine raises. It is declared after s, so
    // it runs while s still exists.
    struct Devolve {
        StationContext& c;
        labels::SlaughterLabelState& s;
        ~Devolve() {
            c.segundaVia = s.segundaVia;
            c.ultimaEtiqueta = s.ultimaEtiqueta;
        }
    } devolve{c, s};
    // Tests the station's flag, which keeps the requested value until devolve is destroyed.
    if (c.ultimaEtiqueta)
        labels::PrintLastLabel(c.conn, saida, s, prompts);
    else
        labels::PrintSlaughterLabel(c.conn, saida, s, prompts);
}

} // namespace

void PrintSlaughterLabel(StationContext& c) {
    labels::PrinterSink impressora;
    imprimirEm(c, impressora);
}

void emitirEtiqueta(StationContext& c) {
    if (c.imprimirEtiqueta)
        c.imprimirEtiqueta(c);
    else
        PrintSlaughterLabel(c);
}

void B_UltimaEtiquetaClick(StationContext& c) {
    // Deferred work is finished first, even if the method check below then ends the click.
    c.concluirAdiados();
    if (!ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "E"))
        return;
    c.ultimaEtiqueta = true;
    emitirEtiqueta(c);
}

// Goes directly to imprimirEm, so a routine set in imprimirEtiqueta is not used. When animals are
// not identified by label, resolucao keeps the caller's value.
QByteArray CapturarUltimaEtiqueta(StationContext& c, QString& resolucao) {
    if (!ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "E"))
        return {};
    labels::LabelCapture captura;
    c.ultimaEtiqueta = true;
    imprimirEm(c, captura);
    // Read after the run, because the resolution is settled while the label is being produced.
    resolucao = captura.resolutionUsed();
    return captura.bytes();
}

// The print happens when the operator confirms the sequence with Enter.
void B_SegundaViaClick(StationContext& c) {
    c.concluirAdiados();
    if (!ehTexto(c.Parametros.metodoIdentificaAnimalAbate, "E"))
        return;
    // The flag stays set while the operator types, so the run started later knows it is a second
    // copy.
    c.segundaVia = true;
    c.ui[QStringLiteral("PanelSequenciaAbate")].visible = true;
    c.ui[QStringLiteral("edtSequenciaAbate")].fontColor = cores::azul;
    c.ui.focar(QStringLiteral("edtSequenciaAbate"), true);
}

} // namespace pcr1::station
