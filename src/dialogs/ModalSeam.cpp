/*
 * Sends message boxes, beeps and sounds to a replacement handler when one is set, and to the real
 * thing otherwise. The handlers are process-wide globals without a lock, so set them on the thread
 * that uses them. The notice handler is only stored and handed out here.
 */
#include "dialogs/ModalSeam.h"

#include "platform/os/Os.h"

#include <QApplication>

namespace pcr1::dialogs {

namespace {
NoticeHandler g_notice;
MessageBoxHandler g_messageBox;
std::function<void()> g_beep;
std::function<bool(const QString&)> g_sound;
} // namespace

void setNoticeHandler(NoticeHandler handler) {
    g_notice = std::move(handler);
}
// Returns a reference to the global itself, so a later setNoticeHandler changes what its holder
// sees.
const NoticeHandler& noticeHandler() {
    return g_notice;
}
void setMessageBoxHandler(MessageBoxHandler handler) {
    g_messageBox = std::move(handler);
}
const MessageBoxHandler& messageBoxHandler() {
    return g_messageBox;
}
void setBeepHandler(std::function<void()> handler) {
    g_beep = std::move(handler);
}
void setSoundHandler(std::function<bool(const QString&)> handler) {
    g_sound = std::move(handler);
}

QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                       const QString& text, QMessageBox::StandardButtons buttons,
                                       QMessageBox::StandardButton defaultButton) {
    // The handler receives neither the parent nor the default button, and no QMessageBox is
    // created.
    if (g_messageBox)
        return g_messageBox(icon, title, text, buttons);
    QMessageBox box(icon, title, text, buttons, parent);
    if (defaultButton != QMessageBox::NoButton)
        box.setDefaultButton(defaultButton);
    return QMessageBox::StandardButton(box.exec());
}

void warning(QWidget* parent, const QString& text) {
    messageBox(parent, QMessageBox::Warning, QStringLiteral("Aviso"), text, QMessageBox::Ok, QMessageBox::Ok);
}

void beep() {
    if (g_beep)
        g_beep();
    else
        QApplication::beep();
}

bool playSound(const QString& path) {
    if (g_sound)
        return g_sound(path);
    return os::playSoundFile(path);
}

} // namespace pcr1::dialogs
