/*
 * Puts the modal requests of the program on screen through Qt widgets. The message box, the input
 * box and the row choice take their owner window from parent() and block in a modal loop until the
 * user answers; their results are then translated back into the modal types. Notices, sounds and
 * beeps are handed straight on.
 */
#include "dialogs/WidgetDoor.h"

#include "dialogs/RowChoiceDialog.h"
#include "dialogs/TF_Aviso.h"
#include "platform/os/Os.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>

namespace pcr1::dialogs {

namespace {

QMessageBox::Icon boxIcon(modal::Icon icon) {
    switch (icon) {
    case modal::Icon::Information:
        return QMessageBox::Information;
    case modal::Icon::Warning:
        return QMessageBox::Warning;
    case modal::Icon::Critical:
        return QMessageBox::Critical;
    case modal::Icon::Question:
        return QMessageBox::Question;
    case modal::Icon::None:
        break;
    }
    return QMessageBox::NoIcon;
}

} // namespace

QWidget* WidgetDoor::parent() const {
    // The QPointer turns null when the widget is destroyed, so a door that outlives its window
    // falls back to the active one.
    return m_parent ? m_parent.data() : QApplication::activeWindow();
}

void WidgetDoor::notice(const QString& text, int fontSize, bool sound) {
    ExibeAviso(text, fontSize, sound);
}

modal::Button WidgetDoor::message(modal::Icon icon, const QString& title, const QString& text,
                                  modal::Buttons buttons, modal::Button defaultButton) {
    // Texts written for the old screens break lines with a lone CR, which the box would not show.
    QString shown = text;
    // The pairs go first: replacing lone CRs first would turn "a\r\nb" into two line breaks.
    shown.replace(QLatin1String("\r\n"), QLatin1String("\n"));
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QMessageBox box(boxIcon(icon), title, shown, QMessageBox::StandardButtons(buttons.toInt()), parent());
    if (defaultButton != modal::Button::None)
        box.setDefaultButton(QMessageBox::StandardButton(unsigned(defaultButton)));
    // Buttons cross over by plain casts, so the values of modal::Button must stay equal to those
    // of QMessageBox::StandardButton.
    return modal::Button(unsigned(box.exec()));
}

QString WidgetDoor::input(const QString& title, const QString& prompt, const QString& fallback) {
    bool ok = false;
    const QString t = QInputDialog::getText(parent(), title, prompt, QLineEdit::Normal, fallback, &ok);
    // Cancelling gives the fallback, but confirming an emptied field gives the empty text.
    return ok ? t : fallback;
}

std::optional<int> WidgetDoor::chooseRow(const modal::RowChoice& choice) {
    RowChoiceDialog dlg(choice, parent());
    if (dlg.exec() != QDialog::Accepted)
        return std::nullopt;
    // Accepting an empty list gives -1, which keeps it distinct from the nullopt of a cancelled
    // dialog.
    return choice.rows.empty() ? -1 : dlg.linhaAtual();
}

bool WidgetDoor::show(const modal::DialogRequest& request) {
    return request.showOnScreen && request.showOnScreen();
}

void WidgetDoor::beep() {
    QApplication::beep();
}

bool WidgetDoor::playSound(const QString& path) {
    return os::playSoundFile(path);
}

void WidgetDoor::letPendingEventsRun() {
    QCoreApplication::processEvents();
}

WidgetDoor& screenDoor() {
    static WidgetDoor door;
    return door;
}

} // namespace pcr1::dialogs
