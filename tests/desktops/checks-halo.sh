# The Halo's checks on a real desktop, sourced by tests/desktops/checks.sh: as the recording pill
# replaces the consent card, the Halo stays out of the taskbar and the pager, asks for no attention,
# is no larger than the pill and stays above a window activated after it showed, looked at several
# times; through the desktop's changes of screens (a scale, a panel moved; Xvfb and XWayland refuse
# a smaller screen) it sits at the top centre of the screen as it is and returns to where it was,
# still above.

# halo_window_state WINDOW: the window's _NET_WM_STATE atoms, one a line.
halo_window_state() {
  xprop -id "$1" _NET_WM_STATE 2>/dev/null | grep -o '_NET_WM_STATE_[A-Z_]*'
}

# The Halo's state keeps it out of the taskbar and the pager, above others, asking no attention.
halo_out_of_taskbar() {
  local state
  state=$(halo_window_state "$1")
  grep -qx _NET_WM_STATE_SKIP_TASKBAR <<<"$state" && grep -qx _NET_WM_STATE_SKIP_PAGER <<<"$state" &&
    grep -qx _NET_WM_STATE_ABOVE <<<"$state" && ! grep -qx _NET_WM_STATE_DEMANDS_ATTENTION <<<"$state"
}

# halo_stays_above HALO OTHER TIMES: looked at TIMES times half a second apart, the Halo is above
# the other window and keeps its state each time.
halo_stays_above() {
  local look
  for ((look = 0; look < $3; look++)); do
    [ "$look" -eq 0 ] || pause 0.5
    stacked_above "$1" "$2" && halo_out_of_taskbar "$1" || return 1
  done
}

halo_place() {
  local halo
  halo=$(halo_window_of "$app_pid")
  [ -n "$halo" ] && window_geometry "$halo"
}

# The Halo's window keeps its place and size for half a second.
halo_still() {
  local first
  first=$(halo_place) || return 1
  pause 0.5
  [ "$(halo_place)" = "$first" ]
}

halo_back_at() {
  [ "$(halo_place)" = "$1" ]
}

# halo_xfce_setting CHANNEL PROPERTY TYPE VALUE: an Xfce setting, made when it is missing.
halo_xfce_setting() {
  xfconf-query -c "$1" -p "$2" -s "$4" 2>/dev/null || xfconf-query -c "$1" -p "$2" -n -t "$3" -s "$4"
}

# GNOME's only monitor at a scale (its top bar and the X screen's work area follow).
halo_gnome_scale() {
  local serial
  serial=$(gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
    --method org.gnome.Mutter.DisplayConfig.GetCurrentState | sed -n 's/^(uint32 \([0-9]*\),.*/\1/p')
  [ -n "$serial" ] &&
    gdbus call --session --dest org.gnome.Mutter.DisplayConfig --object-path /org/gnome/Mutter/DisplayConfig \
      --method org.gnome.Mutter.DisplayConfig.ApplyMonitorsConfig "$serial" 1 \
      "[(0, 0, $1, 0, true, [('Meta-0', '1920x1080@60.000', @a{sv} {})])]" "@a{sv} {}" >/dev/null
}

halo_plasma_output() {
  kscreen-doctor -o 2>/dev/null | sed 's/\x1b\[[0-9;]*m//g' | awk '/^Output:/ { print $3; exit }'
}

halo_plasma_panel_at() {
  gdbus call --session --dest org.kde.plasmashell --object-path /PlasmaShell \
    --method org.kde.PlasmaShell.evaluateScript "panels()[0].location = '$1'" >/dev/null
}

# The changes of screens each desktop goes through, one a line: a name, what the Halo must do after
# it (centred: at the top centre of the changed screen, below its panels; back: where it was before
# the first change; any: nothing is asked while the screen is away) and the command.
halo_screen_changes() {
  case "$ORVIK_E2E_DESKTOP" in
    xfce)
      echo "at a scale of 1.5|centred|halo_xfce_setting xsettings /Xft/DPI int 144"
      echo "back at 1|back|halo_xfce_setting xsettings /Xft/DPI int 96"
      echo "its panel at the bottom|centred|halo_xfce_setting xfce4-panel /panels/panel-1/position string 'p=8;x=0;y=0'"
      echo "its panel back at the top|back|halo_xfce_setting xfce4-panel /panels/panel-1/position string 'p=6;x=0;y=0'"
      ;;
    gnome)
      echo "at a scale of 2|centred|halo_gnome_scale 2.0"
      echo "back at 1|back|halo_gnome_scale 1.0"
      ;;
    plasma)
      echo "at a scale of 1.5|centred|kscreen-doctor output.$(halo_plasma_output).scale.1.5"
      echo "back at 1|back|kscreen-doctor output.$(halo_plasma_output).scale.1"
      echo "its panel at the top|centred|halo_plasma_panel_at top"
      echo "its panel back at the bottom|back|halo_plasma_panel_at bottom"
      ;;
  esac
}

