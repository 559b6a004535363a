#pragma once

// Qt's own texts (the standard buttons' "Sim", "Não", "Cancelar", the input boxes' "OK") in the
// product's language, from Qt's Brazilian Portuguese translations (Debian qt6-translations-l10n).
// Header-only: the host shell, which links none of our libraries, uses it too.

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace pcr1::os {

// Installs the translator once per application object; false when the files are missing.
inline bool installQtTranslations() {
    QCoreApplication* app = QCoreApplication::instance();
    if (!app)
        return false;
    if (app->findChild<QTranslator*>(QStringLiteral("pcr1QtTranslations")))
        return true;
    auto* t = new QTranslator(app);
    t->setObjectName(QStringLiteral("pcr1QtTranslations"));
    if (!t->load(QLocale(QLocale::Portuguese, QLocale::Brazil), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete t;
        return false;
    }
    QCoreApplication::installTranslator(t);
    return true;
}

} // namespace pcr1::os
