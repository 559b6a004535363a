#pragma once

// The one way anything modal reaches the operator: notices, message boxes, questions, text
// input, choosing a row of a list, the few dialogs of their own, beeps and sounds. It knows no
// widget: the dialogs area shows them on the screen (WidgetDoor), ScriptedDoor answers them from
// a queue for the scripted mode and the tests.

#include <QFlags>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace pcr1::modal {

enum class Icon { None, Information, Warning, Critical, Question };

// The buttons of a message box (the values of the toolkit's standard buttons).
enum class Button : unsigned {
    None = 0,
    Ok = 0x00000400,
    Yes = 0x00004000,
    No = 0x00010000,
    Cancel = 0x00400000,
};
Q_DECLARE_FLAGS(Buttons, Button)
Q_DECLARE_OPERATORS_FOR_FLAGS(Buttons)

// A list to choose one row of: the columns' titles and each row's texts.
struct RowChoice {
    QString title;
    QStringList columns;
    std::vector<QStringList> rows;
};

// A dialog of its own (the port settings, the printer, ...): `title` names it to a script, and
// `showOnScreen` shows the real one and tells whether it was confirmed.
struct DialogRequest {
    QString title;
    std::function<bool()> showOnScreen;
};

class ModalDoor {
public:
    virtual ~ModalDoor() = default;

    // A notice with an OK button, in the given font size, with the error sound when asked.
    virtual void notice(const QString& text, int fontSize, bool sound) = 0;
    // A message box: the button pressed (one of `buttons`).
    virtual Button message(Icon icon, const QString& title, const QString& text, Buttons buttons = Button::Ok,
                           Button defaultButton = Button::None) = 0;
    // A question with Yes and No, No by default: true for Yes.
    bool question(const QString& title, const QString& text) {
        return message(Icon::Question, title, text, Button::Yes | Button::No, Button::No) == Button::Yes;
    }
    bool confirm(const QString& text) { return question(QStringLiteral("Confirmação"), text); }
    // The usual boxes with an OK button.
    void error(const QString& text) { message(Icon::Critical, QStringLiteral("Erro"), text); }
    void warning(const QString& text) {
        message(Icon::Warning, QStringLiteral("Aviso"), text, Button::Ok, Button::Ok);
    }
    void information(const QString& text) { message(Icon::Information, QStringLiteral("Informação"), text); }
    // A line of text: the answer, or `fallback` when cancelled.
    virtual QString input(const QString& title, const QString& prompt, const QString& fallback) = 0;
    // The row chosen (0-based), or std::nullopt when cancelled. Confirming an empty list gives -1.
    virtual std::optional<int> chooseRow(const RowChoice& choice) = 0;
    // A dialog of its own: true when confirmed.
    virtual bool show(const DialogRequest& request) = 0;

    virtual void beep() = 0;
    // Plays a sound file without blocking; false when it could not be started.
    virtual bool playSound(const QString& path) = 0;

    // Lets the window events that are waiting run (redraw, queued reader packets).
    virtual void letPendingEventsRun() = 0;
};

// The door of the program: the one installed last, or, with none installed (a program without
// a screen), one that answers every prompt with its safe default and logs what it was shown.
ModalDoor& door();

// Passes everything to another door; what derives from it changes what it needs (the station
// screen holds reader packets while a dialog is open, for instance).
class ForwardingDoor : public ModalDoor {
public:
    // Without `next`: the program's door at the time of each call.
    ForwardingDoor() = default;
    explicit ForwardingDoor(ModalDoor& next) : m_next(&next) {}

    void notice(const QString& text, int fontSize, bool sound) override {
        next().notice(text, fontSize, sound);
    }
    Button message(Icon icon, const QString& title, const QString& text, Buttons buttons = Button::Ok,
                   Button defaultButton = Button::None) override {
        return next().message(icon, title, text, buttons, defaultButton);
    }
    QString input(const QString& title, const QString& prompt, const QString& fallback) override {
        return next().input(title, prompt, fallback);
    }
    std::optional<int> chooseRow(const RowChoice& choice) override { return next().chooseRow(choice); }
    bool show(const DialogRequest& request) override { return next().show(request); }
    void beep() override { next().beep(); }
    bool playSound(const QString& path) override { return next().playSound(path); }
    void letPendingEventsRun() override { next().letPendingEventsRun(); }

protected:
    ModalDoor& next() const { return m_next ? *m_next : door(); }

private:
    ModalDoor* m_next = nullptr;
};

// Installs a door for its lifetime, then puts the previous one back.
class ScopedDoor {
public:
    explicit ScopedDoor(ModalDoor& door);
    ~ScopedDoor();
    ScopedDoor(const ScopedDoor&) = delete;
    ScopedDoor& operator=(const ScopedDoor&) = delete;

private:
    ModalDoor* m_previous;
};

// Installs a door for the rest of the program (its entry point's own).
void installDoor(ModalDoor& door);

} // namespace pcr1::modal
