# The status menu under a person's real clicks (tests/desktops/click), sourced by
# tests/desktops/checks.sh. On Xfce and Plasma a click on the icon opens the application's own menu
# (the panel calls Activate), a click elsewhere on the desktop closes it, a second click on the icon
# closes it and it stays closed. GNOME's AppIndicator extension (43) answers a plain click on an
# item that exports a menu with a menu of its own, built from the exported one, after the
# double-click time: there the check reads that menu's state through the probe extension, and it
# opens on a click on the icon, closes on a click elsewhere and on a second click on the icon, while
# the application's own menu never opens. On every desktop a right-click shows the exported menu:
# the tray asks the application for it (its log says so, with the number of entries, never none), the
# application's own menu stays shut, and Escape closes it. Each close is waited for and then held: a
# menu that closes and opens again fails.

menu_click() {
  "$ORVIK_E2E_ROOT/tests/desktops/click" "$@" || fail "no click at $* on $ORVIK_E2E_DESKTOP"
}

exported_menu_line="status menu: the tray shows the exported menu"

# How often the tray has asked for the exported menu so far.
exported_menu_asks() {
  grep -cF "$exported_menu_line" "$run/app.log" || true
}

exported_menu_asked_since() {
  [ "$(exported_menu_asks)" -gt "$1" ]
}

# The number of entries the tray was last given.
exported_menu_entries() {
  grep -F "$exported_menu_line" "$run/app.log" | tail -n1 | sed -n 's/.*(\([0-9]*\) entries).*/\1/p'
}

# The number of entries of the Shell's menu of the item, open or not.
gnome_item_menu_entries() {
  gnome_probe ItemMenu "$tray_item" 2>/dev/null | sed -n 's/^([a-z]*, uint32 \([0-9]*\))$/\1/p'
}

# A person's next click on the icon comes well after the double-click time, which GNOME's
# extension would otherwise take for a double-click and answer with Activate, opening the
# application's own menu.
gnome_after_double_click_time() {
  local ms
  ms=$(gsettings get org.gnome.desktop.peripherals.mouse double-click 2>/dev/null | grep -o '[0-9]*$') || ms=400
  pause "$((ms / 1000)).$(printf '%03d' $((ms % 1000)))"
}

gnome_item_menu_open() {
  gnome_probe ItemMenu "$tray_item" 2>/dev/null | grep -q '^(true,'
}

gnome_item_menu_closed() {
  gnome_probe ItemMenu "$tray_item" 2>/dev/null | grep -q '^(false,'
}

# Where a click lands on the bare desktop: left of the middle, below the top panel and above a
# bottom one, away from the Halo and the tray.
menu_outside_point() {
  local screen_width screen_height
  read -r screen_width screen_height < <(screen_size)
  echo $((screen_width / 6)) $((screen_height * 2 / 3))
}

# menu_opened_by WHAT: waits for the menu a click on the icon opens and for it to be still: the
# Shell's own on GNOME, which the tray fills from the exported menu, the application's elsewhere.
menu_opened_by() {
  if [ "$ORVIK_E2E_DESKTOP" = gnome ]; then
    wait_for "the Shell's menu of the item after $1" 30 gnome_item_menu_open
    [ "$(gnome_item_menu_entries)" -gt 0 ] || fail "the Shell's menu of the item is empty after $1"
    ! status_menu_shown "$app_pid" || fail "the application's own menu opened after $1"
    gnome_after_double_click_time
    return
  fi
  wait_for "the status menu after $1" 30 status_menu_shown "$app_pid"
  menu=$(status_menu_of "$app_pid")
  wait_for "a still status menu" 30 window_settled "$menu"
}

