# GNOME Shell 43, headless on Wayland (a 1920x1080 virtual monitor) with the XWayland it starts,
# the AppIndicator extension (the top bar's tray, owning the StatusNotifierWatcher) and the
# Shell's own notification service. The Shell ends at start without a system bus, so it gets a
# private one; tests/desktops/gnome-probe, an extension of the tests alone, answers where the top
# bar shows an icon and which notices the Shell holds. Sourced by tests/desktops/session
# (desktop_start) and by tests/desktops/checks.sh (the rest).

gnome_probe_uuid=orvik-desktop-probe@orvik.test
# The lowest row the Shell's notification banners cover at the top centre (measured on a 1920x1080
# screen: y 36 to 111); the Halo's top-centre place sits below it.
desktop_banner_bottom=112

gnome_probe() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/orvik/DesktopProbe \
    --method "org.orvik.DesktopProbe.$1" "${@:2}"
}

gnome_system_bus() {
  local config="$ORVIK_DESKTOP_FOLDER/system-bus.conf" address="$ORVIK_DESKTOP_FOLDER/system-bus.address"
  cat >"$config" <<XML
<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>system</type>
  <listen>unix:path=$ORVIK_DESKTOP_FOLDER/system-bus</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow own="*"/>
    <allow send_type="method_call"/>
    <allow send_type="signal"/>
    <allow send_requested_reply="true" send_type="method_return"/>
    <allow send_requested_reply="true" send_type="error"/>
    <allow receive_type="method_call"/>
    <allow receive_type="method_return"/>
    <allow receive_type="error"/>
    <allow receive_type="signal"/>
  </policy>
</busconfig>
XML
  exec {address_fd}>"$address"
  desktop_daemon system-bus dbus-daemon --nofork --config-file="$config" --print-address="$address_fd"
  exec {address_fd}>&-
  desktop_ready "the Shell's private system bus" 60 test -s "$address"
  DBUS_SYSTEM_BUS_ADDRESS=$(head -n1 "$address")
  export DBUS_SYSTEM_BUS_ADDRESS
}

# The settings a person's session would have: the two extensions on, no animations (a software
# renderer on a busy machine), no screen lock, no event sounds.
gnome_settings() {
  local extensions="$XDG_DATA_HOME/gnome-shell/extensions"
  mkdir -p "$extensions"
  cp -r "$ORVIK_E2E_ROOT/tests/desktops/gnome-probe" "$extensions/$gnome_probe_uuid"
  # Without a display manager the Shell has no screen lock, which it says once per user in a
  # notice that, like every notice no person's input times out, would stay over the top centre.
  touch "$XDG_DATA_HOME/gnome-shell/lock-warning-shown"
  gsettings set org.gnome.shell enabled-extensions "['ubuntu-appindicators@ubuntu.com', '$gnome_probe_uuid']"
  gsettings set org.gnome.shell welcome-dialog-last-shown-version '999'
  gsettings set org.gnome.desktop.interface enable-animations false
  # The session's sound server is the meeting's: a shutter or notice sound played into the call's
  # output would be recorded as the other side speaking.
  gsettings set org.gnome.desktop.sound event-sounds false
  gsettings set org.gnome.desktop.session idle-delay 0
  gsettings set org.gnome.desktop.screensaver lock-enabled false
}

# The Shell's XWayland: "Xwayland :N ... -auth FILE" among its children.
gnome_xwayland_found() {
  local args
  args=$(ps -o args= --ppid "$gnome_shell_pid" | grep '^/usr/bin/Xwayland \|^Xwayland ' | head -n1)
  [ -n "$args" ] || return 1
  DISPLAY=$(grep -o ' :[0-9]*' <<<"$args" | head -n1 | tr -d ' ')
  XAUTHORITY=$(sed -n 's/.* -auth \([^ ]*\).*/\1/p' <<<"$args")
  [ -n "$DISPLAY" ] && [ -n "$XAUTHORITY" ] || return 1
  export DISPLAY XAUTHORITY
}

gnome_overview_hidden() {
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Properties.Get org.gnome.Shell OverviewActive | grep -q false
}

# Run as root, the Shell shows "Logged in as a privileged user" at the top centre and, with no
# person's input to time it out, keeps it there for the whole session, over the Halo: it is
# dismissed as a person would once it came.
gnome_root_notice_dismissed() {
  local dismissed
  dismissed=$(gnome_probe DismissNotifications "Logged in as a privileged user") || return 1
  [ "$dismissed" != "(uint32 0,)" ]
}

desktop_start() {
  export XDG_CURRENT_DESKTOP=GNOME XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=gnome DESKTOP_SESSION=gnome
  export XDG_RUNTIME_DIR="$ORVIK_DESKTOP_FOLDER/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  gnome_system_bus
  gnome_settings
  desktop_daemon gnome-shell gnome-shell --headless --wayland --virtual-monitor 1920x1080 \
    --wayland-display wayland-orvik
  gnome_shell_pid=$desktop_pid
  desktop_ready "gnome-shell (org.gnome.Shell)" 120 bus_name_owned org.gnome.Shell
  # The Shell's notification service (which ends at once without the Shell) owns its name before
  # anything else that is installed can be activated for it.
  bus_name_owned org.gnome.Shell.Notifications ||
    desktop_daemon notifications gjs /usr/share/gnome-shell/org.gnome.Shell.Notifications
  desktop_ready "the Shell's notification service (org.freedesktop.Notifications)" 60 \
    bus_name_owned org.freedesktop.Notifications
  desktop_ready "the Shell's XWayland" 120 gnome_xwayland_found
  export WAYLAND_DISPLAY=wayland-orvik
  desktop_ready "the Shell's XWayland display $DISPLAY" 60 xdpyinfo
  desktop_ready "the probe extension (its /org/orvik/DesktopProbe)" 60 gnome_probe NotificationTitles
  desktop_ready "the AppIndicator extension (org.kde.StatusNotifierWatcher)" 60 \
    bus_name_owned org.kde.StatusNotifierWatcher
  gdbus call --session --dest org.gnome.Shell --object-path /org/gnome/Shell \
    --method org.freedesktop.DBus.Properties.Set org.gnome.Shell OverviewActive "<false>" >/dev/null
  desktop_ready "the Shell out of its overview" 60 gnome_overview_hidden
  if [ "$(id -u)" -eq 0 ]; then
    desktop_ready "the Shell's notice for a privileged user" 60 gnome_root_notice_dismissed
  fi
}

desktop_watcher_program='gnome-shell'
desktop_notifications_program='org\.gnome\.Shell\.Notifications'

# Without a sound server: its shutter sound would go into the recorded call.
desktop_screenshot() {
  PULSE_SERVER=unix:/nonexistent gnome-screenshot -f "$1" 2>/dev/null
}

desktop_icon_centre() {
  local answer
  answer=$(gnome_probe ItemIconCentre "$tray_item" 2>/dev/null) || return 1
  read -r icon_x icon_y < <(tr -d '(),' <<<"$answer")
  [ -n "$icon_y" ]
}

desktop_notification_shown() {
  gnome_probe NotificationTitles | grep -qF "'Notes ready'"
}

desktop_click_notification() {
  gnome_probe ActivateNotification "$(checks_meeting_title)" >/dev/null ||
    fail "no notice on the Shell's message tray to click"
}
