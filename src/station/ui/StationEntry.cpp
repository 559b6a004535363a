#include "station/ui/StationEntry.h"

#include <QDialog>
#include <QTextStream>

namespace pcr1::station {

// Placeholder until the station screen lands.
QDialog* createStationScreen(QWidget* owner) {
    auto* d = new QDialog(owner);
    d->setWindowTitle(QStringLiteral("Ponto de Controle da Rastreabilidade #1"));
    return d;
}

int runStationScript(const QString&, QTextStream& out) {
    out << "scripted mode not available\n";
    return 2;
}

} // namespace pcr1::station
