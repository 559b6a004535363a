#pragma once

#include "dialogs/TCF_Global_Form7.h"

class QAction;
class QMenu;
class QToolButton;

namespace pcr1 {

// Base of the single screens: the "&Sair" button in the toolbar and the context menu whose
// Ctrl+F4 closes the screen like the button.
class TCF_Single_Form7 : public TCF_Global_Form7 {
    Q_OBJECT
public:
    explicit TCF_Single_Form7(QWidget* owner = nullptr);
    ~TCF_Single_Form7() override;

    QToolButton* B_Sair = nullptr;
    QMenu* Main_PopupMenu = nullptr;
    QAction* Localizar = nullptr;
    QAction* LimparFiltro = nullptr;
    QAction* N2 = nullptr;
    QAction* Sair1 = nullptr;

    // Closes the screen. Derived dialogs call it from their own exit handlers.
    virtual void B_SairClick();
    // Clicks B_Sair, so the menu item and Ctrl+F4 behave exactly like the button.
    void Sair1Click();
    // Shows the filter items only for a screen with a filter panel. Derived creation handlers call it.
    void FormCreate();
    // No screen of ours has a filter panel, so F9 and F10 stay free for the derived screens.
    virtual bool LocalizaFiltro() { return false; }
};

} // namespace pcr1
