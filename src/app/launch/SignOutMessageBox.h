#pragma once

#include "model/SignOutAlert.h"

namespace ruzovired {

// Asks for a sign-out in a modal warning box: the alert's title and text, its confirm button as
// the default and its cancel button as the escape. True only when the confirm button was chosen;
// closing the box cancels. Main thread only; the box lives for the call.
namespace SignOutMessageBox {

bool confirm(const SignOutAlert& alert);

}  // namespace SignOutMessageBox

}  // namespace ruzovired
