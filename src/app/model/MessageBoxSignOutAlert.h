#pragma once

#include <memory>

#include "model/SignOutAlert.h"

class QMessageBox;

namespace ruzovired {

// The sign-out confirmation as a modal warning box: the alert's title as its text, the informative
// text below, and the confirm button first and default, then cancel. `run` blocks in the box's own
// event loop and answers whether the confirm button was chosen (closing the box cancels). Main
// thread only.
class MessageBoxSignOutAlert {
  public:
    static std::unique_ptr<QMessageBox> make(const SignOutAlert& alert);
    static bool run(const SignOutAlert& alert);
};

}  // namespace ruzovired
