#pragma once

#include <QString>

class QWidget;

namespace pcr1::db {
class Connection;
}

namespace pcr1::dialogs {

// Opens one of the search dialogs on a demo query so plant IT can try it from the host
// shell: 0 = single selection over breeds, 1 = multiple selection over the day's lots. The
// choice is shown in a message box afterwards; the search runs on `connection`. Raises
// pcr1::Error when it is not open.
void openSearchDemo(db::Connection& connection, int which, QWidget* parent);

// The demo queries, on the host database's tables.
QString breedsDemoSql();
QString lotsOfTheDayDemoSql();

} // namespace pcr1::dialogs
