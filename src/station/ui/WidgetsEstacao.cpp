#include "station/ui/WidgetsEstacao.h"

#include <QStyleOptionButton>
#include <QStyleOptionComboBox>
#include <QStylePainter>

#include <vector>

namespace pcr1::station {

const QPalette& paletaEstavel(const QPalette& p) {
    // A screen shows a handful of colour pairs; more than this means something else is going on,
    // and starting again keeps the list small.
    static std::vector<QPalette> paletas;
    for (const QPalette& q : paletas)
        if (q == p)
            return q;
    if (paletas.size() >= 64)
        paletas.clear();
    paletas.push_back(p);
    return paletas.back();
}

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
    opt.palette = paletaEstavel(opt.palette);
    painter.drawComplexControl(QStyle::CC_ComboBox, opt);
    painter.drawControl(QStyle::CE_ComboBoxLabel, opt);
}

void BotaoEstacao::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton opt;
    initStyleOption(&opt);
    opt.palette = paletaEstavel(opt.palette);
    painter.drawControl(QStyle::CE_PushButton, opt);
}

} // namespace pcr1::station
