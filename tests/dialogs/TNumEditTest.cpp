// The numeric edit field: typed keys, sign, separator, decimal places, painting and range.
#include "dialogs/TNumEdit.h"
#include "library/ScriptedDoor.h"

#include <QApplication>
#include <QClipboard>
#include <QLineEdit>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using pcr1::TNumEdit;

namespace {

// Googletest builds a new fixture for each test, so the door, and with it the beep count, starts
// afresh every time. Within one test the count runs on, which is why tests that act more than once
// set it back to 0 themselves.
class NumEdit : public ::testing::Test {
protected:
    // Beeps are counted by the scripted modal door.
    pcr1::modal::ScriptedDoor door;
    // Built from `door`, so it has to be declared after it. Members are destroyed in reverse
    // order, which ends the installation while the door still exists.
    pcr1::modal::ScopedDoor installed{door};

    // Types `keys` with the caret at `caret` (-1: end) and nothing selected.
    QString type(TNumEdit& e, const QString& text, int caret, const QString& keys) {
        // setText leaves the caret at the end and drops any selection, so the caret has to be
        // placed after it. The keys then go straight to the widget one at a time, without a window
        // being shown or focused.
        e.setText(text);
        e.setCursorPosition(caret < 0 ? int(text.size()) : caret);
        for (const QChar k : keys)
            QTest::keyClick(&e, k.toLatin1());
        return e.text();
    }
    // A reference to the door's own counter, not a copy: writing `beeps = 0` in a test resets what
    // the door counts.
    int& beeps = door.beeps;
};

} // namespace

