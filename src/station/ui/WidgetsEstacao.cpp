/*
 * Draws the station screen's drop-downs, buttons, grid cells and check items, and measures text so
 * that it fits its space. The drawing methods let Qt fill a style option, alter it and then hand
 * it to the style; three of them pass the palette through one shared list first. The grid's
 * measuring and painting use the same margin and wrap mode, so a width computed here gives the
 * same line breaks on screen. Change these together.
 */
#include "station/ui/WidgetsEstacao.h"

#include <QApplication>
#include <QPainter>
#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>
#include <QTextLayout>
#include <QTextOption>

#include <algorithm>
#include <vector>

namespace pcr1::station {

// The reference points into the static vector and holds only until a later call adds or clears, so
// callers copy it at once. A copied QPalette shares its data and keeps the same identity, which is
// what the cache key needs. The list has no lock: use it from the GUI thread.
const QPalette& paletaEstavel(const QPalette& p) {
    // A screen shows a handful of colour pairs; more than this means something else is going on,
    // and starting again keeps the list small.
    static std::vector<QPalette> paletas;
    for (const QPalette& q : paletas)
        if (q == p)
            return q;
    // With 64 palettes kept, a 65th distinct one empties the list and becomes its sole entry. `p`
    // cannot refer to an element being cleared, because the loop would already have found it equal
    // and returned.
    if (paletas.size() >= 64)
        paletas.clear();
    paletas.push_back(p);
    return paletas.back();
}

// The base closes the list first, so aoFechar runs with the popup already hidden. It runs on each
// call, whether or not the list was open, and may be left empty.
void ListaEstacao::hidePopup() {
    QComboBox::hidePopup();
    if (aoFechar)
        aoFechar();
}

void ListaEstacao::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    painter.setPen(palette().color(QPalette::Text));
    QStyleOptionComboBox opt;
    initStyleOption(&opt);
    // Must come after initStyleOption(), which puts the widget's own palette into the option, and
    // before the first draw, which would otherwise use that palette's identity.
    opt.palette = paletaEstavel(opt.palette);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void BotaoEstacao::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    // Same swap as in the drop-down: equal colours reach the style as one palette.
    opt.palette = paletaEstavel(opt.palette);
    painter.drawControl(QStyle::CE_PushButton, opt);
}

