/*
 * Tests the notice from its text clean-up to the real dialog, its sound and the answers of its
 * buttons. A real notice blocks its caller, so a timer started beforehand finds the open dialog,
 * records what it shows and presses OK; the test then examines that record. Sounds are diverted to
 * a scripted door, which counts beeps and lists played files. The same scripted door can also
 * stand in for the dialog altogether.
 */
#include "dialogs/TF_Aviso.h"
#include "dialogs/WidgetDoor.h"
#include "library/LibrarySettings.h"
#include "library/ScriptedDoor.h"

#include <QApplication>
#include <QFile>
#include <QLabel>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

// Inspects the notice while it is up, then presses OK.
struct Snapshot {
    bool shown = false;
    QString text;
    // The starting values are the opposite of what the tests expect, so a notice that was never
    // inspected cannot pass for a correct one.
    bool okVisible = false, yesVisible = true, noVisible = true;
    int pointSize = 0;
};

// `show` must block until the notice closes, as a modal dialog does: the timer ticks within the
// dialog's own event loop, and `s` is filled by the time show() returns.
Snapshot pressOkWhenShown(const std::function<void()>& show) {
    Snapshot s;
    auto* t = new QTimer(qApp);
    QObject::connect(t, &QTimer::timeout, t, [t, &s] {
        // Null when no modal widget is up or it is of another type; the timer repeats, so the next
        // tick looks again 20 ms later.
        auto* aviso = qobject_cast<TF_Aviso*>(QApplication::activeModalWidget());
        if (!aviso)
            return;
        s.shown = true;
        s.text = aviso->lblAviso->text();
        s.okVisible = aviso->btnOk->isVisible();
        s.yesVisible = aviso->btnSim->isVisible();
        s.noVisible = aviso->btnNao->isVisible();
        s.pointSize = aviso->lblAviso->font().pointSize();
        // Pressed after everything is read, because the click closes the dialog and its buttons
        // would then report themselves as not visible.
        aviso->btnOk->click();
        // Deleted later rather than at once, as the timer is still emitting the signal that runs
        // this code.
        t->deleteLater();
    });
    t->start(20);
    show();
    return s;
}

Snapshot exibeAndPressOk(const QString& msg, int size, bool sound) {
    return pressOkWhenShown([&] { ExibeAviso(msg, size, sound); });
}

// The notice's beeps and sounds go through the modal door: a scripted one counts them.
struct SoundSpy {
    // Removes the settings path a test may have set, so that later tests do not read its temporary
    // file.
    ~SoundSpy() { LibrarySettings::setFilePathOverride({}); }
    modal::ScriptedDoor door;
    // Declared after `door`, to which it refers: members are destroyed in reverse order, so the
    // scripted door is uninstalled before it goes.
    modal::ScopedDoor installed{door};
    int& beeps = door.beeps;
    QStringList& played = door.sounds;
};

} // namespace

