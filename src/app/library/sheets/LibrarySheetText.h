#pragma once

#include <string_view>

#include <QtWidgets/QBoxLayout>
#include <QtWidgets/QLabel>

#include "library/LibraryButton.h"

namespace ruzovired::LibrarySheetText {

// A line of a confirmation card, always plain text, wrapping; semibold for a title, else muted.
QLabel* line(std::string_view text, bool isTitle, QWidget* parent);
// Cancel and a destructive confirm, 8 points apart, at the trailing edge.
QHBoxLayout* buttons(LibraryButton* cancel, LibraryButton* confirm);

}  // namespace ruzovired::LibrarySheetText
