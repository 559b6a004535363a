#pragma once

class QWidget;

namespace pcr1::dialogs {

// Opens one of the search dialogs on a demo query so plant IT can try it from the host
// shell: 0 = single selection over breeds, 1 = multiple selection over the day's lots.
void openSearchDemo(int which, QWidget* parent);

} // namespace pcr1::dialogs
