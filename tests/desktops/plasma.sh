# KDE Plasma 5.27 on Wayland: kwin_wayland on a virtual 1920x1080 output with the XWayland it
# starts, kded5 (the StatusNotifierWatcher), kactivitymanagerd and plasmashell (the panel at the
# bottom with its tray, and the notifications). Sourced by tests/desktops/session (desktop_start)
# and by tests/desktops/checks.sh (the rest).

# kwin_wayland carries a file capability that a container may forbid executing: a plain copy runs.
plasma_kwin_found() {
  local args
  args=$(ps -o args= --ppid "$plasma_kwin_pid" | grep 'Xwayland :' | head -n1)
  [ -n "$args" ] || return 1
  DISPLAY=$(grep -o 'Xwayland :[0-9]*' <<<"$args" | cut -d' ' -f2)
  export DISPLAY
  local auth
  auth=$(sed -n 's/.* -auth \([^ ]*\).*/\1/p' <<<"$args")
  if [ -n "$auth" ]; then
    export XAUTHORITY=$auth
  fi
}

desktop_start() {
  export XDG_CURRENT_DESKTOP=KDE XDG_SESSION_TYPE=wayland XDG_SESSION_DESKTOP=KDE DESKTOP_SESSION=plasmawayland \
    KDE_FULL_SESSION=true KDE_SESSION_VERSION=5
  export XDG_RUNTIME_DIR="$ORVIK_DESKTOP_FOLDER/runtime"
  mkdir -m 700 -p "$XDG_RUNTIME_DIR"
  # A notice stays on screen until it is clicked, as one kept for a person who looked away: the
  # path, slowed by a busy machine, may look for it later than the seconds it would show for.
  printf '[Notifications]\nPopupTimeout=3600000\n' >"$XDG_CONFIG_HOME/plasmanotifyrc"
  cp /usr/bin/kwin_wayland "$ORVIK_DESKTOP_FOLDER/kwin_wayland"
  # Its fake input, which tests/desktops/click drives, is kept for programs a desktop file names.
  desktop_daemon kwin env KWIN_WAYLAND_NO_PERMISSION_CHECKS=1 "$ORVIK_DESKTOP_FOLDER/kwin_wayland" --virtual --xwayland --socket wayland-orvik \
    --width 1920 --height 1080 --no-lockscreen
  plasma_kwin_pid=$desktop_pid
  desktop_ready "kwin_wayland's XWayland" 120 plasma_kwin_found
  export WAYLAND_DISPLAY=wayland-orvik
  desktop_ready "kwin_wayland's XWayland display $DISPLAY" 60 xdpyinfo
  desktop_daemon kded5 env QT_QPA_PLATFORM=wayland kded5
  desktop_ready "kded5 (org.kde.StatusNotifierWatcher)" 120 bus_name_owned org.kde.StatusNotifierWatcher
  desktop_daemon kactivitymanagerd env QT_QPA_PLATFORM=wayland /usr/lib/x86_64-linux-gnu/libexec/kactivitymanagerd
  desktop_daemon plasmashell env QT_QPA_PLATFORM=wayland plasmashell --no-respawn
  desktop_ready "plasmashell (org.kde.plasmashell)" 120 bus_name_owned org.kde.plasmashell
  desktop_ready "plasmashell's notifications (org.freedesktop.Notifications)" 120 \
    bus_name_owned org.freedesktop.Notifications
}

desktop_watcher_program='kded5'
desktop_notifications_program='plasmashell'

desktop_screenshot() {
  QT_QPA_PLATFORM=wayland spectacle -b -n -f -o "$1" >/dev/null 2>&1 && [ -s "$1" ]
}

# The centre of the application's icon in the panel's tray. The tray, right-aligned before the
# clock, shows the applications' status items first, so the application's (the only one) is the
# leftmost thing drawn there: its dark columns on the light panel, up to the first gap. Sets icon_x
# and icon_y.
plasma_tray_left=1200
plasma_panel_top=1036
desktop_icon_centre() {
  local range first last
  desktop_screenshot "$run/plasma-screen.png" || return 1
  range=$(convert "$run/plasma-screen.png" -crop "540x44+$plasma_tray_left+$plasma_panel_top" +repage \
    -colorspace Gray -threshold 50% -negate -scale '540x1!' -depth 8 txt:- |
    sed -n 's/^\([0-9]*\),0:.*gray(\([0-9.]*\)%*).*/\1 \2/p' |
    awk '$2 > 4 { if (first == "") first = $1; else if ($1 > last + 1) exit; last = $1 }
      END { if (first != "") print first, last }')
  read -r first last <<<"$range"
  [ -n "$last" ] && [ $((last - first)) -ge 4 ] && [ $((last - first)) -le 40 ] || return 1
  icon_x=$((plasma_tray_left + (first + last) / 2)) icon_y=$((plasma_panel_top + 22))
}

# plasmashell's notices are Wayland surfaces no X client can click; a click on one invokes its
# default action, which plasmashell offers on the bus (org.kde.NotificationManager.InvokeAction) by
# the notice's id. The id is the answer to the Notify call, kept by a monitor of plasmashell's
# answers.
plasma_watch_notification_ids() {
  local service
  service=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
    --method org.freedesktop.DBus.GetNameOwner org.freedesktop.Notifications | grep -o ":[0-9.]*")
  dbus-monitor --session "type='method_return',sender='$service'" >"$run/notification-answers.log" 2>&1 &
  pids+=($!)
}

# Joins the path (called by tests/desktops/checks.sh): the watch starts before the application.
desktop_join_path() {
  at_point services-up plasma_watch_notification_ids
}

# The id plasmashell gave the newest notice that reads the meeting's title.
plasma_notice_id() {
  local call sender serial
  call=$(awk -v title="$(checks_meeting_title)" '/^method call/ { header = $0 }
    index($0, title) && header ~ /member=Notify$/ { found = header } END { print found }' "$run/notifications.log")
  sender=$(sed -n 's/.* sender=\([^ ]*\) .*/\1/p' <<<"$call")
  serial=$(sed -n 's/.* serial=\([0-9]*\) .*/\1/p' <<<"$call")
  [ -n "$sender" ] && [ -n "$serial" ] || return 1
  grep -A1 "destination=$sender serial=[0-9]* reply_serial=$serial\$" "$run/notification-answers.log" |
    sed -n 's/^ *uint32 \([0-9]*\)$/\1/p' | grep .
}

desktop_notification_shown() {
  plasma_notice_id >/dev/null
}

desktop_click_notification() {
  local id
  id=$(plasma_notice_id) || fail "plasmashell gave the notice no id"
  gdbus call --session --dest org.freedesktop.Notifications --object-path /org/freedesktop/Notifications \
    --method org.kde.NotificationManager.InvokeAction "$id" default >/dev/null
}
