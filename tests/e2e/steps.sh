# Helpers of tests/e2e/drive: step bookkeeping, polled waits, the screen and the application's
# windows as xdotool sees them. Sourced; expects $run, $output and $build.

step_started=0
summary_lines=()

# Other scripts join the path at its named points (services-up, app-started, signed-in, onboarded,
# recording, ten-seconds, stopped, uploaded, done): ORVIK_E2E_HOOKS names files, separated by
# spaces, that are sourced before the path starts and call `at_point POINT FUNCTION` for each
# point they join. The functions run in the path's own shell and see (and may change) its state.
hook_points=()
at_point() {
  hook_points+=("$1 $2")
}

reach() {
  local entry
  for entry in "${hook_points[@]}"; do
    if [ "${entry%% *}" = "$1" ]; then
      "${entry#* }"
    fi
  done
}

load_hooks() {
  local file
  for file in ${ORVIK_E2E_HOOKS:-}; do
    # shellcheck source=/dev/null
    . "$file"
  done
}

step_begin() {
  current_step=$1
  step_started=$(date +%s.%N)
  echo "e2e: step $1"
}

step_pass() {
  local seconds
  seconds=$(awk -v a="$step_started" -v b="$(date +%s.%N)" 'BEGIN { printf "%.1f", b - a }')
  summary_lines+=("passed $1 (${seconds} s)${2:+: $2}")
  echo "e2e: passed $1 in ${seconds} s${2:+: $2}"
}

report_summary() {
  printf '%s\n' "${summary_lines[@]}" >"$output/summary.txt"
  echo "e2e: every step passed; screenshots and logs in $output"
}

# A process that ended (a child of the path's shell stays a zombie until waited for).
process_ended() {
  local state
  state=$(ps -o stat= -p "$1" 2>/dev/null) || return 0
  [[ "$state" == Z* ]]
}

# Ends the run naming the step and what it waited for, with a last screenshot of the screen. An
# application that ended on its own is named with its status, which no later wait would reveal.
fail() {
  local reason=$1 status=0
  if [ -n "${app_pid:-}" ] && process_ended "$app_pid"; then
    wait "$app_pid" 2>/dev/null || status=$?
    reason+="; the application had ended, with status $status"
  fi
  echo "e2e: FAILED at ${current_step:-start}: $reason" >&2
  summary_lines+=("FAILED ${current_step:-start}: $reason")
  printf '%s\n' "${summary_lines[@]}" >"$output/summary.txt"
  shoot "failed-${current_step:-start}" || true
  exit 1
}

# processes_under PID: the process and every one descended from it, with their elapsed seconds.
processes_under() {
  echo "  PID SECONDS COMMAND"
  ps -eo pid=,ppid=,etimes=,args= | awk -v top="$1" '
    { pid[NR] = $1; parent[NR] = $2; $2 = ""; line[NR] = $0 }
    END {
      ours[top] = 1
      do {
        grew = 0
        for (i = 1; i <= NR; i++) {
          if ((parent[i] in ours) && !(pid[i] in ours)) { ours[pid[i]] = 1; grew = 1 }
        }
      } while (grew)
      for (i = 1; i <= NR; i++) if (pid[i] in ours) print "  " line[i]
    }'
}

# patience SECONDS: how long a step waits for what it expects. Under the run's own deadline
# (ORVIK_E2E_DEADLINE) that deadline is the only limit, as a loaded machine makes a step slow, not
# wrong, and the deadline names the wait it ends; run by hand, SECONDS bounds the wait.
patience() {
  echo "${ORVIK_E2E_DEADLINE:-$1}"
}

# wait_for DESCRIPTION SECONDS COMMAND...: polls the command until it succeeds or its patience ends.
wait_for() {
  local what=$1 seconds
  seconds=$(patience "$2")
  shift 2
  echo "$what" >"$output/waiting-for.txt"
  holds_within "$seconds" "$@" || fail "waited $seconds s for $what"
  : >"$output/waiting-for.txt"
}

# pause SECONDS: waits without starting a process. Five runs side by side on two cores spend more
# of their time starting processes than the application spends recording, and every poll's sleep
# was one of them. The read waits on a pipe that this shell holds both ends of, so nothing ever
# arrives.
exec {pause_fd}<> <(:)
pause() {
  read -r -t "$1" -u "$pause_fd" || true
}

