/*
 * Registers one factory with Qt that wraps two kinds of self-painted widget in a pressable
 * accessible object, whose callbacks call the widget's own methods.
 */
#include "library/meetings/MeetingsAccessible.h"

#include <QtGui/QAccessible>

#include "chrome/PressableAccessible.h"
#include "library/meetings/MeetingsCalendarFilter.h"
#include "library/meetings/MeetingsRowView.h"

namespace ruzovired::MeetingsAccessible {

namespace {

QAccessibleInterface* meetingsAccessibleFactory(const QString&, QObject* object) {
    if (auto* row = qobject_cast<MeetingsRowView*>(object)) {
        return new PressableAccessible(row, {.isPressable = [row] { return row->opens(); },
                                             .isSelected = [] { return false; },
                                             .press = [row] { row->open(); }});
    }
    if (auto* filter = qobject_cast<MeetingsCalendarFilter*>(object)) {
        return new PressableAccessible(filter, {.isPressable = [] { return true; },
                                                .isSelected = [] { return false; },
                                                .press = [filter] { filter->toggle(); }});
    }
    // Null tells Qt that this factory does not know the object, so Qt goes on to its other
    // factories.
    return nullptr;
}

}  // namespace

void install() {
    // A static local is initialised once, so repeated calls, one per filter built, leave a single
    // registration.
    static const bool installed = [] {
        QAccessible::installFactory(&meetingsAccessibleFactory);
        return true;
    }();
    (void)installed;
}

}  // namespace ruzovired::MeetingsAccessible
