#pragma once

#include "library/ModalDoor.h"

#include <QStringList>
#include <deque>
#include <functional>
#include <optional>

namespace pcr1::modal {

// Answers prompts from a queue, for the scripted mode and the tests; remembers what it was shown.
//
// A prompt that asks something (a message box with more than OK, a question, an input, a row to
// choose, a dialog of its own, and a notice when `noticesTakeAnswers`) takes the next answer:
// "ok", "yes"/"sim", "no"/"não"/"nao", "cancel", "row N" (1-based) or, for an input, its text.
// With nothing queued it is recorded in `unanswered` and gets its safe default: a box is
// cancelled (or No, or OK when that is all it has), a question is No, an input keeps its
// default, a list and a dialog are cancelled.
class ScriptedDoor : public ModalDoor {
public:
    std::deque<QString> answers;
    // Asked for an answer when none is queued (the scripted mode reads ahead in its script).
    std::function<std::optional<QString>()> readAhead;
    // Whether a notice waits for an answer, as its OK button does on the screen.
    bool noticesTakeAnswers = false;

    // What was shown, one line each: "notice: …", "message: …" (no icon), "confirm: …"
    // (question), "error: …", "warning: …", "information: …", "input: <title>",
    // "choose: <title>", "dialog: <title>".
    QStringList seen;
    // The notices' texts as they were passed, and with their font size and sound.
    QStringList notices;
    struct Notice {
        QString text;
        int fontSize;
        bool sound;
    };
    std::vector<Notice> noticeDetails;
    struct Box {
        Icon icon;
        QString title;
        QString text;
        Buttons buttons;
    };
    std::vector<Box> boxes;
    // "<title> aberto sem resposta", one for each prompt that found no answer.
    QStringList unanswered;
    int beeps = 0;
    QStringList sounds;
    // What playSound answers (a test may make the sound fail).
    std::function<bool(const QString& path)> soundStarts;
    // Called with each notice's and box's text (the scripted mode prints it).
    std::function<void(const QString& text)> onShown;
    // Off: nothing is kept (the program's door without a screen, which only logs).
    bool keep = true;

    void notice(const QString& text, int fontSize, bool sound) override;
    Button message(Icon icon, const QString& title, const QString& text, Buttons buttons = Button::Ok,
                   Button defaultButton = Button::None) override;
    QString input(const QString& title, const QString& prompt, const QString& fallback) override;
    std::optional<int> chooseRow(const RowChoice& choice) override;
    bool show(const DialogRequest& request) override;
    void beep() override;
    bool playSound(const QString& path) override;
    void letPendingEventsRun() override {}

    // The next answer for a prompt named `what`; std::nullopt (recorded) when there is none.
    std::optional<QString> nextAnswer(const QString& what);

private:
    void shown(const QString& line, const QString& text);
};

} // namespace pcr1::modal
