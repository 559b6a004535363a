#pragma once

class QWidget;

namespace pcr1 {

// Lays out the direct child controls of a toolbar by their "tag" property (see
// arrangeToolbarItems); a control without the property has tag 0.
void ArrangeToolbar(QWidget* toolbar);

} // namespace pcr1
