# Xfce 4.18 on an X server of its own (Xvfb, 1920x1080): xfconfd, xfsettingsd, xfwm4 (its
# compositor on unless ORVIK_XFWM4_COMPOSITOR=off), xfdesktop, xfce4-notifyd and one xfce4-panel along the top
# whose status tray (the systray plugin) owns the StatusNotifierWatcher. Sourced by
# tests/desktops/session (desktop_start) and by tests/desktops/checks.sh (the rest).

xfce_libexec=/usr/lib/x86_64-linux-gnu/xfce4

# The panel's layout is written before the panel starts, which otherwise asks whether to use the
# default layout and waits for an answer. The status tray is the last thing on the right of the
# top panel: nothing else is drawn at its end, so the tray's icons are found there.
xfce_write_settings() {
  local channels="$XDG_CONFIG_HOME/xfce4/xfconf/xfce-perchannel-xml"
  mkdir -p "$channels"
  cat >"$channels/xfce4-panel.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-panel" version="1.0">
  <property name="configver" type="int" value="2"/>
  <property name="panels" type="array">
    <value type="int" value="1"/>
    <property name="panel-1" type="empty">
      <property name="position" type="string" value="p=6;x=0;y=0"/>
      <property name="length" type="uint" value="100"/>
      <property name="position-locked" type="bool" value="true"/>
      <property name="size" type="uint" value="26"/>
      <property name="plugin-ids" type="array">
        <value type="int" value="1"/>
        <value type="int" value="2"/>
        <value type="int" value="3"/>
      </property>
    </property>
  </property>
  <property name="plugins" type="empty">
    <property name="plugin-1" type="string" value="tasklist"/>
    <property name="plugin-2" type="string" value="separator">
      <property name="expand" type="bool" value="true"/>
      <property name="style" type="uint" value="0"/>
    </property>
    <property name="plugin-3" type="string" value="systray"/>
  </property>
</channel>
XML
  # A notice stays until it is clicked, as one kept for a person who looked away: the path, slowed
  # by a busy machine, may look for it later than the ten seconds it would show for.
  cat >"$channels/xfce4-notifyd.xml" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<channel name="xfce4-notifyd" version="1.0">
  <property name="expire-timeout" type="int" value="0"/>
  <property name="do-fadeout" type="bool" value="false"/>
</channel>
XML
}

xfce_panel_shown() {
  xdotool search --onlyvisible --class '^Xfce4-panel$' | grep -q .
}

xfce_desktop_shown() {
  xdotool search --onlyvisible --class '^Xfdesktop$' | grep -q .
}

xfce_window_manager_running() {
  xprop -root _NET_SUPPORTING_WM_CHECK | grep -q 'window id'
}

desktop_start() {
  local display_file="$ORVIK_DESKTOP_FOLDER/display"
  exec {display_fd}>"$display_file"
  desktop_daemon xvfb Xvfb -displayfd "$display_fd" -screen 0 1920x1080x24 -nolisten tcp
  exec {display_fd}>&-
  desktop_ready "Xvfb (it gave no display number)" 60 test -s "$display_file"
  export DISPLAY=":$(head -n1 "$display_file")" XDG_CURRENT_DESKTOP=XFCE XDG_SESSION_TYPE=x11 \
    XDG_SESSION_DESKTOP=xfce DESKTOP_SESSION=xfce
  xfce_write_settings
  desktop_daemon xfconfd "$xfce_libexec/xfconf/xfconfd"
  desktop_ready "xfconfd (org.xfce.Xfconf on the session bus)" 60 bus_name_owned org.xfce.Xfconf
  desktop_daemon xfsettingsd xfsettingsd --no-daemon
  desktop_daemon xfwm4 xfwm4 --compositor="${ORVIK_XFWM4_COMPOSITOR:-on}"
  desktop_ready "xfwm4 (no window manager on the display)" 60 xfce_window_manager_running
  # The desktop's backdrop: without it a compositor shows black wherever no window is.
  desktop_daemon xfdesktop xfdesktop
  desktop_ready "xfdesktop (its desktop window)" 60 xfce_desktop_shown
  desktop_daemon xfce4-notifyd "$xfce_libexec/notifyd/xfce4-notifyd"
  desktop_ready "xfce4-notifyd (org.freedesktop.Notifications)" 60 bus_name_owned org.freedesktop.Notifications
  desktop_daemon xfce4-panel xfce4-panel
  desktop_ready "xfce4-panel (its window)" 60 xfce_panel_shown
  desktop_ready "xfce4-panel's status tray (org.kde.StatusNotifierWatcher)" 60 \
    bus_name_owned org.kde.StatusNotifierWatcher
}

# The processes that own the tray's watcher and the notification service on this desktop.
desktop_watcher_program='xfce4-panel|wrapper-2\.0'
desktop_notifications_program='xfce4-notifyd'

desktop_screenshot() {
  import -window root "$1"
}

# The centre of the application's icon in the panel: the bounding box of what is drawn at the
# panel's right end (its status tray holds that one icon). Sets icon_x and icon_y.
desktop_icon_centre() {
  local box width height left top
  box=$(import -window root -crop 480x26+1440+0 +repage png:- | convert png:- -fuzz 8% -format '%@' info:) ||
    return 1
  IFS='x+' read -r width height left top <<<"$box"
  [ "$width" -gt 4 ] && [ "$width" -le 40 ] && [ "$height" -gt 4 ] || return 1
  icon_x=$((1440 + left + width / 2)) icon_y=$((top + height / 2))
}

xfce_notification_windows() {
  xdotool search --onlyvisible --class '^Xfce4-notifyd$' 2>/dev/null || true
}

desktop_notification_shown() {
  [ -n "$(xfce_notification_windows)" ]
}

# xfce4-notifyd shows the notice's action as a button ("Open notes"), which a person clicks.
desktop_click_notification() {
  local window
  window=$(xfce_notification_windows | tail -n1)
  [ -n "$window" ] || fail "no notification on screen to click"
  click_word "$window" "Open" || fail "the notice shows no \"Open notes\" button"
}
