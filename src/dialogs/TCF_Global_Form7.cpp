/*
 * Builds the common frame of a working screen and steers its keyboard. The constructor stacks the
 * toolbar strip over the client area and installs the form as an event filter on the whole
 * application. A key press meant for one of the form's controls passes through eventFilter to
 * FormKeyDown and, unless consumed there, to FormKeyPress, before the control gets it. The first
 * show fixes the size and centres the window; keepOnScreen can pull it back after a later resize.
 */
#include "dialogs/TCF_Global_Form7.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QFrame>
#include <QKeyEvent>
#include <QScreen>
#include <QTableView>
#include <QVBoxLayout>
#include <algorithm>

namespace pcr1 {

namespace {
QFrame* whitePanel(QWidget* parent, const QString& name) {
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    // A child widget does not paint its own palette background by default, so without this the
    // white set below would not show.
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, Qt::white);
    f->setPalette(p);
    f->setFrameShape(QFrame::NoFrame);
    return f;
}
} // namespace

TCF_Global_Form7::TCF_Global_Form7(QWidget* owner) : QDialog(owner) {
    setWindowFlag(Qt::MSWindowsFixedSizeDialogHint, true);
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    setFont(f);
    QPalette pal = palette();
    pal.setColor(QPalette::WindowText, Qt::black);
    setPalette(pal);

    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);

    Panel_ToolBar = whitePanel(this, QStringLiteral("Panel_ToolBar"));
    // The strip's fixed rows add up to this height: 5 (top panel) + 30 (ToolBar1) + 2 (bevel) =
    // 37. Change them together.
    Panel_ToolBar->setFixedHeight(37);
    auto* strip = new QVBoxLayout(Panel_ToolBar);
    strip->setContentsMargins(0, 0, 0, 0);
    strip->setSpacing(0);

    Panel_TopToolBar = whitePanel(Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    Panel_TopToolBar->setFixedHeight(5);
    strip->addWidget(Panel_TopToolBar);

    ToolBar1 = whitePanel(Panel_ToolBar, QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(30);
    strip->addWidget(ToolBar1);

    Bevel_Panel = new QFrame(Panel_ToolBar);
    Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    Bevel_Panel->setFrameShape(QFrame::HLine);
    Bevel_Panel->setFrameShadow(QFrame::Sunken);
    Bevel_Panel->setFixedHeight(2);
    strip->addWidget(Bevel_Panel);

    Template_Separator1 = whitePanel(ToolBar1, QStringLiteral("Template_Separator1"));
    Template_Separator1->setGeometry(0, 0, 4, 26);
    // A negative tag keeps the separators out of the position count in placeInToolbar.
    Template_Separator1->setProperty("tag", -1);
    Panel_Separator_1 = whitePanel(ToolBar1, QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setGeometry(4, 0, 1, 26);
    Panel_Separator_1->setProperty("tag", -1);

    outer->addWidget(Panel_ToolBar);
    m_client = new QWidget(this);
    m_client->setObjectName(QStringLiteral("clientArea"));
    outer->addWidget(m_client, 1);

    // Key preview: the screen sees every key of its controls first.
    qApp->installEventFilter(this);
}

// The widgets belong to their Qt parents, and Qt drops the event filter with the form, so nothing
// is released by hand.
TCF_Global_Form7::~TCF_Global_Form7() = default;

// Starts at x = 5, just past the two separators, and moves right past each counted control. Three
// buttons 70 wide land at 5, 75 and 145. The control needs its final size before the next one is
// placed, because that call reads its geometry. isHidden() is tested rather than isVisible() so
// that controls count before the screen itself is shown.
void TCF_Global_Form7::placeInToolbar(QWidget* control, int tag) {
    int right = 5;
    const auto children = ToolBar1->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (QWidget* w : children)
        if (w != control && !w->isHidden() && w->property("tag").toInt() >= 0)
            right = std::max(right, w->geometry().right() + 1);
    control->setParent(ToolBar1);
    control->setProperty("tag", tag);
    control->move(right, 2);
    // setParent hides a widget when its parent changes, so it has to be shown again.
    control->show();
}

bool TCF_Global_Form7::FormKeyDown(QObject*, QKeyEvent*) {
    return false;
}

void TCF_Global_Form7::FormKeyPress(QObject*, QChar& Key) {
    if (Key != QChar(13))
        return;
    QWidget* active = QApplication::focusWidget();
    if (active && active->window() != this)
        active = nullptr;
    if (auto* grid = qobject_cast<QTableView*>(active)) {
        // The key still reaches the grid.
        QAbstractItemModel* model = grid->model();
        if (!model)
            return;
        const int columns = model->columnCount(grid->rootIndex());
        const QModelIndex current = grid->currentIndex();
        const int row = current.isValid() ? current.row() : 0;
        if (columns <= 0 || row >= model->rowCount(grid->rootIndex()))
            return;
        // Wraps within the same row: with 3 columns the current cell goes 0, 1, 2, 0. Without a
        // current cell, column() is -1, so the move starts at column 0 of row 0.
        const int next = current.column() < columns - 1 ? current.column() + 1 : 0;
        grid->setCurrentIndex(model->index(row, next, grid->rootIndex()));
        return;
    }
    // Tells eventFilter to swallow the key, so the control that had the focus does not also act on
    // the Enter.
    Key = QChar(0);
    focusNextChild();
}

bool TCF_Global_Form7::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return QDialog::eventFilter(watched, event);
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != this)
        return false;
    // A key a control ignores travels up to its parents; handle it once, at the control first hit.
    QWidget* focus = QApplication::focusWidget();
    // A key ignored by the focused control comes through here again for each parent it reaches.
    // Those parents are ancestors of the focus widget and are skipped, otherwise one Enter could
    // move the focus several times.
    if (focus && focus->window() == this && focus != w && w->isAncestorOf(focus))
        return false;
    auto* ke = static_cast<QKeyEvent*>(event);
    if (FormKeyDown(watched, ke))
        return true;
    // Shift+Enter still counts as plain Enter, and so does the Enter of the number pad.
    const bool plainEnter = (ke->key() == Qt::Key_Return || ke->key() == Qt::Key_Enter) &&
                            !(ke->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
    QChar key;
    if (plainEnter)
        key = QChar(13);
    else if (!ke->text().isEmpty())
        key = ke->text().at(0);
    else
        return false;
    FormKeyPress(watched, key);
    return key.isNull();
}

void TCF_Global_Form7::keyPressEvent(QKeyEvent* event) {
    // Unlike a plain dialog, Esc does not close a screen and Enter clicks no default button:
    // screens that want those keys handle them themselves.
    switch (event->key()) {
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
        event->ignore();
        return;
    default:
        QDialog::keyPressEvent(event);
    }
}

void TCF_Global_Form7::showEvent(QShowEvent* event) {
    // Runs on the first show only; a later show keeps the position the user gave the window.
    if (!m_placed) {
        m_placed = true;
        // Fixed single border: the size the screen has when first shown is kept.
        if (minimumSize() != maximumSize())
            setFixedSize(size().expandedTo(minimumSizeHint()));
        if (QScreen* s = screen())
            move(s->availableGeometry().center() - rect().center());
    }
    QDialog::showEvent(event);
}

void TCF_Global_Form7::keepOnScreen() {
    QScreen* s = screen();
    if (!s || !isVisible())
        return;
    const QRect area = s->availableGeometry();
    QRect frame = frameGeometry();
    if (area.contains(frame))
        return;
    // Clamps to the right edge first, then to the left. On an area 1920 wide starting at 0, a
    // frame 600 wide at 1500 moves to 1320. A frame wider than the area ends up at the left edge,
    // so its start stays in view.
    frame.moveLeft(std::max(area.left(), std::min(frame.left(), area.right() + 1 - frame.width())));
    frame.moveTop(std::max(area.top(), std::min(frame.top(), area.bottom() + 1 - frame.height())));
    move(frame.topLeft());
}

} // namespace pcr1