# holds_within SECONDS COMMAND...: whether the command succeeds within the time; for a wait whose
# miss the step makes good. Polled every 0.2 s for its first five seconds, when most waits end, then
# every 0.5 s: a poll starts a few processes, and the long waits (a minute of silence before the
# auto-stop, an upload, the notes) are measured in tens of seconds.
holds_within() {
  local deadline=$((SECONDS + $1)) brisk_until=$((SECONDS + 5))
  shift
  until "$@"; do
    [ "$SECONDS" -lt "$deadline" ] || return 1
    if [ "$SECONDS" -lt "$brisk_until" ]; then pause 0.2; else pause 0.5; fi
  done
}

bus_name_owned() {
  dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.NameHasOwner "string:$1" 2>/dev/null | grep -q 'boolean true'
}

# A loopback port no socket holds, other than the ones given. Where there is room it lies below
# the kernel's range of ports for outgoing connections: a port from that range can be taken by any
# connection between the check and the server's bind.
free_port() {
  local port first=20000 last=59999 outgoing
  read -r outgoing _ </proc/sys/net/ipv4/ip_local_port_range
  if ((outgoing > first + 1000)); then
    last=$((outgoing - 1))
  fi
  while :; do
    port=$((first + RANDOM % (last - first + 1)))
    case " $* " in *" $port "*) continue ;; esac
    ss -Htan "sport = :$port" | grep -q . || break
  done
  echo "$port"
}

shoot() {
  import -window root "$output/$1.png"
}

# The server's threads share its standard error, so one request's line can be cut in two by
# another's; the request is matched by its path and status alone.
server_logged() {
  grep -qF "$1" "$run/server.log"
}

opened_matching() {
  grep -q "$1" "$run/opened.log"
}

# The application's visible windows, newest last. The tray icon an XEmbed tray holds is a window
# of the application too, but not one of its cards or menus: it is left out.
app_windows() {
  local windows
  windows=$(xdotool search --onlyvisible --pid "$1" 2>/dev/null || true)
  if [ -n "${tray_panel:-}" ] && [ -n "$windows" ]; then
    windows=$(grep -vxF -f <(tray_held_windows) <<<"$windows" || true)
  fi
  [ -z "$windows" ] || echo "$windows"
}

app_window_shown() {
  [ -n "$(app_windows "$1")" ]
}

app_window() {
  app_windows "$1" | tail -n1
}

# Prints "X Y WIDTH HEIGHT" of a window as the window manager placed it.
window_geometry() {
  local x y width height
  eval "$(xdotool getwindowgeometry --shell "$1" | sed -n 's/^\(X\|Y\|WIDTH\|HEIGHT\)=\([0-9-]*\)$/\1=\2/p' |
    tr 'A-Z' 'a-z')"
  echo "$x $y $width $height"
}

# Clicks at a point given in the window's own coordinates.
click_in_window() {
  local window=$1 dx=$2 dy=$3 x y width height
  read -r x y width height < <(window_geometry "$window")
  xdotool mousemove "$((x + dx))" "$((y + dy))" click 1
}

# The browser's part of the sign-in: follows the provider's redirects from the authorize URL and
# prints the link that leaves the web for the application.
browser_sign_in() {
  local url=$1 authority=$2 hop location
  for hop in 1 2 3 4; do
    case "$url" in orvik:*) break ;; esac
    location=$(curl -sS --cacert "$authority" -o /dev/null -D - "$url" |
      sed -n 's/^[Ll]ocation: *//p' | tr -d '\r') || fail "the browser could not fetch a sign-in page"
    [ -n "$location" ] || fail "a sign-in page did not redirect"
    url=$location
  done
  echo "$url"
}

# window_image WINDOW FORMAT: what a window shows, on standard output; nothing for a window that went
# away. import holds the X server while it waits for the window to be exposed, which a window that
# is going away never is; ended after a while, it lets the server go.
window_image() {
  timeout 10 import -window "$1" "$2:-" 2>/dev/null || true
}

# A checksum of what a window shows, to tell when a card on it changed. A window that went away
# (the Halo hides its note as the status menu opens) shows nothing, which differs from any picture.
window_picture() {
  window_image "$1" rgb | md5sum | cut -d' ' -f1
}

window_picture_changed() {
  [ "$(window_picture "$1")" != "$2" ]
}

