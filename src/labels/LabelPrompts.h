#pragma once

#include <QString>

namespace pcr1::labels {

// The modal things the label routines need from the operator. The screens pass the real
// dialogs; tests pass one that records the texts and gives the answers they want.
class LabelPrompts {
public:
    virtual ~LabelPrompts() = default;
    // Blocking notice (ExibeAviso, font 15, no sound).
    virtual void notice(const QString& text) = 0;
    // Plain message box with an OK button.
    virtual void message(const QString& text) = 0;
    // Confirmation with Yes and No; true for Yes.
    virtual bool confirm(const QString& text) = 0;
    virtual void error(const QString& text) = 0;
    virtual void warning(const QString& text) = 0;
    virtual void information(const QString& text) = 0;
};

} // namespace pcr1::labels
