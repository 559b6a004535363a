#pragma once

#include <QDialog>

class QFrame;
class QKeyEvent;

namespace pcr1 {

// Base of every working screen: the white toolbar strip at the top and the Enter rule (Enter
// moves on to the next control like Tab; in a grid it moves to the next column). The form sees
// key presses before its controls. Derived screens put their controls into clientArea() and
// their toolbar buttons into ToolBar1 (placeInToolbar), and set their own caption.
class TCF_Global_Form7 : public QDialog {
    Q_OBJECT
public:
    explicit TCF_Global_Form7(QWidget* owner = nullptr);
    ~TCF_Global_Form7() override;

    QFrame* Panel_ToolBar = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    // Controls are placed by their left edge (see ArrangeToolbar); each may carry a "tag" property.
    QFrame* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_Separator_1 = nullptr;
    QFrame* Template_Separator1 = nullptr;

    // The area below the toolbar strip.
    QWidget* clientArea() const { return m_client; }

    // Puts `control` into ToolBar1 right of the visible controls already there, with its tag.
    void placeInToolbar(QWidget* control, int tag);

    // Key press of any control of the screen, before the control sees it. `Key` is the typed
    // character (13 for Enter); setting it to 0 swallows the key. Overrides call this one.
    virtual void FormKeyPress(QObject* Sender, QChar& Key);
    // Key down of any control of the screen, before the control sees it (also keys without a
    // character: F-keys, arrows). Return true to consume the key.
    virtual bool FormKeyDown(QObject* Sender, QKeyEvent* event);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void showEvent(QShowEvent* event) override;
    // A screen whose parameters set its size after it was first shown is brought back inside the
    // screen it is on (it was centred at its first size and could run off the right edge).
    void keepOnScreen();

private:
    QWidget* m_client = nullptr;
    bool m_placed = false;
};

} // namespace pcr1