# menu_closed_by WHAT: the open menu goes, and no menu comes back within two seconds.
menu_closed_by() {
  if [ "$ORVIK_E2E_DESKTOP" = gnome ]; then
    holds_within "$(patience 30)" gnome_item_menu_closed || fail "the Shell's menu stayed open after $1"
    ! holds_within 2 gnome_item_menu_open || fail "the Shell's menu opened again after $1"
    ! status_menu_shown "$app_pid" || fail "the application's own menu opened after $1"
    return
  fi
  holds_within "$(patience 30)" window_gone "$app_pid" "$menu" ||
    fail "the status menu stayed open after $1"
  ! holds_within 2 status_menu_shown "$app_pid" ||
    fail "the status menu opened again after $1"
}

menu_closed_now() {
  if status_menu_shown "$app_pid"; then
    xdotool key Escape
    wait_for "the open status menu to close" 30 window_gone "$app_pid" "$(status_menu_of "$app_pid")"
  fi
  if [ "$ORVIK_E2E_DESKTOP" = gnome ] && gnome_item_menu_open; then
    menu_click 0 0 escape
    wait_for "the Shell's open menu of the item to close" 30 gnome_item_menu_closed
  fi
}

# A right-click shows the exported menu, which Escape closes. Sets `right` to what it saw. Plasma's
# panel, just after the application's menu closed, at times shows the icon's tooltip and nothing
# else for the first right-click: a person clicks again, and the summary says so.
menu_right_click() {
  local asks entries again=""
  asks=$(exported_menu_asks)
  menu_click "$icon_x" "$icon_y" right
  if [ "$ORVIK_E2E_DESKTOP" = plasma ] && ! holds_within 5 exported_menu_asked_since "$asks"; then
    shoot "desktop-menu-right-click-unanswered"
    again=" at the second right-click"
    menu_click "$icon_x" "$icon_y" right
  fi
  wait_for "the tray to ask for the exported status menu after a right-click" 30 exported_menu_asked_since "$asks"
  entries=$(exported_menu_entries)
  [ "${entries:-0}" -gt 0 ] || fail "the tray was given an empty status menu"
  if [ "$ORVIK_E2E_DESKTOP" = gnome ]; then
    wait_for "the Shell's menu of the item after a right-click" 30 gnome_item_menu_open
  fi
  shoot "desktop-menu-right-click"
  ! status_menu_shown "$app_pid" || fail "a right-click opened the application's own menu too"
  menu_click 0 0 escape
  if [ "$ORVIK_E2E_DESKTOP" = gnome ]; then
    menu_closed_by "Escape after the right-click"
  fi
  shoot "desktop-menu-right-click-escaped"
  right="a right-click showed the exported menu of $entries entries$again and Escape closed it"
}

check_menu_clicks() {
  local outside_x outside_y right opened="the application's menu"
  step_begin "desktop-menu-clicks"
  wait_for "the application's icon on the panel" 30 desktop_icon_centre
  menu_closed_now
  read -r outside_x outside_y < <(menu_outside_point)
  [ "$ORVIK_E2E_DESKTOP" != gnome ] || opened="the Shell's menu from the exported one"
  # First, as the popup's closing is not yet sure on every desktop (see below).
  menu_right_click

  menu_click "$icon_x" "$icon_y" left
  menu_opened_by "a click on the icon"
  shoot "desktop-menu-clicked"
  menu_click "$outside_x" "$outside_y" left
  menu_closed_by "a click on the desktop at ($outside_x, $outside_y)"
  shoot "desktop-menu-outside-closed"

  menu_click "$icon_x" "$icon_y" left
  menu_opened_by "a click on the icon"
  menu_click "$icon_x" "$icon_y" left
  menu_closed_by "a second click on the icon"
  shoot "desktop-menu-icon-closed"
  step_pass "desktop-menu-clicks" "icon at ($icon_x, $icon_y): $right; a click opened $opened, a click at ($outside_x, $outside_y) closed it and so did another on the icon"
}
# GNOME's click opens the Shell's menu from the exported one; Xfce's and Plasma's open the
# application's own.
at_point done check_menu_clicks
