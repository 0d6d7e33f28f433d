#pragma once

#include <QtGui/QFont>

namespace ruzovired {

// The status menu's fonts, made once for the process: the menu is built on every click, and a font
// made afresh would be matched to its face again each time. Main thread only.
namespace HaloMenuFonts {

enum class Role {
    // 12.5 px semibold: the header's name and the status headline.
    title,
    // 12 px: the status block's detail lines.
    detail,
    // 12 px with monospaced digits: the recording's clock line.
    clock,
    // 11.5 px: the boxed notes.
    note,
    // 11 px: the line under the header's name.
    caption,
};

const QFont& font(Role role);

}  // namespace HaloMenuFonts

}  // namespace ruzovired