void CelulaQuebrada::paint(QPainter* painter, const QStyleOptionViewItem& option,
                           const QModelIndex& index) const {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const QString texto = o.text;
    // With its text removed, the option makes the style draw just the background, selection and
    // decoration; otherwise the style's own text would show beneath the wrapped one.
    o.text.clear();
    const QWidget* w = o.widget;
    QStyle* estilo = w ? w->style() : QApplication::style();
    estilo->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
    QTextOption quebra(Qt::AlignLeft | Qt::AlignVCenter);
    quebra.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    // The view uses this painter for other cells too, so the font and pen are put back afterwards.
    painter->save();
    painter->setFont(o.font);
    painter->setPen(
        o.palette.color(o.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
    // The margin comes off both sides: a cell 59 pixels wide leaves 55 for text, the same width
    // linhas() uses for a column of 60.
    painter->drawText(QRectF(o.rect.adjusted(kMargem, 0, -kMargem, 0)), texto, quebra);
    painter->restore();
}

void ItemMarcavel::paint(QPainter* painter, const QStyleOptionViewItem& option,
                         const QModelIndex& index) const {
    QStyleOptionViewItem o(option);
    initStyleOption(&o, index);
    const QWidget* w = o.widget;
    QStyle* estilo = w ? w->style() : QApplication::style();
    // The whole item is drawn first in the list's colours, box included; the box is then painted
    // over. Items without a check indicator end here.
    estilo->drawControl(QStyle::CE_ItemViewItem, &o, painter, w);
    if (!(o.features & QStyleOptionViewItem::HasCheckIndicator))
        return;
    QStyleOptionViewItem caixa(o);
    // Measured from `o`, whose rect is still the whole item; the copy's rect is then narrowed to
    // the box.
    caixa.rect = estilo->subElementRect(QStyle::SE_ItemViewItemCheckIndicator, &o, w);
    // Selection, focus and hover would let the style tint the box, and a disabled item would grey
    // it, so the first three are removed and Enabled is forced.
    caixa.state &= ~(QStyle::State_Selected | QStyle::State_HasFocus | QStyle::State_MouseOver);
    caixa.state |= QStyle::State_Enabled;
    caixa.state &= ~(QStyle::State_On | QStyle::State_Off | QStyle::State_NoChange);
    // A partially checked item is drawn as unchecked.
    caixa.state |= o.checkState == Qt::Checked ? QStyle::State_On : QStyle::State_Off;
    QPalette p = caixa.palette;
    // The three groups are all set, so the colours hold whichever group the style picks from the
    // state.
    for (QPalette::ColorGroup g : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        for (QPalette::ColorRole r : {QPalette::Base, QPalette::Window, QPalette::Button})
            p.setColor(g, r, Qt::white);
        for (QPalette::ColorRole r : {QPalette::Text, QPalette::WindowText, QPalette::ButtonText})
            p.setColor(g, r, Qt::black);
    }
    caixa.palette = paletaEstavel(p);
    painter->save();
    // Covers the box from the first pass, which would show through wherever the style leaves
    // pixels unpainted.
    painter->fillRect(caixa.rect, Qt::white);
    estilo->drawPrimitive(QStyle::PE_IndicatorItemViewItemCheck, &caixa, painter, w);
    painter->restore();
}

// Tries sizes downwards and stops at the first that fits. From 14 with a minimum of 11 it measures
// 14, 13 and 12, then returns 11 unmeasured, so text may still overflow at the minimum. A `pontos`
// already at or under `minimo` comes back unchanged.
int pontosQueCabem(const QLabel& l, const QSize& tamanho, const QString& texto, int pontos, int minimo) {
    const QMargins m = l.contentsMargins();
    const QRect dentro(0, 0, tamanho.width() - m.left() - m.right() - 2 * l.margin(),
                       tamanho.height() - m.top() - m.bottom() - 2 * l.margin());
    QFont f = l.font();
    for (; pontos > minimo; --pontos) {
        f.setPointSize(pontos);
        const QRect r = QFontMetrics(f).boundingRect(dentro, int(l.alignment()) | Qt::TextWordWrap, texto);
        // Width counts as well as height: word wrap does not split a long word, which can stick
        // out sideways while the height fits.
        if (r.height() <= dentro.height() && r.width() <= dentro.width())
            break;
    }
    return pontos;
}

int CelulaQuebrada::linhas(const QString& texto, const QFont& fonte, int largura) {
    QTextLayout layout(texto, fonte);
    QTextOption quebra;
    quebra.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(quebra);
    layout.beginLayout();
    int n = 0;
    for (QTextLine linha = layout.createLine(); linha.isValid(); linha = layout.createLine()) {
        // Each line needs its width before the next is created, since that decides where the next
        // begins. A column of 60 gives 60 - 1 - 4 = 55.
        linha.setLineWidth(qreal(largura - 1 - 2 * kMargem));
        ++n;
    }
    layout.endLayout();
    return n;
}

// Bisects on the width, relying on a wider cell never needing more lines. For an advance of 100
// and two lines, hi starts at 107 and lo at 53, and the first width tried is 80. A `maxLinhas`
// under 1 is divided as 1, avoiding a division by zero.
int CelulaQuebrada::larguraPara(const QString& texto, const QFont& fonte, int maxLinhas) {
    int hi = QFontMetrics(fonte).horizontalAdvance(texto) + 2 * kMargem + 3;
    int lo = std::max(2 * kMargem + 1, hi / std::max(1, maxLinhas));
    while (lo < hi) {
        const int meio = (lo + hi) / 2;
        // hi stays a width taken as fitting and lo moves past widths that failed, so both meet at
        // the narrowest fit.
        if (linhas(texto, fonte, meio) <= maxLinhas)
            hi = meio;
        else
            lo = meio + 1;
    }
    return hi;
}

// Other metrics go on to the wrapped style untouched.
int EstiloCabecalhoEstreito::pixelMetric(PixelMetric metrica, const QStyleOption* opcao,
                                         const QWidget* widget) const {
    return metrica == PM_HeaderMargin ? 1 : QProxyStyle::pixelMetric(metrica, opcao, widget);
}

} // namespace pcr1::station
