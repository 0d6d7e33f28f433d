# The checks of the meeting's path on a real desktop (tests/desktops/run), joined to
# tests/e2e/drive as a hook file (see ORVIK_E2E_HOOKS in tests/e2e/steps.sh). The path's screenshots
# are the desktop's own, of the whole screen, and its notices are the desktop's; beyond the path's
# own steps it checks that the tray and the notification service are the desktop's, that the Halo
# sits at the top centre above an activated ordinary window with its pill legible on screen, that
# the status menu opens beside the icon when the panel activates it with the pointer elsewhere, and
# that "Notes ready" reached the desktop's service. Each check is a step of its own and ends the run
# through `fail` naming what it found.
# shellcheck source=/dev/null
. "$ORVIK_E2E_ROOT/tests/desktops/$ORVIK_E2E_DESKTOP.sh"
# shellcheck source=/dev/null
. "$ORVIK_E2E_ROOT/tests/desktops/checks-halo.sh"
# A desktop that needs to watch the path from its start says so in desktop_join_path.
if declare -F desktop_join_path >/dev/null; then
  desktop_join_path
fi

# Under Wayland an X client sees only XWayland's windows, never the panel or the notices: every
# picture of the screen is taken with the desktop's own tool.
shoot() {
  desktop_screenshot "$output/$1.png"
}

screen_over_window() {
  local x y width height shot="$run/screen.png"
  read -r x y width height < <(window_geometry "$1")
  desktop_screenshot "$shot"
  convert "$shot" -crop "${width}x${height}+${x}+${y}" +repage png:-
}

notification_shown() {
  desktop_notification_shown
}

click_notification() {
  desktop_click_notification
}

# The command line of the process that owns a bus name.
bus_name_program() {
  local pid
  pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetConnectionUnixProcessID "$1" 2>/dev/null |
    sed -n 's/^(uint32 \([0-9]*\),)$/\1/p') || return 1
  [ -n "$pid" ] && ps -o args= -p "$pid"
}

# A command line shortened to its program and first argument, to name it in a summary.
program_named() {
  local words
  read -r -a words <<<"$1"
  echo "\"${words[0]##*/}${words[1]:+ ${words[1]##*/}}\""
}

# The application's item is registered with the desktop's own watcher (its panel's), and the
# notification service is the desktop's.
check_desktop_services() {
  local watcher notifier
  step_begin "desktop-services"
  watcher=$(bus_name_program org.kde.StatusNotifierWatcher) || watcher="nobody"
  [[ "$watcher" =~ $desktop_watcher_program ]] ||
    fail "the StatusNotifierWatcher is not the desktop's ($desktop_watcher_program): $watcher"
  sni_item_registered "$app_pid" || fail "the application's item is not registered with the desktop's watcher"
  notifier=$(bus_name_program org.freedesktop.Notifications) || notifier="nobody"
  [[ "$notifier" =~ $desktop_notifications_program ]] ||
    fail "org.freedesktop.Notifications is not the desktop's ($desktop_notifications_program): $notifier"
  step_pass "desktop-services" "item $tray_item with the watcher of $(program_named "$watcher"); notices by $(program_named "$notifier")"
}
at_point app-started check_desktop_services

screen_size() {
  xdpyinfo | sed -n 's/^ *dimensions: *\([0-9]*\)x\([0-9]*\) pixels.*/\1 \2/p'
}

# An ordinary X11 window of another program, at the top of the screen where the Halo is.
ordinary_window_shown() {
  ordinary_window=$(xdotool search --onlyvisible --classname '^orvik-ordinary-window$' 2>/dev/null | head -n1)
  [ -n "$ordinary_window" ]
}

window_active() {
  [ "$(xprop -root _NET_ACTIVE_WINDOW 2>/dev/null | grep -o '0x[0-9a-f]*' | head -n1)" = "$(printf '0x%x' "$1")" ]
}

# stacked_above UPPER LOWER: the window manager's stacking order (bottom to top) has UPPER above
# LOWER.
stacked_above() {
  local stacking upper lower
  stacking=$(xprop -root _NET_CLIENT_LIST_STACKING 2>/dev/null | grep -o '0x[0-9a-f]*') || return 1
  upper=$(grep -nx "$(printf '0x%x' "$1")" <<<"$stacking" | cut -d: -f1)
  lower=$(grep -nx "$(printf '0x%x' "$2")" <<<"$stacking" | cut -d: -f1)
  [ -n "$upper" ] && [ -n "$lower" ] && [ "$upper" -gt "$lower" ]
}

# activate_ordinary_window TEXT: another program's window across the top of the screen, shown and
# activated; sets other (its process) and ordinary_window.
activate_ordinary_window() {
  xmessage -name orvik-ordinary-window -title "An ordinary window" -geometry 900x300+510+0 \
    "$1" >/dev/null 2>&1 &
  other=$!
  pids+=("$other")
  wait_for "another program's window" 30 ordinary_window_shown
  xdotool windowactivate "$ordinary_window" 2>/dev/null || wmctrl -i -a "$(printf '0x%x' "$ordinary_window")"
  wait_for "the other window to be active" 30 window_active "$ordinary_window"
}

