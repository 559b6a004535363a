// The modal door: the scripted door's answers and safe defaults, the usual boxes' icons and
// titles, which door is the program's.
#include "library/ModalDoor.h"
#include "library/ScriptedDoor.h"

#include <gtest/gtest.h>

using namespace pcr1;
using modal::Button;
using modal::Buttons;
using modal::Icon;

namespace {

// The same word can press different buttons, depending on what the box offers. With only two
// buttons, "cancel" on Yes/No presses No and "no" on OK/Cancel presses Cancel; with all three,
// each word gets its own button. "OK" on a Yes/No box presses Yes, and "F6", which names no
// button, presses No.
TEST(ScriptedDoor, AnswersPickTheBoxsButton) {
    const Buttons yesNo = Button::Yes | Button::No;
    const Buttons okCancel = Button::Ok | Button::Cancel;
    const Buttons yesNoCancel = Button::Yes | Button::No | Button::Cancel;
    const struct {
        const char* answer;
        Buttons buttons;
        Button pressed;
    } cases[] = {
        {"yes", yesNo, Button::Yes},          {"sim", yesNo, Button::Yes},
        {"OK", yesNo, Button::Yes},           {"no", yesNo, Button::No},
        {"não", yesNo, Button::No},           {"nao", yesNo, Button::No},
        {"cancel", yesNo, Button::No},        {"F6", yesNo, Button::No},
        {"ok", okCancel, Button::Ok},         {"no", okCancel, Button::Cancel},
        {"cancel", okCancel, Button::Cancel}, {"cancel", yesNoCancel, Button::Cancel},
        {"no", yesNoCancel, Button::No},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.answer);
        // A new door for each row, so an answer left in the queue can't leak into the next one.
        modal::ScriptedDoor door;
        door.answers = {QString::fromUtf8(c.answer)};
        EXPECT_EQ(door.message(Icon::Question, QStringLiteral("Confirmação"), QStringLiteral("?"), c.buttons),
                  c.pressed);
        // The answer is used up and the box counts as answered, even for "F6".
        EXPECT_TRUE(door.answers.empty());
        EXPECT_TRUE(door.unanswered.isEmpty());
    }
}

// A prompt that finds no answer gets its safe default and is recorded by its title; a box with
// OK alone asks nothing and takes no answer.
TEST(ScriptedDoor, UnansweredPromptsGetTheSafeDefaultAndAreRecorded) {
    modal::ScriptedDoor door;
    door.message(Icon::Warning, QStringLiteral("Aviso"), QStringLiteral("só OK"));
    EXPECT_TRUE(door.unanswered.isEmpty());

    // Ok is offered first, but the default is the button that declines.
    EXPECT_EQ(door.message(Icon::Question, QStringLiteral("Caixa"), QStringLiteral("?"),
                           Button::Ok | Button::Cancel),
              Button::Cancel);
    EXPECT_FALSE(door.question(QStringLiteral("Pergunta"), QStringLiteral("Enviar?")));
    // The default is the initial text, so the caller can't tell from the result that nobody
    // answered; only the entry in unanswered shows it.
    EXPECT_EQ(door.input(QStringLiteral("Data Abate"), QStringLiteral("Data:"), QStringLiteral("10/03/2026")),
              QStringLiteral("10/03/2026"));
    // nullopt means that no choice was made, and the single row isn't picked in its place.
    EXPECT_EQ(door.chooseRow({QStringLiteral("Pesquisa Lote"), {}, {{QStringLiteral("1")}}}), std::nullopt);
    // The second member of the argument is the callable that would run the real dialog. It sets
    // shown when called, so shown staying false proves that show() returned without running it.
    bool shown = false;
    EXPECT_FALSE(door.show({QStringLiteral("Porta"), [&] { return shown = true; }}));
    EXPECT_FALSE(shown) << "a scripted door never shows the real dialog";
    // This notice doesn't wait for an OK and adds no entry, so the list below ends with Porta.
    door.notice(QStringLiteral("não espera"), 15, false);
    // The entries stand in the order in which the prompts were opened, each under the title that
    // the caller gave.
    EXPECT_EQ(door.unanswered, (QStringList{QStringLiteral("Caixa aberto sem resposta"),
                                            QStringLiteral("Pergunta aberto sem resposta"),
                                            QStringLiteral("Data Abate aberto sem resposta"),
                                            QStringLiteral("Pesquisa Lote aberto sem resposta"),
                                            QStringLiteral("Porta aberto sem resposta")}));

    // Emptied so that the next comparison sees the notice's entry alone.
    door.unanswered.clear();
    // With this set, a notice whose last argument is true behaves as a prompt. The first one finds
    // the queue empty and is recorded as "Aviso", since notice() is given no title; the second
    // takes the queued "ok".
    door.noticesTakeAnswers = true;
    door.notice(QStringLiteral("espera o OK"), 15, true);
    EXPECT_EQ(door.unanswered, QStringList{QStringLiteral("Aviso aberto sem resposta")});
    door.answers = {QStringLiteral("ok")};
    door.notice(QStringLiteral("espera o OK"), 15, true);
    EXPECT_TRUE(door.answers.empty());
}

