/*
 * Adds the exit button and the context menu to the common screen frame. The button calls the
 * virtual B_SairClick directly, while the menu item and its shortcut go through Sair1Click, which
 * clicks the button, so both ways end in the same handler. FormCreate then sets which filter items
 * are visible.
 */
#include "dialogs/TCF_Single_Form7.h"

#include <QAction>
#include <QFrame>
#include <QMenu>
#include <QStyle>
#include <QToolButton>

namespace pcr1 {

TCF_Single_Form7::TCF_Single_Form7(QWidget* owner) : TCF_Global_Form7(owner) {
    B_Sair = new QToolButton(ToolBar1);
    B_Sair->setObjectName(QStringLiteral("B_Sair"));
    B_Sair->setText(QStringLiteral("&Sair"));
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));
    B_Sair->setAutoRaise(true);
    B_Sair->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    B_Sair->setIcon(style()->standardIcon(QStyle::SP_DialogCloseButton));
    B_Sair->setIconSize(QSize(12, 12));
    B_Sair->setFixedSize(65, 26);
    QFont bold = B_Sair->font();
    bold.setBold(true);
    B_Sair->setFont(bold);
    QPalette pal = B_Sair->palette();
    pal.setColor(QPalette::ButtonText, QColor(0, 0, 128));
    B_Sair->setPalette(pal);
    // The size is fixed above, before placing, because the next control's position is worked out
    // from this one's right edge.
    placeInToolbar(B_Sair, 0);
    connect(B_Sair, &QToolButton::clicked, this, [this] { B_SairClick(); });

    Main_PopupMenu = new QMenu(this);
    Main_PopupMenu->setObjectName(QStringLiteral("Main_PopupMenu"));
    // Each action is added to the menu and to the screen itself: the shortcut context is tied to
    // the widgets that hold the action, and the menu alone does not have the focus while the user
    // works in the screen.
    const auto item = [this](const QString& name, const QString& caption, const QKeySequence& key) {
        auto* a = new QAction(caption, this);
        a->setObjectName(name);
        a->setShortcut(key);
        // The shortcuts work while the screen or any of its controls has the focus.
        a->setShortcutContext(Qt::WidgetWithChildrenShortcut);
        Main_PopupMenu->addAction(a);
        addAction(a);
        return a;
    };
    Localizar = item(QStringLiteral("Localizar"), QStringLiteral("Localizar"), QKeySequence(Qt::Key_F9));
    LimparFiltro =
        item(QStringLiteral("LimparFiltro"), QStringLiteral("Limpar Filtro"), QKeySequence(Qt::Key_F10));
    N2 = Main_PopupMenu->addSeparator();
    N2->setObjectName(QStringLiteral("N2"));
    Sair1 = item(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QKeySequence(Qt::CTRL | Qt::Key_F4));
    connect(Sair1, &QAction::triggered, this, [this] { Sair1Click(); });

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { Main_PopupMenu->popup(mapToGlobal(pos)); });

    // During construction a virtual call stays in this class, so LocalizaFiltro() answers false
    // here even if a derived class overrides it. That is why derived creation handlers call
    // FormCreate again.
    FormCreate();
}

TCF_Single_Form7::~TCF_Single_Form7() = default;

void TCF_Single_Form7::B_SairClick() {
    close();
}

void TCF_Single_Form7::Sair1Click() {
    // click() does nothing on a disabled button, so disabling B_Sair also blocks the menu item and
    // Ctrl+F4.
    B_Sair->click();
}

void TCF_Single_Form7::FormCreate() {
    Localizar->setVisible(LocalizaFiltro());
    LimparFiltro->setVisible(Localizar->isVisible());
}

} // namespace pcr1