# While the meeting records: another program's window is opened over the top centre and
# activated; the Halo's pill stays at the top centre above it, and its time and Stop read on the
# desktop's own screenshot.
check_halo_above_window() {
  local halo x y width height screen_width screen_height offset other
  step_begin "desktop-halo"
  activate_ordinary_window "Another program's window, activated over the top of the screen"
  halo=$(halo_window_of "$app_pid")
  [ -n "$halo" ] || fail "the Halo shows nothing while the meeting records"
  read -r screen_width screen_height < <(screen_size)
  read -r x y width height < <(window_geometry "$halo")
  offset=$((x + width / 2 - screen_width / 2))
  # Where the desktop shows its notices at the top centre, the Halo sits just below them.
  local band=${desktop_banner_bottom:-0}
  [ "${offset#-}" -le 2 ] && [ "$y" -ge "$band" ] && [ $((y + height)) -le $((band + screen_height / 8)) ] ||
    fail "the Halo is not at the top centre of the ${screen_width}x${screen_height} screen, below y $band: ${width}x${height} at ($x, $y)"
  holds_within 30 stacked_above "$halo" "$ordinary_window" ||
    fail "the Halo is stacked below the activated window: $(xprop -root _NET_CLIENT_LIST_STACKING)"
  holds_within 30 pill_shows_elapsed_time "$app_pid" ||
    fail "the pill over the activated window shows no elapsed time and Stop on the screen; it reads ${pill_text:-nothing}"
  shoot "desktop-halo"
  kill "$other" 2>/dev/null || true
  step_pass "desktop-halo" "${width}x${height} at ($x, $y) above the activated window; $pill_text"
}
at_point ten-seconds check_halo_above_window

# The shortest distance in pixels from a point to a rectangle (0 inside it).
distance_to_rectangle() {
  awk -v px="$1" -v py="$2" -v x="$3" -v y="$4" -v w="$5" -v h="$6" 'BEGIN {
    dx = x - px; if (px - (x + w) > dx) dx = px - (x + w); if (dx < 0) dx = 0
    dy = y - py; if (py - (y + h) > dy) dy = py - (y + h); if (dy < 0) dy = 0
    printf "%d", sqrt(dx * dx + dy * dy) + 0.5
  }'
}

# The panel activates the item as it does on a click, with the icon's screen coordinates, while the
# pointer XWayland knows is far from the panel (under Wayland it never sees the pointer over the
# panel): the status menu opens within 48 px of the icon.
check_menu_beside_icon() {
  local menu x y width height distance
  step_begin "desktop-menu"
  wait_for "the application's icon on the panel" 30 desktop_icon_centre
  if status_menu_shown "$app_pid"; then
    xdotool key Escape
    wait_for "the open status menu to close" 30 window_gone "$app_pid" "$(status_menu_of "$app_pid")"
  fi
  xdotool mousemove 40 540
  gdbus call --session --dest "$tray_item" --object-path /StatusNotifierItem \
    --method org.kde.StatusNotifierItem.Activate "$icon_x" "$icon_y" >/dev/null
  wait_for "the status menu after the panel's Activate" 30 status_menu_shown "$app_pid"
  menu=$(status_menu_of "$app_pid")
  wait_for "a still status menu" 30 window_settled "$menu"
  shoot "desktop-menu"
  read -r x y width height < <(window_geometry "$menu")
  distance=$(distance_to_rectangle "$icon_x" "$icon_y" "$x" "$y" "$width" "$height")
  xdotool key Escape
  wait_for "the status menu to close" 30 window_gone "$app_pid" "$menu"
  [ "$distance" -le 48 ] ||
    fail "the status menu opened $distance px from the icon at ($icon_x, $icon_y): ${width}x${height} at ($x, $y)"
  step_pass "desktop-menu" "${width}x${height} at ($x, $y), $distance px from the icon at ($icon_x, $icon_y)"
}

# "Notes ready" went to org.freedesktop.Notifications, which the desktop's own service owns.
check_notes_ready_with_desktop() {
  local notifier
  step_begin "desktop-notes-ready"
  grep -A5 'member=Notify$' "$run/notifications.log" | grep -qF '"Notes ready"' ||
    fail "no \"Notes ready\" notice was sent to the notification service"
  notifier=$(bus_name_program org.freedesktop.Notifications) || notifier="nobody"
  [[ "$notifier" =~ $desktop_notifications_program ]] ||
    fail "the notices went to a service that is not the desktop's: $notifier"
  step_pass "desktop-notes-ready" "received by $(program_named "$notifier")"
}
# shellcheck source=/dev/null
. "$ORVIK_E2E_ROOT/tests/desktops/checks-windows.sh"

at_point done check_notes_ready_with_desktop
at_point done check_menu_beside_icon

# The status menu under real clicks: tests/desktops/checks-menu.sh.
# shellcheck source=/dev/null
. "$ORVIK_E2E_ROOT/tests/desktops/checks-menu.sh"
