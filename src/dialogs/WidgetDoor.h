#pragma once

#include "library/ModalDoor.h"

#include <QPointer>

class QWidget;

namespace pcr1::dialogs {

// The modal door on the screen: the notice dialog, message boxes, the input box, the row
// choice dialog, each over `parent` (the active window when none).
class WidgetDoor : public modal::ModalDoor {
public:
    explicit WidgetDoor(QWidget* parent = nullptr) : m_parent(parent) {}

    void notice(const QString& text, int fontSize, bool sound) override;
    modal::Button message(modal::Icon icon, const QString& title, const QString& text,
                          modal::Buttons buttons = modal::Button::Ok,
                          modal::Button defaultButton = modal::Button::None) override;
    QString input(const QString& title, const QString& prompt, const QString& fallback) override;
    std::optional<int> chooseRow(const modal::RowChoice& choice) override;
    bool show(const modal::DialogRequest& request) override;
    void beep() override;
    bool playSound(const QString& path) override;
    void letPendingEventsRun() override;

private:
    QWidget* parent() const;
    QPointer<QWidget> m_parent;
};

// The door of a program with a screen, installed by its entry point.
WidgetDoor& screenDoor();

} // namespace pcr1::dialogs
