/*
 * Checks the behaviour that working screens inherit from TCF_Single_Form7: its frame, its Enter
 * and Ctrl+F4 keys, and the layout of its toolbar. A small sample screen supplies two edits, a
 * grid and its own F9 action, with counters showing which keys reached them. The keyboard tests
 * first show and activate the screen, because focus and shortcuts depend on an active window; the
 * frame and toolbar tests work on a screen never shown.
 */
#include "dialogs/ArrangeToolbar.h"
#include "dialogs/TCF_Single_Form7.h"

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMenu>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace pcr1;

namespace {

// A working screen as the system's screens are built: edits, a grid, its own F9 handler.
class SampleScreen : public TCF_Single_Form7 {
public:
    // The edits and grid are created in the order first, second, grid, which is Qt's default tab
    // order and so the path Enter is expected to follow.
    SampleScreen() {
        setWindowTitle(QStringLiteral("Tela de teste"));
        auto* layout = new QVBoxLayout(clientArea());
        first = new QLineEdit(clientArea());
        first->setObjectName(QStringLiteral("first"));
        second = new QLineEdit(clientArea());
        second->setObjectName(QStringLiteral("second"));
        grid = new QTableView(clientArea());
        model.setRowCount(2);
        model.setColumnCount(3);
        grid->setModel(&model);
        layout->addWidget(first);
        layout->addWidget(second);
        layout->addWidget(grid);
        // A QLineEdit emits returnPressed when Enter reaches it, so a count of zero shows that the
        // screen took the key beforehand.
        QObject::connect(first, &QLineEdit::returnPressed, [this] { ++returnsSeenByField; });
        auto* f9 = new QAction(this);
        f9->setShortcut(QKeySequence(Qt::Key_F9));
        // Fires while focus is on the screen or one of its children, so the tests can press F9
        // from within an edit.
        f9->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        addAction(f9);
        QObject::connect(f9, &QAction::triggered, [this] { ++ownF9; });
        resize(400, 300);
    }

    QLineEdit* first;
    QLineEdit* second;
    QTableView* grid;
    QStandardItemModel model;
    int returnsSeenByField = 0;
    int ownF9 = 0;
};

// A failed ASSERT here leaves this helper alone: the calling test is marked as failed but carries
// on.
void showActive(QWidget& w) {
    w.show();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
}

} // namespace

TEST(BaseScreen, FrameToolbarAndMenu) {
    SampleScreen s;
    EXPECT_EQ(s.Panel_ToolBar->height(), 37);
    EXPECT_EQ(s.B_Sair->text(), QStringLiteral("&Sair"));
    EXPECT_EQ(s.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    EXPECT_EQ(s.B_Sair->size(), QSize(65, 26));
    EXPECT_EQ(s.B_Sair->parentWidget(), s.ToolBar1);
    const auto actions = s.Main_PopupMenu->actions();
    // An ASSERT, since the indexing below would run past the list if items were missing.
    ASSERT_EQ(actions.size(), 4);
    EXPECT_EQ(actions[0], s.Localizar);
    EXPECT_EQ(actions[1], s.LimparFiltro);
    EXPECT_TRUE(actions[2]->isSeparator());
    EXPECT_EQ(actions[3], s.Sair1);
    // The shortcut stays assigned although the item is hidden. Qt disables an invisible action, so
    // its key remains free for the screen's own use.
    EXPECT_EQ(s.Localizar->shortcut(), QKeySequence(Qt::Key_F9));
    EXPECT_EQ(s.LimparFiltro->shortcut(), QKeySequence(Qt::Key_F10));
    EXPECT_EQ(s.Sair1->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_F4));
    EXPECT_EQ(s.Sair1->text(), QStringLiteral("&Sair"));
    // No screen has a filter panel: the filter items are hidden.
    EXPECT_FALSE(s.Localizar->isVisible());
    EXPECT_FALSE(s.LimparFiltro->isVisible());
}

