#pragma once

#include <memory>

#include <QtCore/QVariant>

#include "halo/glass/GlassRendering.h"
#include "halo/glass/GlassRenderingSubscription.h"

namespace ruzovired {

class UserDefaults;

// The stored glass look and its changes, read from the standard preferences. Main thread only.
namespace GlassAppearance {

// The preferences the glass reads: the configuration folder's file unless one was set (tests, the
// snapshot mode).
std::shared_ptr<UserDefaults> standardDefaults();
void setStandardDefaults(std::shared_ptr<UserDefaults> defaults);

// The look of the stored preferences now.
GlassRendering storedRendering();
// Follows the stored look on the main thread's event loop.
GlassRenderingSubscription storedRenderingChanges(GlassRenderingSubscription::Receiver receiver);

// A system tint amount of any type as 0…1: a number or Boolean as itself, a text trimmed of spaces
// and tabs and parsed whole in the C locale, anything else, an invalid value or a non-finite result 0.
double tint(const QVariant& globalValue);

}  // namespace GlassAppearance

}  // namespace ruzovired