// One queue serves lists, inputs and dialogs, first in, first out. The eight calls below must stay
// in the order of the eight answers, or the later ones receive an answer meant for another prompt.
TEST(ScriptedDoor, InputsListsAndDialogsTakeTheirAnswers) {
    modal::ScriptedDoor door;
    const modal::RowChoice tres{QStringLiteral("Pesquisa Lote"),
                                {QStringLiteral("Lote")},
                                {{QStringLiteral("7")}, {QStringLiteral("8")}, {QStringLiteral("9")}}};
    const modal::RowChoice vazia{QStringLiteral("Pesquisa Lote"), {QStringLiteral("Lote")}, {}};
    door.answers = {QStringLiteral("row 3"),  QStringLiteral("ok"),     QStringLiteral("ok"),
                    QStringLiteral("cancel"), QStringLiteral("5/3/24"), QStringLiteral("cancel"),
                    QStringLiteral("ok"),     QStringLiteral("cancel")};
    // The answer counts rows from one and the result counts from zero, so "row 3" gives 2.
    EXPECT_EQ(door.chooseRow(tres), 2);
    // A plain "ok" takes the first row. On the empty list the same answer gives -1, which stays
    // distinct from the nullopt of a cancelled list.
    EXPECT_EQ(door.chooseRow(tres), 0);
    EXPECT_EQ(door.chooseRow(vazia), -1) << "OK on an empty list";
    EXPECT_EQ(door.chooseRow(tres), std::nullopt);
    // The typed text comes back unchanged; it isn't parsed or padded as a date.
    EXPECT_EQ(door.input(QStringLiteral("Data"), QStringLiteral("Data:"), QStringLiteral("hoje")),
              QStringLiteral("5/3/24"));
    // Cancelling gives back the initial text, the same result as an input that nobody answered.
    EXPECT_EQ(door.input(QStringLiteral("Data"), QStringLiteral("Data:"), QStringLiteral("hoje")),
              QStringLiteral("hoje"));
    // The callable is empty here, because a queued answer decides the result without it.
    EXPECT_TRUE(door.show({QStringLiteral("Porta"), {}}));
    EXPECT_FALSE(door.show({QStringLiteral("Porta"), {}}));
    EXPECT_TRUE(door.unanswered.isEmpty());
}

// With nothing queued the door asks ahead (the scripted mode reads its next line) before it
// gives up.
TEST(ScriptedDoor, ReadsAheadWhenNothingIsQueued) {
    modal::ScriptedDoor door;
    QStringList adiante{QStringLiteral("yes")};
    // Gives out one line per call and nullopt once adiante is empty. It captures the list by
    // reference, so the list keeps draining from one prompt to the next.
    door.readAhead = [&]() -> std::optional<QString> {
        if (adiante.isEmpty())
            return std::nullopt;
        return adiante.takeFirst();
    };
    // Queued answers come before the read-ahead: "no" settles the first prompt and "yes" the
    // second. The third finds both sources empty, gets false and is the only one recorded.
    door.answers = {QStringLiteral("no")};
    EXPECT_FALSE(door.confirm(QStringLiteral("primeira")));
    EXPECT_TRUE(door.confirm(QStringLiteral("segunda")));
    EXPECT_FALSE(door.confirm(QStringLiteral("terceira")));
    EXPECT_EQ(door.unanswered, QStringList{QStringLiteral("Confirmação aberto sem resposta")});
}

