/*
 * Creates the station screen behind a plain QDialog pointer, and finds the live ones among the
 * application's widgets to disconnect them, so no separate list is kept.
 */
#include "station/ui/StationEntry.h"

#include "station/ui/TF_PontoControleRastreabilidade1.h"

#include <QApplication>

namespace pcr1::station {

QDialog* createStationScreen(db::Connection& connection, QWidget* owner) {
    return new TF_PontoControleRastreabilidade1(connection, owner);
}

void releaseStationScreens() {
    for (QWidget* w : QApplication::allWidgets())
        if (auto* tela = qobject_cast<TF_PontoControleRastreabilidade1*>(w))
            tela->desligar();
}

} // namespace pcr1::station