// Control characters at the ends go together with spaces, but \x7f stays. A lone \r and a \r\n
// pair each become one \n, and text of blanks alone ends up empty. The literal after \x01 is split
// because the B of Brinco would otherwise be read as another hex digit.
TEST(Notice, TextIsTrimmedAndInnerLineBreaksKept) {
    const struct {
        const char* in;
        const char* shown;
    } cases[] = {
        {"Lote encerrado!", "Lote encerrado!"},
        {"  Lote encerrado!\r\n", "Lote encerrado!"},
        {"\t\x01"
         "Brinco\x7f",
         "Brinco\x7f"},
        {"Linha 1\rLinha 2", "Linha 1\nLinha 2"},
        {"Linha 1\r\nLinha 2\nLinha 3", "Linha 1\nLinha 2\nLinha 3"},
        {" \r\n ", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(noticeText(QString::fromUtf8(c.in)), QString::fromUtf8(c.shown)) << c.in;
}

TEST(Notice, RealDialogShowsOnlyOkWithTheTextAndSize) {
    SoundSpy spy;
    const Snapshot s =
        exibeAndPressOk(QStringLiteral("  O Crachá será lido no 2º Ponto de Controle!\r\n"), 15, false);
    // An ASSERT, since without a dialog the checks below would only be comparing starting values.
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(s.text, QStringLiteral("O Crachá será lido no 2º Ponto de Controle!"));
    EXPECT_TRUE(s.okVisible);
    EXPECT_FALSE(s.yesVisible);
    EXPECT_FALSE(s.noVisible);
    EXPECT_EQ(s.pointSize, 15);
    EXPECT_EQ(spy.beeps, 0);
    EXPECT_TRUE(spy.played.isEmpty());
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

// Three rounds with one spy: the configured file missing, then present, then a player that throws.
// The counters add up across rounds.
TEST(Notice, SoundPlaysTheConfiguredFileElseBeepsOnce) {
    QTemporaryDir dir;
    const QString wav = dir.filePath(QStringLiteral("erro.wav"));
    const QString ini = dir.filePath(QStringLiteral("pcr1.ini"));
    {
        QFile f(ini);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QStringLiteral("[Sound]\nErrorFile=%1\n").arg(wav).toUtf8());
    }
    // Declared after `dir`, so it is destroyed first and the settings path is reset before the
    // temporary folder is removed.
    SoundSpy spy;
    LibrarySettings::setFilePathOverride(ini);

    // The file is missing: one beep, the notice shows normally.
    Snapshot s = exibeAndPressOk(QStringLiteral("Erro"), 15, true);
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(spy.beeps, 1);
    EXPECT_TRUE(spy.played.isEmpty());

    {
        // The inner scope closes the file, so it is written to disk before the notice looks for
        // it. Four bytes are enough because the scripted door plays nothing.
        QFile f(wav);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("RIFF");
    }
    s = exibeAndPressOk(QStringLiteral("Erro"), 15, true);
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(spy.played, QStringList{wav});
    // Still the beep of the first round: playing the file replaces the beep.
    EXPECT_EQ(spy.beeps, 1);

    // A player that fails is ignored (the operator still hears the beep).
    spy.door.soundStarts = [](const QString&) -> bool { throw std::runtime_error("no device"); };
    // The exception must not reach the caller; the notice has to open and close as usual.
    s = exibeAndPressOk(QStringLiteral("Erro"), 15, true);
    EXPECT_TRUE(s.shown);
}

// The widget door's notice is the real dialog, with the text as shown.
TEST(Notice, WidgetDoorShowsTheNoticeDialog) {
    // Here the spy only catches sounds: the notice is called on a WidgetDoor directly, past the
    // installed scripted door.
    SoundSpy spy;
    const Snapshot s = pressOkWhenShown(
        [] { dialogs::WidgetDoor().notice(QStringLiteral(" Lote encerrado! \n"), 12, false); });
    ASSERT_TRUE(s.shown);
    EXPECT_EQ(s.text, QStringLiteral("Lote encerrado!"));
    EXPECT_TRUE(s.okVisible);
    EXPECT_EQ(s.pointSize, 12);
}

// A scripted door answers instead of the dialog and keeps what it was asked to show.
TEST(Notice, ScriptedDoorAnswersInsteadOfTheDialog) {
    modal::ScriptedDoor door;
    modal::ScopedDoor installed(door);
    modal::door().notice(QStringLiteral(" Lote encerrado! \n"), 15, false);
    ASSERT_EQ(door.noticeDetails.size(), 1u);
    // The recorded text goes through noticeText() here, so the check holds whether or not the door
    // trimmed it.
    EXPECT_EQ(noticeText(door.noticeDetails[0].text), QStringLiteral("Lote encerrado!"));
    EXPECT_EQ(door.noticeDetails[0].fontSize, 15);
    EXPECT_FALSE(door.noticeDetails[0].sound);
    // Checked right after the call, which returned without anyone pressing a button.
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);

    modal::door().warning(QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    ASSERT_EQ(door.boxes.size(), 1u);
    EXPECT_EQ(door.boxes[0].text,
              QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
    EXPECT_EQ(door.boxes[0].icon, modal::Icon::Warning);
    EXPECT_EQ(door.boxes[0].title, QStringLiteral("Aviso"));
    EXPECT_TRUE(door.unanswered.isEmpty()) << "a box with OK alone asks nothing";
}

// Uses show() instead of a blocking run, so each click can be checked on the next line. One dialog
// serves all three rounds, so each answer must replace the one before. The answer is read both
// from `resposta` and from the dialog's result, which have to agree.
TEST(Notice, ButtonsSetTheAnswer) {
    TF_Aviso a;
    a.btnSim->show();
    a.btnNao->show();
    const struct {
        QPushButton* button;
        int answer;
    } cases[] = {{a.btnOk, 1}, {a.btnSim, 6}, {a.btnNao, 7}};
    for (const auto& c : cases) {
        a.show();
        c.button->click();
        EXPECT_EQ(a.resposta, c.answer);
        EXPECT_EQ(a.result(), c.answer);
        EXPECT_FALSE(a.isVisible());
    }
}
