#pragma once

#include <QString>
#include <functional>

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

// Prompts answered by plain functions, for callers that already have a modal interface of their
// own (the station): unset functions show nothing, and a confirmation unset answers No.
class CallbackLabelPrompts : public LabelPrompts {
public:
    std::function<void(const QString&)> onNotice, onMessage, onError, onWarning, onInformation;
    std::function<bool(const QString&)> onConfirm;

    void notice(const QString& t) override { call(onNotice, t); }
    void message(const QString& t) override { call(onMessage, t); }
    bool confirm(const QString& t) override { return onConfirm && onConfirm(t); }
    void error(const QString& t) override { call(onError, t); }
    void warning(const QString& t) override { call(onWarning, t); }
    void information(const QString& t) override { call(onInformation, t); }

private:
    static void call(const std::function<void(const QString&)>& f, const QString& t) {
        if (f)
            f(t);
    }
};

} // namespace pcr1::labels