TEST(BaseScreen, EnterMovesFocusOnAndNeverReachesTheField) {
    SampleScreen s;
    showActive(s);
    s.first->setFocus();
    // Focus must have arrived before the key is sent, or the test would not show Enter leaving the
    // first field.
    ASSERT_TRUE(QTest::qWaitFor([&] { return s.first->hasFocus(); }));
    QTest::keyClick(s.first, Qt::Key_Return);
    EXPECT_TRUE(s.second->hasFocus());
    EXPECT_EQ(s.returnsSeenByField, 0);
    QTest::keyClick(s.second, Qt::Key_Enter); // keypad Enter too
    EXPECT_TRUE(s.grid->hasFocus());
    // Other keys pass unchanged; Esc does not close the screen.
    s.first->setFocus();
    QTest::keyClicks(s.first, QStringLiteral("ab"));
    EXPECT_EQ(s.first->text(), QStringLiteral("ab"));
    QTest::keyClick(s.first, Qt::Key_Escape);
    EXPECT_TRUE(s.isVisible());
}

// Starting at column 0 of three, four presses give 1, 2, 0, 1. The row stays 1 throughout: the
// wrap goes back to the start of the same row, and focus never leaves the grid.
TEST(BaseScreen, EnterInAGridMovesToTheNextColumnAndWrapsToTheFirst) {
    SampleScreen s;
    showActive(s);
    s.grid->setFocus();
    s.grid->setCurrentIndex(s.model.index(1, 0));
    const int expected[] = {1, 2, 0, 1};
    for (int col : expected) {
        QTest::keyClick(s.grid, Qt::Key_Return);
        EXPECT_EQ(s.grid->currentIndex().column(), col);
        EXPECT_EQ(s.grid->currentIndex().row(), 1);
        EXPECT_TRUE(s.grid->hasFocus());
    }
    EXPECT_TRUE(s.isVisible());
}

TEST(BaseScreen, CtrlF4ClosesLikeSairAndF9F10AreFree) {
    SampleScreen s;
    showActive(s);
    s.second->setFocus();
    QTest::keyClick(s.second, Qt::Key_F10);
    QTest::keyClick(s.second, Qt::Key_F9);
    EXPECT_TRUE(s.isVisible());
    // Exactly one trigger: were the base's F9 item active too, Qt would find the shortcut
    // ambiguous and trigger neither.
    EXPECT_EQ(s.ownF9, 1);

    // Counting clicks shows that Ctrl+F4 goes through the Sair button, so whatever is connected to
    // that button also runs for the key.
    int sairClicks = 0;
    QObject::connect(s.B_Sair, &QToolButton::clicked, [&] { ++sairClicks; });
    QTest::keyClick(s.second, Qt::Key_F4, Qt::ControlModifier);
    EXPECT_EQ(sairClicks, 1);
    EXPECT_FALSE(s.isVisible());

    // The screen is on the stack and is shown again after closing, so closing has to hide it
    // without deleting it.
    showActive(s);
    s.B_Sair->click();
    EXPECT_FALSE(s.isVisible());
}

// Buttons are created out of tag order and three share one starting position, so neither creation
// order nor place can yield the expected result.
TEST(BaseScreen, ArrangeToolbarOrdersRealButtonsByTag) {
    SampleScreen s;
    auto* b2 = new QToolButton(s.ToolBar1);
    auto* b1 = new QToolButton(s.ToolBar1);
    auto* hidden = new QToolButton(s.ToolBar1);
    for (auto [b, tag] : {std::pair{b2, 2}, {b1, 1}, {hidden, 3}}) {
        b->setFixedSize(70, 26);
        b->setProperty("tag", tag);
        b->move(400, 2);
    }
    auto* b4 = new QToolButton(s.ToolBar1);
    b4->setFixedSize(50, 26);
    b4->setProperty("tag", 4);
    // The hidden button has tag 3, between two placed ones, to show that it leaves no gap.
    hidden->hide();
    ArrangeToolbar(s.ToolBar1);
    EXPECT_EQ(s.B_Sair->x(), 0);
    // Each x is the sum of the widths before it: 65 for B_Sair, then 65 + 70 = 135, then 135 + 70
    // = 205 for b4. The hidden button keeps its 400.
    EXPECT_EQ(b1->x(), 65);
    EXPECT_EQ(b2->x(), 135);
    EXPECT_EQ(hidden->x(), 400);
    EXPECT_EQ(b4->x(), 205);
}
