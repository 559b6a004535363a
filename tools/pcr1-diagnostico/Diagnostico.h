#pragma once

#include "platform/db/Connection.h"

#include <QString>
#include <functional>

namespace pcr1::diagnostico {

// One item of the workstation check: OK, or what is wrong and how to fix it.
struct Item {
    QString name;
    bool ok = false;
    QString text; // what was found, or the fault and its fix
};
using Report = std::function<void(const Item&)>;

struct Workstation {
    QString database; // as pcr1-host --db takes it
    QString user;
    QString password;
    int company = 1;
};

// Runs every check in order and reports each; true when all are OK.
bool checkWorkstation(const Workstation& w, const Report& report);

// The single checks, for the items that need no database.
Item checkLogFolder();
Item checkPrinter(const QString& port);

} // namespace pcr1::diagnostico
