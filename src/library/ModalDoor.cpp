#include "library/ModalDoor.h"

#include "library/ScriptedDoor.h"

#include <QDebug>

namespace pcr1::modal {

namespace {

ModalDoor*& installed() {
    static ModalDoor* door = nullptr;
    return door;
}

// Without a screen nobody can answer: the safe default, and the text in the log.
ModalDoor& withoutScreen() {
    static ScriptedDoor door = [] {
        ScriptedDoor d;
        d.keep = false;
        d.onShown = [](const QString& text) { qWarning().noquote() << text; };
        return d;
    }();
    return door;
}

} // namespace

ModalDoor& door() {
    ModalDoor* d = installed();
    return d ? *d : withoutScreen();
}

ScopedDoor::ScopedDoor(ModalDoor& door) : m_previous(installed()) {
    installed() = &door;
}

ScopedDoor::~ScopedDoor() {
    installed() = m_previous;
}

void installDoor(ModalDoor& door) {
    installed() = &door;
}

} // namespace pcr1::modal