# Clicks a point of the application's newest window, given from the window's left edge and from
# its "top" or "bottom" edge (the cards grow with their text; their action rows stay at the
# bottom), until the window shows something else. The window manager may still be placing the
# window when the first click lands, so a click that changed nothing is given again at the
# window's place as it is then.
click_until_changed() {
  click_window_until_changed "" "$2" "$3" "$4" "$5" "$1"
}

# The same on a given window (the newest one when WINDOW is empty); the click counts as answered
# too when the window goes away or another one appears, or when, with the pointer away from it, the
# window no longer shows what it showed before the first click: a busy machine answered that click
# later than the wait for its change, and another click would land on the next card.
click_window_until_changed() {
  local given=$1 dx=$2 edge=$3 offset=$4 what=$5 pid=$6 window before x y width height attempt at_y
  local unclicked="$run/unclicked.png" still="$run/still-unclicked.png"
  for attempt in 1 2 3 4 5; do
    window=${given:-$(app_window "$pid")}
    if [ -z "$window" ]; then
      # The last click closed the card, later than the wait for its change: a busy machine.
      [ "$attempt" -eq 1 ] || return 0
      fail "the application shows no window for: $what"
    fi
    xdotool mousemove 0 0
    wait_for "a still picture away from the pointer" 30 window_settled "$window"
    if [ "$attempt" -eq 1 ]; then
      window_image "$window" png >"$unclicked"
    else
      window_image "$window" png >"$still"
      pictures_alike "$unclicked" "$still" || return 0
    fi
    read -r x y width height < <(window_geometry "$window")
    if [ "$edge" = top ]; then at_y=$((y + offset)); else at_y=$((y + height - offset)); fi
    # The pointer rests on the control first, so that its hover look is not taken for an answer.
    xdotool mousemove "$((x + dx))" "$at_y"
    wait_for "a still picture under the pointer" 30 window_settled "$window"
    before=$(window_picture "$window")
    xdotool click 1
    local deadline=$((SECONDS + 5))
    while [ "$SECONDS" -lt "$deadline" ]; do
      window_picture_changed "$window" "$before" && return 0
      [ "$(app_window "$pid")" != "$window" ] && return 0
      pause 0.2
    done
  done
  fail "the click on $what changed nothing on screen"
}

onboarding_get_started() {
  click_until_changed "$1" 63 bottom 29 "Get started"
}

# Waits until a window shows the same picture twice in a row: its card finished moving. A countdown
# on it ("Starts in 27s", "in 27s") may tick between the two pictures, which a busy machine takes a
# second or more apart, so a change of at most one pixel in a hundred still counts as the same
# picture: a card or menu that moves or fades, or a control whose hover look is still changing,
# changes more of them.
window_settled() {
  local window=$1 before="$run/settling-before.png" now="$run/settling-now.png"
  window_image "$window" png >"$before"
  pause 0.3
  window_image "$window" png >"$now"
  pictures_alike "$before" "$now"
}

# pictures_alike A B: whether two pictures of a window differ in at most one pixel in a hundred.
# A window that shows nothing (import cannot take it) shows the same nothing twice.
pictures_alike() {
  local differing pixels
  [ -s "$1" ] || [ -s "$2" ] || return 0
  [ -s "$1" ] && [ -s "$2" ] || return 1
  differing=$(compare -metric AE "$1" "$2" null: 2>&1) || [ $? -eq 1 ] || return 1
  pixels=$(identify -format '%[fx:w*h]' "$2") || return 1
  awk -v d="$differing" -v p="$pixels" 'BEGIN { exit !(d + 0 <= p / 100) }'
}

wait_until_settled() {
  wait_for "a still picture of the application's window" 30 window_settled "$(app_window "$1")"
}

sign_in_with_browser() {
  click_until_changed "$1" 63 bottom 79 "Sign in with browser"
}

# The permissions card: "Allow…" of a row (microphone, call audio), and "Continue".
onboarding_allow() {
  case "$2" in
    microphone) click_until_changed "$1" 347 top 111 "Allow… for the microphone" ;;
    call-audio) click_until_changed "$1" 347 top 160 "Allow… for the call audio" ;;
  esac
}

onboarding_continue() {
  click_until_changed "$1" 63 bottom 28 "Continue"
}

# Whether the newest window is taller than the one-line notes: a card with an action row.
window_shows_continue() {
  local window x y width height
  window=$(app_window "$1")
  [ -n "$window" ] || return 1
  read -r x y width height < <(window_geometry "$window")
  [ "$height" -gt 300 ]
}

