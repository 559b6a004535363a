#pragma once

#include "labels/LabelPrompts.h"

class QWidget;

namespace pcr1::labels {

// The label prompts on the real dialogs: notices through ExibeAviso, the rest through the
// shared message boxes (both answerable in tests through the dialogs' modal seam).
class WidgetLabelPrompts : public LabelPrompts {
public:
    explicit WidgetLabelPrompts(QWidget* parent = nullptr) : m_parent(parent) {}
    void notice(const QString& text) override;
    void message(const QString& text) override;
    bool confirm(const QString& text) override;
    void error(const QString& text) override;
    void warning(const QString& text) override;
    void information(const QString& text) override;

private:
    QWidget* m_parent;
};

} // namespace pcr1::labels
