/*
 * Turns the key names written in scripts into Qt key events and delivers them to the interface.
 * lerTecla only parses: it fills the key, modifiers and text that enviarTecla then sends as one
 * press and one release. Its outputs may be partly filled when it returns false, so a caller must
 * check the result before using them.
 */
#include "station/ui/ScriptedKeys.h"

#include <QApplication>
#include <QKeyEvent>
#include <QStringList>
#include <QWidget>
#include <QWindow>

namespace pcr1::station {

bool lerTecla(const QString& combinacao, int& key, Qt::KeyboardModifiers& mods, QString& texto) {
    QStringList partes = combinacao.split(QLatin1Char('+'));
    QString k = partes.takeLast();
    if (k.isEmpty() && combinacao.endsWith(QLatin1Char('+'))) // "ctrl++"
        k = QStringLiteral("+");
    mods = Qt::NoModifier;
    // The last part was taken off as the key, so only modifiers remain: "ctrl+shift+B" leaves
    // "ctrl" and "shift" here. An unknown one rejects the whole combination.
    for (const QString& m : partes) {
        const QString l = m.toLower();
        if (l == QLatin1String("ctrl"))
            mods |= Qt::ControlModifier;
        else if (l == QLatin1String("shift"))
            mods |= Qt::ShiftModifier;
        else if (l == QLatin1String("alt"))
            mods |= Qt::AltModifier;
        else
            return false;
    }
    texto.clear();
    const QString u = k.toUpper();
    // The length test lets a plain "F" through to the single-character case below. "F3" gives n =
    // 3 and Key_F1 + 2, while "F13" matches nothing further down and is rejected.
    if (u.size() >= 2 && u.startsWith(QLatin1Char('F'))) {
        bool ok = false;
        const int n = u.mid(1).toInt(&ok);
        if (ok && n >= 1 && n <= 12) {
            key = Qt::Key_F1 + n - 1;
            return true;
        }
    }
    if (u == QLatin1String("ENTER") || u == QLatin1String("RETURN")) {
        key = Qt::Key_Return;
        texto = QStringLiteral("\r");
    } else if (u == QLatin1String("ESCAPE") || u == QLatin1String("ESC")) {
        key = Qt::Key_Escape;
        texto = QString(QChar(27));
    } else if (u == QLatin1String("TAB")) {
        key = Qt::Key_Tab;
    } else if (u == QLatin1String("BACKSPACE")) {
        key = Qt::Key_Backspace;
    } else if (u == QLatin1String("UP") || u == QLatin1String("DOWN") || u == QLatin1String("LEFT") ||
               u == QLatin1String("RIGHT")) {
        key = u == QLatin1String("UP")     ? Qt::Key_Up
              : u == QLatin1String("DOWN") ? Qt::Key_Down
              : u == QLatin1String("LEFT") ? Qt::Key_Left
                                           : Qt::Key_Right;
    } else if (k.size() == 1) {
        const QChar c = k.at(0);
        // Letters share one key code for both cases: 'b' becomes 'B', 1 past 'A', hence Key_B. The
        // text keeps the case as written, and stays empty with Ctrl or Alt so that a shortcut
        // types nothing.
        key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : c.unicode();
        if (!(mods & (Qt::ControlModifier | Qt::AltModifier)))
            texto = k;
    } else {
        return false;
    }
    return true;
}

void enviarTecla(QWidget* tela, int key, Qt::KeyboardModifiers mods, const QString& texto) {
    // As the window system hands a key over: to the window, which gives it to the widget that
    // has the focus at that moment (a modal dialog's, while one is open).
    QWidget* janela = QApplication::activeModalWidget();
    if (!janela)
        janela = tela;
    QKeyEvent press(QEvent::KeyPress, key, mods, texto);
    QKeyEvent release(QEvent::KeyRelease, key, mods, texto);
    // A widget has no window handle until its native window exists; the code after this block then
    // delivers straight to the focused widget.
    if (QWindow* w = janela->windowHandle()) {
        QApplication::sendEvent(w, &press);
        QApplication::sendEvent(w, &release);
        return;
    }
    QWidget* alvo = janela->focusWidget() ? janela->focusWidget() : janela;
    QApplication::sendEvent(alvo, &press);
    // The press may have moved the focus, so the target is looked up again for the release.
    QApplication::sendEvent(janela->focusWidget() ? janela->focusWidget() : alvo, &release);
}

} // namespace pcr1::station