# Whether the window manager leaves a window alone: the application's menus are such popups, the
# Halo a panel it places.
window_is_popup() {
  xwininfo -id "$1" 2>/dev/null | grep -q 'Override Redirect State: yes'
}

# newest_window_of PID popup|placed: the application's newest visible window of that kind.
newest_window_of() {
  local window kind
  for window in $(app_windows "$1"); do
    if window_is_popup "$window"; then kind=popup; else kind=placed; fi
    if [ "$kind" = "$2" ]; then echo "$window"; fi
  done | tail -n1
}

# The Halo: the application's visible window that is not a popup (the tray's icon is never among
# its windows here). Nothing while the Halo hides.
halo_window_of() {
  newest_window_of "$1" placed
}

# The status menu: the application's newest visible popup.
status_menu_of() {
  newest_window_of "$1" popup
}

status_menu_shown() {
  [ -n "$(status_menu_of "$1")" ]
}

# meeting_on_screen PID TITLE-WORD: the status menu is shown, or the Halo, in whichever window holds
# it now, reads the meeting's title without its "Ready to record" note, which names the meeting too.
# Read, not compared with an earlier picture: on a busy machine the Halo may have moved on to the
# card, or changed windows, before the step began.
meeting_on_screen() {
  local halo text
  status_menu_shown "$1" && return 0
  halo=$(halo_window_of "$1")
  [ -n "$halo" ] || return 1
  text=$(ocr_text "$halo")
  [[ "$text" == *"$2"* && "$text" != *Ready* ]]
}

# Opens the status menu from the tray icon unless it is open; sets menu_window.
open_status_menu() {
  if ! status_menu_shown "$1"; then
    click_tray_icon
    wait_for "the status menu" 30 status_menu_shown "$1"
  fi
  menu_window=$(status_menu_of "$1")
  wait_for "a still status menu" 30 window_settled "$menu_window"
}

# Clicks "Record this meeting" in the status menu, as read on screen.
click_record_this_meeting() {
  local left top width height text previous=""
  while read -r left top width height text; do
    if [ "$text" = this ] && [ -n "$previous" ]; then
      # shellcheck disable=SC2086 # the word's middle, "X Y"
      click_in_window "$1" $previous
      return 0
    fi
    previous=""
    [ "$text" = Record ] && previous="$((left + width / 2)) $((top + height / 2))"
  done < <(ocr_words "$1")
  return 1
}

# from_status_menu PID SECONDS ENTRY CLICK...: opens the status menu from the tray icon when it is
# not open and runs CLICK with the menu's window until it clicks the entry. An entry that is not
# there yet may come: until then the menu is closed and, a little later, opened again.
from_status_menu() {
  local pid=$1 deadline=$((SECONDS + $(patience "$2"))) entry=$3
  shift 3
  while :; do
    open_status_menu "$pid"
    "$@" "$menu_window" && return 0
    [ "$SECONDS" -lt "$deadline" ] || fail "the status menu never offered \"$entry\""
    xdotool key Escape
    wait_for "the status menu to close" 30 window_gone "$pid" "$menu_window"
    sleep 5
  done
}

# "Record this meeting" of the status menu; the entry is there once the meeting is about to start.
record_from_status_menu() {
  from_status_menu "$1" 180 "Record this meeting" click_record_this_meeting
}

# window_gone PID WINDOW: the window is no longer among the application's visible ones.
window_gone() {
  ! app_windows "$1" | grep -qx "$2"
}

# Record on the consent card, in its action row.
consent_record() {
  click_until_changed "$1" 78 bottom 100 "Record on the consent card"
}

app_logged() {
  grep -qF "$1" "$run/app.log"
}

# Read from the shell itself (a stamp that first starts a process comes late on a busy machine),
# with a point before the fraction whatever the locale.
now_seconds() {
  echo "${EPOCHREALTIME/,/.}"
}

# sleep_until_since START SECONDS: returns once that many seconds have passed since START.
sleep_until_since() {
  sleep "$(awk -v start="$1" -v now="$(now_seconds)" -v wanted="$2" \
    'BEGIN { left = start + wanted - now; printf "%.3f", (left > 0 ? left : 0) }')"
}

# Stamps each recording stream the sound server makes from now on with the instant it was made
# (seconds since the epoch), one a line of $run/source-outputs.log.
# The stamping reads the sound server's events through a pipe of its own, so that ending the
# subscription (its pid is among the run's) ends the stamping too.
watch_recording_streams() {
  : >"$run/source-outputs.log"
  pactl subscribe 2>/dev/null > >(stamp_new_streams >>"$run/source-outputs.log") &
  pids+=($!)
}

