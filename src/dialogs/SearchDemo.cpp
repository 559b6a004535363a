#include "dialogs/SearchDemo.h"

namespace pcr1::dialogs {

// Placeholder until the search dialogs land.
void openSearchDemo(int, QWidget*) {}

} // namespace pcr1::dialogs