// Some results come from several rules at once. With 2 decimals, a comma typed after the 1 of
// "12345" turns 2345 into decimals and keeps two of them: "1,23". In "12,5" with the caret at 1, a
// second comma only moves the caret behind the first one, so the 9 lands before the 5: "12,95".
// With full decimals and the caret at 4 in "10,25", the 7 replaces the 5.
TEST_F(NumEdit, KeystrokeCases) {
    // A negative `caret` means the end of the text. `beeps` is the number of refused keys: 17
    // digits typed into an empty field leave 15 and beep twice.
    struct Case {
        const char* name;
        int decimals;
        const char* text;
        int caret;
        const char* keys;
        const char* result;
        int beeps;
    } cases[] = {
        {"comma refused without decimals", 0, "", -1, "12,5", "125", 1},
        {"decimals full, caret at end", 2, "10,25", -1, "7", "10,25", 1},
        {"decimals full, caret inside them", 2, "10,25", 4, "7", "10,27", 0},
        {"integer part has room", 2, "10,25", 1, "7", "170,25", 0},
        {"point becomes the separator", 2, "12", -1, ".5", "12,5", 0},
        {"second separator jumps behind the first", 2, "12,5", 1, ",9", "12,95", 0},
        {"separator cuts what would be too many decimals", 2, "12345", 1, ",", "1,23", 0},
        {"letters refused", 2, "1", -1, "a+ ", "1", 3},
        {"minus turns the sign over", 0, "125", -1, "-", "-125", 0},
        {"minus twice", 0, "125", -1, "--", "125", 0},
        {"minus on zero", 0, "0", -1, "-", "0", 0},
        {"digit before the minus sign refused", 0, "-12", 0, "5", "-12", 1},
        {"backspace in full decimals", 2, "10,25", -1, "\b", "10,2", 0},
        {"no 16th integer digit", 0, "", -1, "12345678901234567", "123456789012345", 2},
        {"no 16th integer digit inside", 2, "123456789012345,5", 3, "9", "123456789012345,5", 1},
        {"decimals do not count as integer digits", 3, "123456789012345", -1, ",125", "123456789012345,125",
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TNumEdit e;
        // The number of decimals decides which keys are accepted, so it is set before any text or
        // key arrives.
        e.setDecimals(c.decimals);
        // The counter belongs to the fixture and outlives the field of one case, so it is cleared
        // before each one.
        beeps = 0;
        EXPECT_EQ(type(e, QString::fromLatin1(c.text), c.caret, QString::fromLatin1(c.keys)),
                  QString::fromLatin1(c.result));
        EXPECT_EQ(beeps, c.beeps);
    }
}

// Hundreds of pasted digits would read as infinity: the paste is undone.
TEST_F(NumEdit, PastedDigitsBeyondTheLimitAreRefused) {
    TNumEdit e;
    e.setDecimals(2);
    e.setText(QStringLiteral("12"));
    // With everything selected the paste would replace the 12, so finding "12" again shows that
    // the old text was put back and not merely added to.
    e.selectAll();
    QApplication::clipboard()->setText(QString(300, QLatin1Char('9')));
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.text(), QStringLiteral("12"));
    EXPECT_EQ(beeps, 1);
    // Fifteen digits are the most the integer part takes, the same limit as for typed keys. The
    // number is below 2^53, so a double holds it exactly and the plain comparison is sound.
    QApplication::clipboard()->setText(QStringLiteral("123456789012345"));
    e.selectAll();
    QTest::keyClick(&e, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(e.Value(), 123456789012345.0);
}

// The caret stands between the 1 and the 2. The sign in front shifts that place from 1 to 2, and
// removing the sign shifts it back to 1.
TEST_F(NumEdit, MinusKeepsTheCaretWithItsDigits) {
    TNumEdit e;
    e.setDecimals(0);
    type(e, QStringLiteral("125"), 1, QStringLiteral("-"));
    EXPECT_EQ(e.text(), QStringLiteral("-125"));
    EXPECT_EQ(e.cursorPosition(), 2);
    QTest::keyClick(&e, '-');
    EXPECT_EQ(e.cursorPosition(), 1);
}

// Points are skipped and the first comma starts the decimals; a later comma is dropped while its
// digits still count, so "1,2,3" reads as 1.23. A minus behind another character does not make the
// number negative: "x-5" is 5. Text without digits reads as 0.
TEST_F(NumEdit, ValueReadsDigitsAndTheFirstSeparator) {
    TNumEdit e;
    struct Case {
        const char* text;
        double value;
    } cases[] = {{"1.234,5", 1234.5}, {"abc", 0}, {"", 0}, {"-12,5", -12.5}, {"1,2,3", 1.23}, {"x-5", 5}};
    for (const Case& c : cases) {
        e.setText(QString::fromLatin1(c.text));
        EXPECT_DOUBLE_EQ(e.Value(), c.value) << c.text;
    }
    e.setDecimals(2);
    e.setValue(1234.5);
    EXPECT_EQ(e.text(), QStringLiteral("1234,50"));
    // Changing the decimals rewrites the text already there. The half goes up: 1234,50 becomes
    // 1235, where rounding half to even would give 1234.
    e.setDecimals(0);
    EXPECT_EQ(e.text(), QStringLiteral("1235"));
}

// The thousands separators exist only in the painted text. text() stays plain, so what the user
// edits never contains them.
TEST_F(NumEdit, PaintsWithSeparatorsAndEditsWithout) {
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* e = new TNumEdit(&w);
    auto* other = new QLineEdit(&w);
    lay->addWidget(e);
    lay->addWidget(other);
    e->setDecimals(0);
    e->setValue(1234567);
    EXPECT_EQ(e->paintedText(), QStringLiteral("1.234.567"));
    e->setShowSeparator(false);
    EXPECT_EQ(e->paintedText(), QStringLiteral("1234567"));
    e->setShowSeparator(true);
    e->setDecimals(2);
    EXPECT_EQ(e->paintedText(), QStringLiteral("1.234.567,00"));
    e->setDecimals(0);
    e->setValue(-1234);
    EXPECT_EQ(e->paintedText(), QStringLiteral("-1.234"));
    e->setValue(1234567);

    w.show();
    QApplication::setActiveWindow(&w);
    // Focus events reach a widget only in the active window. The ASSERT ends the test here if
    // activation fails, before the focus checks could give misleading results.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_FALSE(e->grab().isNull()); // painting without the focus works
    e->setFocus(Qt::TabFocusReason);
    QApplication::processEvents();
    EXPECT_EQ(e->text(), QStringLiteral("1234567"));
    EXPECT_EQ(e->selectedText(), QStringLiteral("1234567"));
}

// One field goes through four departures in turn: too large with a handler, corrected, no range
// set, and out of range without a handler. The counters run on, so each expectation includes the
// steps before it.
TEST_F(NumEdit, LeavingOutOfRangeKeepsTheFocus) {
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* e = new TNumEdit(&w);
    auto* other = new QLineEdit(&w);
    lay->addWidget(e);
    lay->addWidget(other);
    e->setDecimals(0);
    e->setMinValue(1);
    e->setMaxValue(100);
    int outOfRange = 0, exits = 0;
    e->OnOutOfRange = [&](TNumEdit*) { ++outOfRange; };
    QObject::connect(e, &TNumEdit::exited, [&] { ++exits; });
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    e->setFocus();
    QApplication::processEvents();
    QTest::keyClicks(e, QStringLiteral("150"));
    other->setFocus();
    QApplication::processEvents();
    // The second round delivers events queued while the first one ran, so the focus has settled
    // before it is checked.
    QApplication::processEvents();
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 0);
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), QStringLiteral("150"));

    // The refused 150 is still selected, so typing replaces it. 50 lies within 1 to 100: the
    // handler count stays at 1 and `exited` fires for the first time.
    QTest::keyClicks(e, QStringLiteral("50"));
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits, 1);
    EXPECT_TRUE(other->hasFocus());

    // No range when both limits are 0; a beep when no handler is set.
    e->setMinValue(0);
    e->setMaxValue(0);
    e->setFocus();
    QApplication::processEvents();
    e->setValue(-5000);
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(exits, 2);
    // The field still holds -5000, which lies outside the new range of 1 to 2, so the next
    // departure is refused again, this time with no handler to call.
    e->OnOutOfRange = nullptr;
    e->setMinValue(1);
    e->setMaxValue(2);
    e->setFocus();
    QApplication::processEvents();
    beeps = 0;
    other->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(beeps, 1);
}

TEST_F(NumEdit, AClickThatGivesTheFocusSelectsAll) {
    QWidget w;
    auto* lay = new QVBoxLayout(&w);
    auto* e = new TNumEdit(&w);
    auto* other = new QLineEdit(&w);
    lay->addWidget(e);
    lay->addWidget(other);
    e->setDecimals(0);
    e->setValue(4321);
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    other->setFocus();
    QApplication::processEvents();
    // The other field holds the focus, so this click both brings the focus and lands on the text.
    // Selecting everything must win over the caret placement a click normally does.
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(5, e->height() / 2));
    QApplication::processEvents();
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->selectedText(), QStringLiteral("4321"));
    // A second click, with the focus already there, places the caret as usual.
    QTest::mouseClick(e, Qt::LeftButton, {}, QPoint(5, e->height() / 2));
    EXPECT_TRUE(e->selectedText().isEmpty());
}
