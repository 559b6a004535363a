#pragma once

#include <QMessageBox>
#include <QString>
#include <functional>

class QWidget;

// The one door through which notices, message boxes and beeps leave the program, so tests
// (and the scripted mode) can answer them without a person at the screen.
namespace pcr1::dialogs {

// Replaces the modal notice of ExibeAviso: receives the text as shown (trimmed), the font
// size and whether the error sound was asked for. nullptr restores the real dialog.
using NoticeHandler = std::function<void(const QString& text, int fontSize, bool sound)>;
void setNoticeHandler(NoticeHandler handler);
const NoticeHandler& noticeHandler();

// Replaces message boxes: returns the button "pressed". nullptr restores the real boxes.
using MessageBoxHandler = std::function<QMessageBox::StandardButton(
    QMessageBox::Icon icon, const QString& title, const QString& text, QMessageBox::StandardButtons buttons)>;
void setMessageBoxHandler(MessageBoxHandler handler);
const MessageBoxHandler& messageBoxHandler();

// A modal message box (through the handler when one is set).
QMessageBox::StandardButton messageBox(QWidget* parent, QMessageBox::Icon icon, const QString& title,
                                       const QString& text,
                                       QMessageBox::StandardButtons buttons = QMessageBox::Ok,
                                       QMessageBox::StandardButton defaultButton = QMessageBox::NoButton);
// The warning box with a single OK button.
void warning(QWidget* parent, const QString& text);

// The system's default beep (through the handler when one is set).
void setBeepHandler(std::function<void()> handler);
void beep();

// Plays a sound file without blocking (through the handler when one is set); false when it
// could not be started.
void setSoundHandler(std::function<bool(const QString& path)> handler);
bool playSound(const QString& path);

} // namespace pcr1::dialogs