stamp_new_streams() {
  local line
  while read -r line; do
    case $line in *"'new' on source-output"*) echo "${EPOCHREALTIME/,/.} $line" ;; esac
  done
}

# capture_started_at AFTER: when the capture's sound began to flow, in seconds since the epoch: the
# first recording stream made at or after AFTER. The application's own log of events says when its
# capture was set up, which a busy machine puts off by up to two seconds while the sound already
# flows into the recording; noticing either from outside takes as long again.
capture_started_at() {
  awk -v after="$1" '$1 >= after { print $1; found = 1; exit } END { exit !found }' \
    "$run/source-outputs.log"
}

# When the application's log of events says its capture was set up (each line begins with its
# instant).
capture_logged_at() {
  local line
  line=$(grep -m1 ' captureStarted' "$XDG_STATE_HOME/ai.brenvale.ruzovired/Logs/ruzovired.log" 2>/dev/null) ||
    return 1
  date -u -d "${line%% *}" +%s.%N
}

# microphone_skipped_between FROM UNTIL (now_seconds values): the seconds of sound the microphone
# skipped between the two instants, as tests/e2e/microphone wrote them down.
microphone_skipped_between() {
  awk -v from="$1" -v until="$2" '
    $1 == "skipped" && $4 > from && $4 - $2 < until {
      start = $4 - $2 < from ? from : $4 - $2
      end = $4 > until ? until : $4
      total += end - start
    }
    END { printf "%.2f", total }' "$run/microphone.log"
}

# The call ends: the call's application stops, the far side's tone stops, and the microphone
# hears silence from then on.
call_ends() {
  kill "$call_pid" "$them_pid" 2>/dev/null || true
  : >"$run/call-ended"
}

# The Halo shows a one-line card a little taller than the recording pill (36 pixels): the auto-stop
# note with its Undo button.
halo_shows_one_line_card() {
  local window x y width height
  window=$(app_window "$1")
  [ -n "$window" ] || return 1
  read -r x y width height < <(window_geometry "$window")
  [ "$height" -gt 36 ] && [ "$height" -le 60 ]
}

halo_card_gone() {
  ! halo_shows_one_line_card "$1"
}

# server_logged_times LINE COUNT: the server logged the line at least that many times.
server_logged_times() {
  [ "$(grep -cF "$1" "$run/server.log")" -ge "$2" ]
}

# check_channel_audio WHAT FILE HZ SHORTEST LONGEST: the file (WHAT names it in a failure) is AAC-LC
# in ADTS, 48 kHz mono, every packet of it decodes, it lasts SHORTEST to LONGEST seconds, and its
# spectrum peaks within 2 Hz of HZ. Sets checked_seconds, checked_peak and checked_sound (the
# seconds before its first silence of two seconds or more, at -60 dB as the upload's trimming
# takes silence; empty when it sounds to its end).
check_channel_audio() {
  local what=$1 file=$2 expected=$3 shortest=$4 longest=$5 probe packets decoded
  [ -s "$file" ] || fail "$what is missing or empty"
  probe=$(ffprobe -v error -count_packets -show_entries format=format_name \
    -show_entries stream=codec_name,profile,sample_rate,channels,nb_read_packets -of default=nw=1 "$file") ||
    fail "ffprobe could not read $what"
  for wanted in format_name=aac codec_name=aac profile=LC sample_rate=48000 channels=1; do
    grep -qx "$wanted" <<<"$probe" || fail "$what is not $wanted: $(tr '\n' ' ' <<<"$probe")"
  done
  decoded=$(ffmpeg -v info -nostats -xerror -i "$file" -af silencedetect=noise=-60dB:d=2 -f null - 2>&1) ||
    fail "$what does not decode to its end"
  checked_sound=$(sed -n 's/.*silence_start: \([0-9.]*\).*/\1/p' <<<"$decoded" | awk '$1 > 0.5 { print; exit }')
  packets=$(sed -n 's/^nb_read_packets=//p' <<<"$probe")
  checked_seconds=$(awk -v p="$packets" 'BEGIN { printf "%.2f", p * 1024 / 48000 }')
  awk -v s="$checked_seconds" -v a="$shortest" -v b="$longest" 'BEGIN { exit !(s >= a && s <= b) }' ||
    fail "$what lasts $checked_seconds s, not $shortest to $longest"
  checked_peak=$("$here/peak-frequency" "$file") || fail "no spectrum of $what"
  awk -v f="$checked_peak" -v e="$expected" 'BEGIN { d = f - e; exit !(d <= 2 && d >= -2) }' ||
    fail "$what peaks at $checked_peak Hz, not $expected"
}

