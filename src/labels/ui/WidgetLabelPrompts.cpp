/*
 * Shows the label code's messages through dialogs: a notice goes to ExibeAviso, and the other
 * kinds go to the shared message box with m_parent as parent and an icon and title to suit. Only
 * confirm brings an answer back to its caller.
 */
#include "labels/ui/WidgetLabelPrompts.h"

#include "dialogs/ModalSeam.h"
#include "dialogs/TF_Aviso.h"

#include <QApplication>

namespace pcr1::labels {

namespace {
QString appTitle() {
    return QApplication::applicationDisplayName();
}
} // namespace

void WidgetLabelPrompts::notice(const QString& text) {
    ExibeAviso(text, 15, false);
}

void WidgetLabelPrompts::message(const QString& text) {
    dialogs::messageBox(m_parent, QMessageBox::NoIcon, appTitle(), text);
}

// No is the default button and the result is compared with Yes, so whatever else comes back counts
// as a refusal.
bool WidgetLabelPrompts::confirm(const QString& text) {
    return dialogs::messageBox(m_parent, QMessageBox::Question, QStringLiteral("Confirmação"), text,
                               QMessageBox::Yes | QMessageBox::No, QMessageBox::No) == QMessageBox::Yes;
}

void WidgetLabelPrompts::error(const QString& text) {
    dialogs::messageBox(m_parent, QMessageBox::Critical, QStringLiteral("Erro"), text);
}

void WidgetLabelPrompts::warning(const QString& text) {
    dialogs::messageBox(m_parent, QMessageBox::Warning, QStringLiteral("Aviso"), text);
}

void WidgetLabelPrompts::information(const QString& text) {
    dialogs::messageBox(m_parent, QMessageBox::Information, QStringLiteral("Informação"), text);
}

} // namespace pcr1::labels