// What a door was shown, in the form tests assert on; the usual boxes' icons and titles.
TEST(ScriptedDoor, KeepsWhatItWasShown) {
    modal::ScriptedDoor door;
    door.answers = {QStringLiteral("no")};
    door.notice(QStringLiteral(" Layout "), 15, false);
    door.message(Icon::None, QStringLiteral("pcr1"), QStringLiteral("Etiqueta não encontrada"));
    EXPECT_FALSE(door.confirm(QStringLiteral("Enviar?")));
    door.error(QStringLiteral("e"));
    door.warning(QStringLiteral("w"));
    door.information(QStringLiteral("i"));
    door.beep();
    EXPECT_TRUE(door.playSound(QStringLiteral("erro.wav")));
    // seen holds the texts with their blanks kept, without the titles; beeps and sounds are
    // counted apart and leave no entry.
    EXPECT_EQ(door.seen, (QStringList{QStringLiteral("notice:  Layout "),
                                      QStringLiteral("message: Etiqueta não encontrada"),
                                      QStringLiteral("confirm: Enviar?"), QStringLiteral("error: e"),
                                      QStringLiteral("warning: w"), QStringLiteral("information: i")}));
    // ASSERT stops the test here if the size is wrong, because the next lines index the vector.
    ASSERT_EQ(door.noticeDetails.size(), 1u);
    EXPECT_EQ(door.noticeDetails[0].fontSize, 15);
    EXPECT_FALSE(door.noticeDetails[0].sound);
    // Five boxes for six entries in seen: the notice goes to noticeDetails instead.
    ASSERT_EQ(door.boxes.size(), 5u);
    const struct {
        Icon icon;
        const char* title;
    } boxes[] = {{Icon::None, "pcr1"},
                 {Icon::Question, "Confirmação"},
                 {Icon::Critical, "Erro"},
                 {Icon::Warning, "Aviso"},
                 {Icon::Information, "Informação"}};
    for (size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(door.boxes[i].icon, boxes[i].icon) << i;
        EXPECT_EQ(door.boxes[i].title, QString::fromUtf8(boxes[i].title)) << i;
    }
    EXPECT_EQ(door.boxes[1].buttons, Button::Yes | Button::No);
    EXPECT_EQ(door.beeps, 1);
    EXPECT_EQ(door.sounds, QStringList{QStringLiteral("erro.wav")});
}

// The program's door is the one installed last; a forwarding door follows it call by call.
TEST(ModalDoor, ScopedDoorsNestAndForwardingFollowsTheProgramsDoor) {
    // Created before a scripted door is installed, so the beeps below arrive only if it looks up
    // the program's door at call time.
    modal::ForwardingDoor seguinte;
    // Declared outside the blocks so that both doors outlive the ScopedDoor objects that refer to
    // them.
    modal::ScriptedDoor externa, interna;
    {
        modal::ScopedDoor a(externa);
        EXPECT_EQ(&modal::door(), &externa);
        {
            modal::ScopedDoor b(interna);
            EXPECT_EQ(&modal::door(), &interna);
            seguinte.beep();
        }
        // Leaving the inner block brings back the door that was installed before it, not the
        // program's first one.
        EXPECT_EQ(&modal::door(), &externa);
        seguinte.beep();
        seguinte.beep();
    }
    EXPECT_EQ(interna.beeps, 1);
    EXPECT_EQ(externa.beeps, 2);
    // externa is destroyed at the end of this test, so the program must no longer point to it.
    EXPECT_NE(&modal::door(), &externa);
}

// Without a screen nobody answers: every prompt gets its safe default.
TEST(ModalDoor, WithoutAScreenEveryPromptGetsItsSafeDefault) {
    modal::ModalDoor& d = modal::door();
    EXPECT_FALSE(d.question(QStringLiteral("Pergunta"), QStringLiteral("Enviar?")));
    EXPECT_EQ(d.input(QStringLiteral("t"), QStringLiteral("p"), QStringLiteral("padrão")),
              QStringLiteral("padrão"));
    EXPECT_EQ(d.chooseRow({QStringLiteral("Lista"), {}, {{QStringLiteral("1")}}}), std::nullopt);
    // No buttons are passed, so there is nothing to decline and the result is Ok.
    EXPECT_EQ(d.message(Icon::Warning, QStringLiteral("Aviso"), QStringLiteral("texto")), Button::Ok);
}

} // namespace