# check_uploaded_channel FILE HZ SHORTEST LONGEST: the channel the server kept, as
# check_channel_audio checks it; its length is kept in uploaded_seconds by the channel's name.
declare -A uploaded_seconds=()
check_uploaded_channel() {
  check_channel_audio "the upload $(basename "$1")" "$@"
  uploaded_seconds[$(basename "$1" .aac)]=$checked_seconds
}

# server_logged_after LINE-NUMBER TEXT: the server logged the text after that line of its log.
server_logged_after() {
  tail -n "+$(($1 + 1))" "$run/server.log" | grep -qF "$2"
}

# A Notify call whose summary or body holds the text.
notified_with_title() {
  grep -A5 'member=Notify$' "$run/notifications.log" | grep -qF "$1"
}

notification_windows() {
  xdotool search --onlyvisible --class Dunst 2>/dev/null || true
}

notification_shown() {
  [ -n "$(notification_windows)" ]
}

# Clicks the middle of the newest notification on screen.
click_notification() {
  local window x y width height
  window=$(notification_windows | tail -n1)
  [ -n "$window" ] || fail "no notification on screen to click"
  read -r x y width height < <(window_geometry "$window")
  xdotool mousemove "$((x + width / 2))" "$((y + height / 2))" click 1
}

# The tray. ORVIK_E2E_TRAY chooses its kind: "xembed", a trayer panel that embeds the icon's window
# (tray_panel is its window), or "sni", the StatusNotifierItem watcher on the session bus, where the
# application's item is a D-Bus object (tray_item is its bus name).

# The windows inside the trayer panel, in decimal as xdotool names them.
tray_held_windows() {
  local id
  for id in $(xwininfo -tree -id "$tray_panel" 2>/dev/null | sed -n 's/^ *\(0x[0-9a-f]*\) .*/\1/p'); do
    printf '%d\n' "$id"
  done
}

trayer_panel_shown() {
  tray_panel=$(xdotool search --all --onlyvisible --pid "$1" --classname '^panel$' 2>/dev/null | head -n1) || true
  [ -n "$tray_panel" ]
}

# The application's window that the panel holds, mapped and with a size: its icon in the tray.
xembed_icon_embedded() {
  local window
  tray_icon=""
  for window in $(xdotool search --pid "$1" 2>/dev/null || true); do
    tray_held_windows | grep -qx "$window" || continue
    xwininfo -id "$window" 2>/dev/null | grep -q 'Map State: IsViewable' || continue
    tray_icon=$window
    return 0
  done
  return 1
}

