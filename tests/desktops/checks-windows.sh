# Checks that every window of the application says who it is, so that the desktop shows "Orvik" with
# its icon for it: the window's class is the installed entry's StartupWMClass, it carries the icon
# and a title that names Orvik; the sound streams name Orvik to the mixer. Sourced by checks.sh.

# Prints "class|title|has-icon" of a window, as the desktop reads them.
window_identity() {
  local properties class title icon=no
  properties=$(xprop -id "$1" WM_CLASS _NET_WM_NAME _NET_WM_ICON 2>/dev/null | cut -c1-300) || return 1
  class=$(sed -n 's/^WM_CLASS(STRING) = "[^"]*", "\([^"]*\)"$/\1/p' <<<"$properties")
  title=$(sed -n 's/^_NET_WM_NAME(UTF8_STRING) = "\(.*\)"$/\1/p' <<<"$properties")
  grep -q '^_NET_WM_ICON(CARDINAL) = ' <<<"$properties" && icon=yes
  echo "$class|$title|$icon"
}

# check_windows_say_who_they_are STEP: every window the application shows now.
check_windows_say_who_they_are() {
  local step=$1 entry wanted window identity class title icon seen=()
  step_begin "$step"
  entry="$XDG_DATA_HOME/applications/ai.brenvale.ruzovired.desktop"
  wanted=$(sed -n 's/^StartupWMClass=//p' "$entry")
  [ -n "$wanted" ] || fail "the installed entry $entry names no StartupWMClass"
  [ -n "$(app_windows "$app_pid")" ] || fail "no window of the application is shown to check"
  for window in $(app_windows "$app_pid"); do
    identity=$(window_identity "$window") || continue
    IFS='|' read -r class title icon <<<"$identity"
    [ "$class" = "$wanted" ] || fail "window $window (\"$title\") has the class \"$class\", not the entry's \"$wanted\""
    [ "$icon" = yes ] || fail "window $window (\"$title\") carries no icon"
    [[ "$title" == *Orvik* ]] || fail "window $window is titled \"$title\", which does not name Orvik"
    seen+=("\"$title\"")
  done
  shoot "$step"
  step_pass "$step" "class \"$wanted\" with an icon: ${seen[*]}"
}

# The recording's streams, as a sound mixer lists them.
check_streams_say_who_they_are() {
  local names
  step_begin "desktop-stream-identity"
  names=$(pactl list source-outputs 2>/dev/null | sed -n 's/^\t\tapplication\.name = "\(.*\)"$/\1/p' | sort -u)
  grep -qxF "Orvik" <<<"$names" || fail "no recording stream is named \"Orvik\": $(tr '\n' ',' <<<"$names")"
  ! grep -qi "ruzovired" <<<"$names" || fail "a recording stream is named after the program: $names"
  step_pass "desktop-stream-identity" "the mixer lists \"Orvik\""
}

# While recording the Halo's pill shows; at the end, the Settings window with the library.
check_recording_windows_say_who_they_are() {
  check_windows_say_who_they_are desktop-window-identity-recording
}

check_last_windows_say_who_they_are() {
  check_windows_say_who_they_are desktop-window-identity
}

at_point ten-seconds check_streams_say_who_they_are
at_point ten-seconds check_recording_windows_say_who_they_are
at_point done check_last_windows_say_who_they_are
