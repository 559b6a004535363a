#pragma once

#include <QString>
#include <Qt>

class QWidget;

namespace pcr1::station {

// "F3", "Enter", "ctrl+shift+B", "a": the key, its modifiers and the text it types. False for a
// key the scripts do not know.
bool lerTecla(const QString& combinacao, int& key, Qt::KeyboardModifiers& mods, QString& texto);

// Sends one key press and release to the focused control of `screen` (or the screen itself).
void enviarTecla(QWidget* screen, int key, Qt::KeyboardModifiers mods, const QString& text);

} // namespace pcr1::station