# The item the watcher keeps whose bus name belongs to the application's process.
sni_item_registered() {
  local item pid
  tray_item=""
  for item in $(gdbus call --session --dest org.kde.StatusNotifierWatcher \
    --object-path /StatusNotifierWatcher --method org.freedesktop.DBus.Properties.Get \
    org.kde.StatusNotifierWatcher RegisteredStatusNotifierItems 2>/dev/null | grep -o "'[^']*'" | tr -d "'"); do
    # An item registers by its bus name, or by its object path under the caller's name; a watcher
    # lists it as NAME, NAME/PATH or (GNOME's) NAME@PATH.
    item=${item%%/*}
    item=${item%%@*}
    pid=$(gdbus call --session --dest org.freedesktop.DBus --object-path /org/freedesktop/DBus \
      --method org.freedesktop.DBus.GetConnectionUnixProcessID "$item" 2>/dev/null |
      sed -n 's/^(uint32 \([0-9]*\),)$/\1/p' || true)
    if [ "$pid" = "$1" ]; then
      tray_item=$item
      return 0
    fi
  done
  return 1
}

# A property of the application's item, as gdbus prints it.
sni_item_property() {
  gdbus call --session --dest "$tray_item" --object-path /StatusNotifierItem \
    --method org.freedesktop.DBus.Properties.Get org.kde.StatusNotifierItem "$1"
}

# The item is shown: not passive, and with an icon of its own (a pixmap or a theme icon's name).
sni_item_shown() {
  local status pixmap name
  status=$(sni_item_property Status 2>/dev/null) || return 1
  case "$status" in *Passive*) return 1 ;; esac
  pixmap=$(sni_item_property IconPixmap 2>/dev/null) || pixmap=""
  name=$(sni_item_property IconName 2>/dev/null) || name=""
  grep -q '[1-9]' <<<"$pixmap" || grep -q "<'[^']" <<<"$name"
}

# Clicks the icon as a person does: on its window in the trayer panel, or, on a StatusNotifierItem
# desktop, as the panel passes on a click at the pointer's place (Activate with that position).
click_tray_icon() {
  local x y width height
  # The icon is found anew each time: the application may have been started again since.
  case "$tray_kind" in
    xembed)
      wait_for "the application's icon in the tray" 30 xembed_icon_embedded "$app_pid"
      read -r x y width height < <(window_geometry "$tray_icon")
      x=$((x + width / 2)) y=$((y + height / 2))
      xdotool mousemove "$x" "$y" click 1
      ;;
    sni)
      wait_for "the application's item with the watcher" 30 sni_item_registered "$app_pid"
      # As a panel does: it reports the click's point, and the X pointer stays wherever it was (a
      # Wayland panel's pointer never reaches X clients).
      x=1420 y=12
      xdotool mousemove 200 600
      gdbus call --session --dest "$tray_item" --object-path /StatusNotifierItem \
        --method org.kde.StatusNotifierItem.Activate "$x" "$y" >/dev/null
      ;;
  esac
  wait_for "the status menu by the tray icon" 30 status_menu_near "$app_pid" "$x" "$y"
}

# status_menu_near PID X Y: the status menu is shown within 48 px of the point.
status_menu_near() {
  local menu left top width height dx=0 dy=0
  menu=$(status_menu_of "$1")
  [ -n "$menu" ] || return 1
  read -r left top width height < <(window_geometry "$menu")
  if [ "$2" -lt "$left" ]; then dx=$((left - $2)); fi
  if [ "$2" -ge $((left + width)) ]; then dx=$(($2 - left - width + 1)); fi
  if [ "$3" -lt "$top" ]; then dy=$((top - $3)); fi
  if [ "$3" -ge $((top + height)) ]; then dy=$(($3 - top - height + 1)); fi
  [ "$dx" -le 48 ] && [ "$dy" -le 48 ]
}

# Reads a window's text: its picture four times as large, in grey and at full contrast, read as
# sparse text (the rows' times stand apart from their titles), one thread at a time, as tesseract's
# threads crawl on a busy machine. ocr_words prints each word with its box in the window's own
# coordinates.
window_for_ocr() {
  window_image "$1" png | convert png:- -resize 400% -colorspace Gray -normalize png:- 2>/dev/null
}

ocr_text() {
  window_for_ocr "$1" | OMP_THREAD_LIMIT=1 tesseract stdin stdout --psm 11 2>/dev/null | tr -s '\n ' '  '
}

ocr_words() {
  window_for_ocr "$1" | OMP_THREAD_LIMIT=1 tesseract stdin stdout --psm 11 tsv 2>/dev/null |
    awk -F'\t' 'NR > 1 && $12 != "" { printf "%d %d %d %d %s\n", $7 / 4, $8 / 4, $9 / 4, $10 / 4, $12 }'
}

# Clicks the middle of the first word of a window that starts with the text, as read on screen.
click_word() {
  local window=$1 word=$2 left top width height text
  while read -r left top width height text; do
    case "$text" in "$word"*) ;; *) continue ;; esac
    click_in_window "$window" "$((left + width / 2))" "$((top + height / 2))"
    return 0
  done < <(ocr_words "$window")
  return 1
}

settings_window() {
  xdotool search --all --onlyvisible --pid "$1" --name '^Orvik Settings$' 2>/dev/null | tail -n1
}

settings_window_shown() {
  [ -n "$(settings_window "$1")" ]
}

# The library shows the meeting: its title and the row's time range ("h:mm – h:mm AM", the start's
# marker only when the ends differ in it). Sets library_text and library_range.
library_lists() {
  library_text=$(ocr_text "$1")
  grep -qF "$2" <<<"$library_text" || return 1
  # The dash between the times is often not read; the two times and the marker are.
  library_range=$(grep -oE '[0-9]{1,2}:[0-9]{2}( ?[AP]M)?[ –—-]*[0-9]{1,2}:[0-9]{2} ?[AP]M' <<<"$library_text" | head -n1 || true)
  [ -n "$library_range" ]
}

# Minutes since midnight of "h:mm" with its AM or PM marker, or of "HH:MM" without one.
clock_minutes() {
  awk -v t="$1" -v m="${2:-}" 'BEGIN {
    split(t, p, ":"); h = p[1] + 0
    if (m != "") { h = h % 12; if (m == "PM") h += 12 }
    print h * 60 + p[2]
  }'
}

# check_library_range RANGE STARTED ENDED-AFTER ENDED-BEFORE (now_seconds values): the row starts in
# the minute the recording's sound began (or the one before: the recording is made a moment before
# its sound streams) and ends in a minute between the two others.
check_library_range() {
  local range=$1 times start end marker start_marker first last earliest latest
  mapfile -t times < <(grep -oE '[0-9]{1,2}:[0-9]{2}|[AP]M' <<<"$range")
  start=${times[0]}
  if [ "${#times[@]}" -eq 4 ]; then
    start_marker=${times[1]} end=${times[2]} marker=${times[3]}
  else
    end=${times[1]} marker=${times[2]} start_marker=${times[2]}
  fi
  first=$(clock_minutes "$start" "$start_marker")
  last=$(clock_minutes "$end" "$marker")
  earliest=$(minute_of "$(("${2%.*}" - 60))")
  latest=$(minute_of "${2%.*}")
  minutes_between "$earliest" "$first" "$latest" ||
    fail "the library's row starts at $start $start_marker, not when the recording started ($(date -d "@${2%.*}" +%H:%M))"
  earliest=$(minute_of "${3%.*}")
  latest=$(minute_of "$((${4%.*} + 1))")
  minutes_between "$earliest" "$last" "$latest" ||
    fail "the library's row ends at $end $marker, not between the call's end ($(date -d "@${3%.*}" +%H:%M)) and the auto-stop ($(date -d "@${4%.*}" +%H:%M))"
}

# The minute of the day of a time in seconds since the epoch.
minute_of() {
  clock_minutes "$(date -d "@$1" +%H:%M)"
}

# minutes_between LOW MINUTE HIGH: LOW <= MINUTE <= HIGH on the clock's face (across midnight too).
minutes_between() {
  [ $((($2 - $1 + 1440) % 1440)) -le $((($3 - $1 + 1440) % 1440)) ]
}

# What the screen shows over a window's rectangle, as the person sees it (a window's own picture
# would also hold what its shape cuts away), in PNG.
screen_over_window() {
  local x y width height
  read -r x y width height < <(window_geometry "$1")
  import -window root -crop "${width}x${height}+${x}+${y}" +repage png:-
}

# The rows of a window's rectangle on screen that are black for more than half their width, as
# "ROW PERCENT" lines: where the window paints nothing and no compositor shows what lies behind.
black_rows() {
  local height
  height=$(window_geometry "$1" | cut -d' ' -f4)
  screen_over_window "$1" | convert png:- -colorspace Gray -threshold 1% -negate -scale "1x${height}!" \
    -depth 8 txt:- 2>/dev/null | sed -n 's/^0,\([0-9]*\):.*gray(\([0-9.]*\)).*/\1 \2/p' |
    awk '$2 > 255 / 2 { printf "%d %d%%\n", $1, $2 * 100 / 255 }'
}

# Fails the step when any row of the window on screen is black: the card painted nothing there.
check_no_black_rows() {
  local rows
  rows=$(black_rows "$1")
  [ -z "$rows" ] || fail "$2 shows black rows (row, black share): $(head -n3 <<<"$rows" | tr '\n' ' ')"
}

# The recording pill, as read on screen, shows the elapsed time (m:ss) and its Stop button (read
# in either case). Sets pill_text to what was read, with the window's place.
pill_shows_elapsed_time() {
  local window text
  window=$(halo_window_of "$1")
  [ -n "$window" ] || return 1
  text=$(screen_over_window "$window" | convert png:- -resize 400% -colorspace Gray -normalize png:- |
    OMP_THREAD_LIMIT=1 tesseract stdin stdout --psm 11 2>/dev/null | tr -s '\n ' '  ')
  pill_text="\"$text\" in window $window at $(window_geometry "$window")"
  [[ "$text" =~ [0-9]:[0-5][0-9] && "${text,,}" == *stop* ]]
}
