/*
 * Copies the toolbar's direct children into plain records, lets arrangeToolbarItems set their left
 * edges, then moves the widgets that changed place.
 */
#include "dialogs/ArrangeToolbar.h"

#include "library/U_VEXOR7.h"

#include <QWidget>

namespace pcr1 {

void ArrangeToolbar(QWidget* toolbar) {
    if (!toolbar)
        return;
    const auto controls = toolbar->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    std::vector<ToolbarItem> items;
    items.reserve(size_t(controls.size()));
    // isHidden() is used because isVisible() would be false for every child while the toolbar
    // itself is not shown.
    for (QWidget* w : controls)
        items.push_back(ToolbarItem{w->property("tag").toInt(), !w->isHidden(), w->width(), w->x()});
    arrangeToolbarItems(items);
    for (qsizetype i = 0; i < controls.size(); ++i)
        if (items[size_t(i)].left != controls[i]->x())
            controls[i]->move(items[size_t(i)].left, controls[i]->y());
}

} // namespace pcr1