# The top of the X screen's work area (below a top panel); 0 without one.
halo_work_area_top() {
  xprop -root _NET_WORKAREA 2>/dev/null | sed -n 's/^_NET_WORKAREA(CARDINAL) = [0-9]*, \([0-9]*\),.*/\1/p' | grep . || echo 0
}

# The Halo at the top centre of the screen as it is now, below the work area's top.
halo_centred() {
  local x y width height screen_width screen_height offset top
  read -r x y width height < <(halo_place) || return 1
  read -r screen_width screen_height < <(screen_size)
  offset=$((x + width / 2 - screen_width / 2))
  top=$(halo_work_area_top)
  [ "${offset#-}" -le 2 ] && [ "$y" -ge "$top" ] && [ $((y + height)) -le $((top + screen_height / 4)) ]
}

# halo_after_change EXPECTATION BEFORE
halo_after_change() {
  case "$1" in
    centred) halo_centred ;;
    back) halo_back_at "$2" ;;
    *) true ;;
  esac
}

# Goes through the desktop's changes of screens; sets halo_screen_places, the Halo's place after
# each.
halo_through_screen_changes() {
  local before=$1 change name expectation command changes
  halo_screen_places=""
  mapfile -t changes < <(halo_screen_changes)
  for change in "${changes[@]}"; do
    IFS='|' read -r name expectation command <<<"$change"
    eval "$command" </dev/null >/dev/null 2>&1 || fail "the screen could not be changed ($name): $command"
    holds_within 15 halo_after_change "$expectation" "$before" ||
      fail "with the screen $name the Halo is at $(halo_place) on a $(screen_size | tr ' ' x) screen (work area from y $(halo_work_area_top)), not $expectation (before: $before)"
    halo_screen_places+="; $name: $(halo_place_text "$(halo_place)")"
  done
}

# "WxH at (x, y)" from "x y width height".
halo_place_text() {
  local x y width height
  read -r x y width height <<<"$1"
  echo "${width}x${height} at ($x, $y)"
}

check_halo_panel_window() {
  local halo other x y width height before
  step_begin "desktop-halo-panel"
  # The pointer that clicked Record leaves the pill, which would grow under it.
  xdotool mousemove 40 540
  halo=$(halo_window_of "$app_pid")
  [ -n "$halo" ] || fail "the Halo shows nothing once the recording started"
  wait_for "a still Halo" 30 halo_still
  holds_within 10 halo_out_of_taskbar "$halo" ||
    fail "the Halo's state does not keep it above, out of the taskbar and asking nothing: $(halo_window_state "$halo" | tr '\n' ' ')"
  read -r x y width height < <(window_geometry "$halo")
  [ "$height" -le 64 ] ||
    fail "the Halo's window is ${width}x${height}, larger than the pill it draws"
  activate_ordinary_window "Another program's window, activated after the pill showed"
  holds_within 10 halo_stays_above "$halo" "$ordinary_window" 4 ||
    fail "the Halo went below the window activated after the pill showed: $(xprop -root _NET_CLIENT_LIST_STACKING) with $(halo_window_state "$halo" | tr '\n' ' ')"
  before=$(halo_place)
  shoot "desktop-halo-before-screen-change"
  halo_through_screen_changes "$before"
  halo=$(halo_window_of "$app_pid")
  xdotool windowactivate "$ordinary_window" 2>/dev/null || wmctrl -i -a "$(printf '0x%x' "$ordinary_window")"
  holds_within 10 halo_stays_above "$halo" "$ordinary_window" 2 ||
    fail "after the screen change the Halo is below the activated window: $(xprop -root _NET_CLIENT_LIST_STACKING)"
  shoot "desktop-halo-after-screen-change"
  kill "$other" 2>/dev/null || true
  wait_for "the other window to close" 30 halo_ordinary_window_gone
  step_pass "desktop-halo-panel" "out of the taskbar, above the activated window; before the screen changed: $(halo_place_text "$before")$halo_screen_places"
}
at_point recording check_halo_panel_window

halo_ordinary_window_gone() {
  ! ordinary_window_shown
}
