/*
 * Stands in for the operator by recording each prompt and taking its reply from a queue of texts.
 * The prompts that ask something go through nextAnswer, which tries the queue, then readAhead,
 * then gives up with std::nullopt; each caller turns that into its own cancelled result. Prompts
 * are recorded before their answer is fetched, so the record holds them even when no answer is
 * found. The keep flag governs the lists, but not beeps or the onShown callback.
 */
#include "library/ScriptedDoor.h"

namespace pcr1::modal {

namespace {

QString kind(Icon icon) {
    switch (icon) {
    case Icon::Question:
        return QStringLiteral("confirm: ");
    case Icon::Critical:
        return QStringLiteral("error: ");
    case Icon::Warning:
        return QStringLiteral("warning: ");
    case Icon::Information:
        return QStringLiteral("information: ");
    case Icon::None:
        break;
    }
    return QStringLiteral("message: ");
}

bool isYes(const QString& r) {
    return r == QLatin1String("ok") || r == QLatin1String("yes") || r == QLatin1String("sim");
}

bool isNo(const QString& r) {
    return r == QLatin1String("no") || r == QStringLiteral("não") || r == QLatin1String("nao");
}

} // namespace

std::optional<QString> ScriptedDoor::nextAnswer(const QString& what) {
    // An answer from readAhead goes straight to the prompt and does not pass through the queue.
    if (answers.empty() && readAhead) {
        if (auto r = readAhead())
            return r;
    }
    // Tested again because a readAhead that returns nothing may have filled the queue instead.
    if (answers.empty()) {
        if (keep)
            unanswered << (what + QStringLiteral(" aberto sem resposta"));
        return std::nullopt;
    }
    // Copied first, since pop_front destroys the element that front() refers to.
    QString r = answers.front();
    answers.pop_front();
    return r;
}

void ScriptedDoor::shown(const QString& line, const QString& text) {
    if (keep)
        seen << line;
    // Independent of keep, so a door that keeps nothing can still log its texts.
    if (onShown)
        onShown(text);
}

void ScriptedDoor::notice(const QString& text, int fontSize, bool sound) {
    if (keep) {
        notices << text;
        noticeDetails.push_back({text, fontSize, sound});
    }
    shown(QStringLiteral("notice: ") + text, text);
    // The answer's text is ignored; taking it keeps the queue in step with the prompts.
    if (noticesTakeAnswers)
        nextAnswer(QStringLiteral("Aviso"));
}

Button ScriptedDoor::message(Icon icon, const QString& title, const QString& text, Buttons buttons, Button) {
    if (keep)
        boxes.push_back({icon, title, text, buttons});
    shown(kind(icon) + text, text);
    // A box with OK alone asks nothing.
    if (buttons == Button::Ok || buttons == Button::None)
        return Button::Ok;
    // A missing answer is handled as "cancel". Trimming and lower case make " Sim " count as
    // "sim".
    const QString r = nextAnswer(title).value_or(QStringLiteral("cancel")).trimmed().toLower();
    // "ok" and "yes" are interchangeable: on Yes and No both give Yes, on Ok and Cancel both give
    // Ok.
    if (isYes(r))
        return buttons.testFlag(Button::Yes) ? Button::Yes : Button::Ok;
    if (isNo(r) && buttons.testFlag(Button::No))
        return Button::No;
    // Also reached by unknown words, and by "no" on a box without a No button. Yes, No and Cancel
    // together give Cancel; Yes and No give No.
    return buttons.testFlag(Button::Cancel) ? Button::Cancel
           : buttons.testFlag(Button::No)   ? Button::No
                                            : Button::Ok;
}

QString ScriptedDoor::input(const QString& title, const QString&, const QString& fallback) {
    if (keep)
        seen << QStringLiteral("input: ") + title;
    const std::optional<QString> r = nextAnswer(title);
    // Compared exactly, because the answer is the operator's text: "Cancel" is returned as typed,
    // and so is an empty answer.
    return !r || *r == QLatin1String("cancel") ? fallback : *r;
}

std::optional<int> ScriptedDoor::chooseRow(const RowChoice& choice) {
    if (keep)
        seen << QStringLiteral("choose: ") + choice.title;
    const std::optional<QString> r = nextAnswer(choice.title);
    if (!r)
        return std::nullopt;
    // Scripts count rows from 1 and callers from 0, so "row 3" gives 2.
    if (r->startsWith(QLatin1String("row ")))
        return r->mid(4).trimmed().toInt() - 1;
    if (r->trimmed().toLower() == QLatin1String("ok"))
        return choice.rows.empty() ? -1 : 0;
    return std::nullopt;
}

bool ScriptedDoor::show(const DialogRequest& request) {
    if (keep)
        seen << QStringLiteral("dialog: ") + request.title;
    const std::optional<QString> r = nextAnswer(request.title);
    return r && r->trimmed().toLower() == QLatin1String("ok");
}

void ScriptedDoor::beep() {
    ++beeps;
}

bool ScriptedDoor::playSound(const QString& path) {
    if (keep)
        sounds << path;
    // With no callback the sound counts as started.
    return soundStarts ? soundStarts(path) : true;
}

} // namespace pcr1::modal
