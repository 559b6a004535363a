/*
 * Gives the lookups a common keyboard behaviour: typed characters build a search text that moves
 * the list, and confirming or leaving the list runs the capture belonging to it. Each control's
 * name selects both its search text in the context and its actions. LookupEnter and LookupExit
 * frame the visit, turning keyPreview off and on again.
 */
#include "station/Pesquisas.h"

#include "station/CamposCaptura.h"
#include "station/Classificacao.h"

namespace pcr1::station {

namespace {

const QString kRaca = QStringLiteral("dblkRaca");
const QString kGenero = QStringLiteral("DBLkGenero");

// Returns a reference into the context, so the text survives between keystrokes. An unlisted name
// gets the motive's text.
QString& textoPesquisa(StationContext& c, const QString& lookup) {
    if (lookup == kRaca)
        return c.pesquisaRaca;
    if (lookup == kGenero)
        return c.pesquisaGenero;
    if (lookup == QLatin1String("dblkCarimbo"))
        return c.pesquisaCarimbo;
    if (lookup == QLatin1String("DBLkTipificacao"))
        return c.pesquisaTipificacao;
    if (lookup == QLatin1String("DBLkQualidade"))
        return c.pesquisaQualidade;
    return c.pesquisaMotivo;
}

void acaoConfirmacao(StationContext& c, const QString& lookup) {
    if (lookup == kRaca) {
        if (modoAutomatico(c))
            ValidarRaca(c);
    } else if (lookup == kGenero) {
        CapturarGenero(c);
    } else if (lookup == QLatin1String("dblkCarimbo")) {
        CapturarCarimbo(c);
    } else if (lookup == QLatin1String("DBLkTipificacao")) {
        CapturarTipificacao(c, true);
    } else if (lookup == QLatin1String("DBLkQualidade")) {
        CapturarQualidade(c, true);
    }
}

void acaoSaida(StationContext& c, const QString& lookup) {
    if (lookup == kRaca)
        CapturarRaca(c);
    else if (lookup == kGenero)
        ValidarIdadeGenero(c);
    else if (lookup == QLatin1String("DBLkTipificacao"))
        CapturarTipificacao(c, false);
    else if (lookup == QLatin1String("DBLkQualidade"))
        CapturarQualidade(c, false);
}

} // namespace

// Typing "ne" selects the first row beginning with "Ne", in row order. Empty text or a missing
// column gives -1 and leaves the key alone.
int PosicionarPesquisa(LookupState& l, const QString& texto) {
    const int col = l.columnIndex(l.listField);
    const int k = l.columnIndex(l.keyField);
    if (col < 0 || k < 0 || texto.isEmpty())
        return -1;
    for (int i = 0; i < int(l.rows.size()); ++i) {
        if (l.rows[size_t(i)][size_t(col)].toString().startsWith(texto, Qt::CaseInsensitive)) {
            l.key = l.rows[size_t(i)][size_t(k)];
            return i;
        }
    }
    return -1;
}

void LookupKeyDown(StationContext& c, const QString& lookup, int& key, QChar ch, TShiftState) {
    QString& pesquisa = textoPesquisa(c, lookup);
    // The capture runs before the key is passed on, so the step that receives it finds the value
    // stored.
    if (key == VK_RETURN || isFunctionKey(key)) {
        acaoConfirmacao(c, lookup);
        const int tecla = key;
        key = 0;
        c.entregarTecla(tecla);
        return;
    }
    // The arrows move the list themselves: the key is not consumed, and the search starts over.
    if (key >= VK_LEFT && key <= VK_DOWN) {
        pesquisa.clear();
        return;
    }
    // The character of the key: letters and digits by their key code, others as typed.
    QChar letra;
    if ((key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9') || key == ' ')
        letra = QChar(key);
    else if (!ch.isNull() && ch.isPrint())
        letra = ch;
    if (letra.isNull())
        return;
    // The character stays in the text even when no row matches, so later letters cannot match
    // either until the text is cleared.
    pesquisa.append(letra);
    try {
        if (PosicionarPesquisa(c.ui.lookups[lookup], pesquisa) >= 0)
            ++c.ui.revision;
    } catch (...) {
        // The search only moves the list; a failure leaves it where it is.
    }
    key = 0;
}

void LookupEnter(StationContext& c, const QString& lookup) {
    c.ui.keyPreview = false;
    textoPesquisa(c, lookup).clear();
}

void LookupExit(StationContext& c, const QString& lookup) {
    // Restored before the capture, so an exception there does not leave keyPreview off.
    c.ui.keyPreview = true;
    acaoSaida(c, lookup);
}

void LookupCloseUp(StationContext& c, const QString& lookup) {
    textoPesquisa(c, lookup).clear();
}

} // namespace pcr1::station
