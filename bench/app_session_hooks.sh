# The measuring side of bench/app_session.sh, sourced by tests/e2e/drive through ORVIK_E2E_HOOKS.
# It joins the path at its named points and writes what it measured, as shell assignments, to
# $ORVIK_BENCH_RESULTS; bench/app_session.sh turns them into figures. Expects ORVIK_BENCH_RESULTS,
# ORVIK_BENCH_IDLE_SECONDS and ORVIK_BENCH_ROOT_PID (the process whose descendants are this run's
# desktop) in the environment. On a desktop (tests/desktops/run) it joins the path before the
# desktop's own checks.

bench_results=${ORVIK_BENCH_RESULTS:?set by bench/app_session.sh}
bench_idle_seconds=${ORVIK_BENCH_IDLE_SECONDS:-300}
# shellcheck source=bench/tray_clock.sh
. "$(dirname "${BASH_SOURCE[0]}")/tray_clock.sh"

bench_note() {
  printf '%s\n' "$@" >>"$bench_results"
}

# The processor time (user and system, every thread, dead ones too) of a process, in clock ticks.
bench_cpu_ticks() {
  # The command's name, in parentheses, may hold spaces; the fields after it are fixed.
  sed 's/^.*) //' "/proc/$1/stat" | awk '{ print $12 + $13 }'
}

bench_rss_kib() {
  awk '/^VmRSS:/ { print $2 }' "/proc/$1/status"
}

# What the resident memory is made of: "NAME_anon_kib=..." (heap and other private memory) and
# "NAME_file_kib=..." (pages of the program and its libraries), as notes.
bench_memory_split() {
  awk -v name="$1" '/^Rss:/ { rss = $2 } /^Anonymous:/ { anon = $2 }
    END { print name "_anon_kib=" anon; print name "_file_kib=" rss - anon }' "/proc/$app_pid/smaps_rollup"
}

# The application's resident memory over five seconds: the middle of ten readings.
bench_median_rss_kib() {
  local samples=() i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    samples+=("$(bench_rss_kib "$app_pid")")
    sleep 0.5
  done
  printf '%s\n' "${samples[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }'
}

# One line per thread: "TID NAME TICKS", its processor time in clock ticks. A thread that ends
# while it is read is left out.
bench_thread_ticks() {
  local stat
  for stat in /proc/"$1"/task/*/stat; do
    # The name, in parentheses, may hold spaces; the fields after it are fixed.
    sed -n 's/^\([0-9]*\) (\(.*\)) \(.*\)$/\1 \2|\3/p' "$stat" 2>/dev/null || true
  done | awk -F'|' '{ split($2, field, " "); name = $1; sub(/^[0-9]+ /, "", name); gsub(/ /, "_", name)
                      split($1, id, " "); print id[1], name, field[12] + field[13] }' | sort -n || true
}

# One line per thread: "TID NAME VOLUNTARY INVOLUNTARY", its context switches so far as the kernel
# counts them: a voluntary one is the thread going to sleep (each is followed by a wake), an
# involuntary one another thread taking the processor from it. A thread that ends while it is read
# is left out.
bench_thread_switch_kinds() {
  local task
  for task in /proc/"$1"/task/*; do
    awk -v tid="${task##*/}" '$1 == "Name:" { sub(/^Name:[ \t]*/, ""); gsub(/ /, "_"); name = $0 }
      $1 == "voluntary_ctxt_switches:" { voluntary = $2 }
      $1 == "nonvoluntary_ctxt_switches:" { involuntary = $2 }
      END { if (name != "") print tid, name, voluntary + 0, involuntary + 0 }' "$task/status" 2>/dev/null || true
  done | sort -n || true
}

# The XEmbed tray: trayer, started here unless the display has one already. The tray's panel is
# what an icon docks into.
bench_start_trayer() {
  local panel deadline
  if [ -z "$(bench_tray_panel)" ]; then
    trayer --edge top --align right --widthtype request --height 24 --SetDockType true \
      >"$run/trayer.log" 2>&1 &
    pids+=($!)
  fi
  deadline=$((SECONDS + 30))
  until panel=$(bench_tray_panel) && [ -n "$panel" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "no trayer panel on the display"
    sleep 0.1
  done
  # Every window that docks into the panel adds to its tree; the application's icon is the only one.
  # The watcher polls from before the launch and writes down when the tree first grows.
  local before
  before=$(bench_tray_windows "$panel")
  (
    deadline=$((SECONDS + 120))
    while [ "$SECONDS" -lt "$deadline" ]; do
      if [ "$(bench_tray_windows "$panel")" -gt "$before" ]; then
        bench_note "tray_shown_at=$(bench_uptime)"
        exit 0
      fi
      sleep 0.02
    done
  ) &
  pids+=($!)
}

# The desktop's processes of this run: "ROLE PID" lines for the tray host (every panel process: a
# panel runs most of its plugins, the status tray among them, in wrapper processes it starts), the
# X server, the session bus daemon and the window manager. Only descendants of the bench's own
# process count, so that runs side by side never measure each other's desktop.
bench_desktop_roles() {
  local bus
  ps -e -o pid=,ppid=,comm= | awk -v root="${ORVIK_BENCH_ROOT_PID:-1}" '
    { parent[$1] = $2; name[$1] = $3 }
    END {
      for (pid in parent) {
        # The panel names its plugin wrappers after the plugin ("panel-3-systray").
        in_panel = 0
        for (up = parent[pid]; up != "" && up != root && up > 1; up = parent[up]) in_panel = in_panel || name[up] == "xfce4-panel"
        if (up != root) continue
        role = ""
        if (name[pid] ~ /^(xfce4-panel|trayer)$/ || in_panel) role = "tray-host"
        else if (name[pid] == "Xvfb") role = "x-server"
        else if (name[pid] ~ /^(xfwm4|openbox)$/) role = "window-manager"
        if (role != "") print role, pid
      }
    }' | sort
  # The bus daemon answers for its own name with its own process.
  bus=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetConnectionUnixProcessID string:org.freedesktop.DBus 2>/dev/null |
    awk '/uint32/ { print $2 }') || bus=""
  [ -z "$bus" ] || echo "bus $bus"
}

# On a desktop the panel's watcher is the tray. The icon is there once the application's item is
# registered with it (the watcher says so: StatusNotifierItemRegistered), and the panel then asks
# the item for its properties, icon among them, and paints it: the moment of its first such
# question is kept too. A bus monitor sees both as they pass, on the wall clock; it hears the
# watcher's signals and the panel's calls to items alone, and ends with the first call, long before
# the recording. The application's item is the only one registered after the launch.
bench_start_watcher_watch() {
  local host uptime epoch
  host=$(dbus-send --session --print-reply --dest=org.freedesktop.DBus /org/freedesktop/DBus \
    org.freedesktop.DBus.GetNameOwner string:org.kde.StatusNotifierWatcher 2>/dev/null |
    awk -F'"' '/string/ { print $2 }') || host=""
  [ -n "$host" ] || fail "no process owns org.kde.StatusNotifierWatcher"
  # The launch is on the clock of /proc/uptime.
  read -r uptime _ </proc/uptime
  epoch=$(date +%s.%N)
  stdbuf -oL dbus-monitor --session --profile \
    "type='signal',sender='$host',member='StatusNotifierItemRegistered'" \
    "type='method_call',sender='$host',path='/StatusNotifierItem'" >"$output/tray-watch.txt" 2>&1 &
  local monitor=$!
  pids+=("$monitor")
  (
    deadline=$((SECONDS + 120))
    registered="" fetched=""
    while [ "$SECONDS" -lt "$deadline" ]; do
      [ -n "$registered" ] || registered=$(awk -F'\t' -v host="$host" '$1 == "sig" && $4 == host && $NF == "StatusNotifierItemRegistered" {
        print $2; exit }' "$output/tray-watch.txt" 2>/dev/null || true)
      [ -n "$fetched" ] || fetched=$(awk -F'\t' -v host="$host" '$1 == "mc" && $4 == host && $NF ~ /^Get(All)?$/ { print $2; exit }' \
        "$output/tray-watch.txt" 2>/dev/null || true)
      [ -z "$registered" ] || [ -z "$fetched" ] || break
      sleep 0.05
    done
    kill "$monitor" 2>/dev/null || true
    on_uptime() {
      awk -v t="$1" -v e="$epoch" -v u="$uptime" 'BEGIN { printf "%.3f", t - e + u }'
    }
    [ -z "$registered" ] || bench_note "tray_shown_at=$(on_uptime "$registered")"
    [ -z "$fetched" ] || bench_note "tray_icon_fetched_at=$(on_uptime "$fetched")"
  ) &
  pids+=($!)
}

bench_start_tray() {
  if [ -n "${ORVIK_E2E_DESKTOP:-}" ]; then
    bench_start_watcher_watch
  else
    bench_start_trayer
  fi
  bench_desktop_roles >"$output/desktop-processes.txt"
  local role
  for role in tray-host x-server bus; do
    grep -q "^$role " "$output/desktop-processes.txt" || fail "the bench found no $role process of this run"
  done
  # What a pinned run pins: every measured process should carry the bench's processor affinity.
  {
    echo "bench $(awk '/^Cpus_allowed_list/ { print $2 }' /proc/$$/status)"
    while read -r role pid; do
      echo "$role $pid $(ps -o comm= -p "$pid") $(awk '/^Cpus_allowed_list/ { print $2 }' "/proc/$pid/status" 2>/dev/null)"
    done <"$output/desktop-processes.txt"
  } >"$output/affinity.txt"
}

# bench_desktop_begin NAME: reads the processor time of the desktop's processes as a window starts,
# into the run's folder (a subshell may end the window).
bench_desktop_begin() {
  local role pid
  bench_desktop_roles | while read -r role pid; do
    [ -r "/proc/$pid/stat" ] && echo "$role $pid $(bench_cpu_ticks "$pid")"
  done >"$run/desktop-$1-begin.txt" || true
}

# bench_desktop_end NAME: the processor time each of the desktop's roles took since
# bench_desktop_begin NAME, as notes NAME_ROLE_ticks; a process gone meanwhile is left out. The
# per-process counts are kept in desktop-NAME.txt.
bench_desktop_end() {
  local role pid ticks ended
  while read -r role pid ticks; do
    ended=$(bench_cpu_ticks "$pid" 2>/dev/null)
    if [ -z "$ended" ] || [ -z "$ticks" ]; then
      continue
    fi
    echo "$role $pid $(ps -o comm= -p "$pid" 2>/dev/null || echo gone) $((ended - ticks))"
  done <"$run/desktop-$1-begin.txt" >"$output/desktop-$1.txt"
  for role in tray-host x-server bus window-manager; do
    bench_note "${1}_${role//-/_}_ticks=$(awk -v role="$role" '$1 == role { sum += $4 } END { print sum + 0 }' \
      "$output/desktop-$1.txt")"
  done
}

bench_launched() {
  bench_note "app_started_at=$(bench_started_at "$app_pid")" "app_pid=$app_pid"
  echo "application $app_pid $(ps -o comm= -p "$app_pid") $(awk '/^Cpus_allowed_list/ { print $2 }' "/proc/$app_pid/status")" \
    >>"$output/affinity.txt"
}

# Signed in, onboarded, nothing recording: the resident memory over a few seconds.
bench_idle_memory() {
  bench_note "idle_rss_kib=$(bench_median_rss_kib)" $(bench_memory_split idle)
}

# bench_switches_start NAME: starts counting every context switch (voluntary or not) of the
# application's threads in the kernel, until bench_switches_stop NAME. The kernel keeps a thread's
# count when it ends, and adds a thread started meanwhile to the thread that started it, so nothing
# is lost to the moments between two readings.
bench_switches_start() {
  perf stat -e context-switches --per-thread -x, -p "$app_pid" -o "$output/perf-switches-$1.csv" \
    >"$output/perf-switches-$1.log" 2>&1 &
  switch_counter_pid=$!
  pids+=("$switch_counter_pid")
  # The window starts once perf has started and opened its counters.
  sleep 0.2
}

# bench_switches_stop NAME: ends the counting and writes, per thread, "TID NAME SWITCHES" to
# switches-NAME.txt, most first. A thread that never ran in the window counts 0. Works from a
# subshell too, which cannot wait for the counter: it watches for its end instead.
bench_switches_stop() {
  local deadline=$((SECONDS + 30))
  kill -INT "$switch_counter_pid" 2>/dev/null || true
  wait "$switch_counter_pid" 2>/dev/null || true
  while kill -0 "$switch_counter_pid" 2>/dev/null && [ "$SECONDS" -lt "$deadline" ]; do
    sleep 0.05
  done
  # "<thread name>-<tid>,<count>,,context-switches,...": the name may hold spaces and dashes.
  awk -F, '$4 == "context-switches" { thread = $1; tid = thread; sub(/^.*-/, "", tid); sub(/-[0-9]+$/, "", thread)
             gsub(/ /, "_", thread); print tid, thread, ($2 ~ /^[0-9]+$/ ? $2 : 0) }' \
    "$output/perf-switches-$1.csv" | sort -k3,3nr >"$output/switches-$1.txt"
  [ -s "$output/switches-$1.txt" ] || fail "perf counted no context switches for $1; see $output/perf-switches-$1.log"
}

# bench_quiet_window NAME SECONDS: the processor time and every thread's context switches over the
# window; the server's requests in it are kept.
bench_quiet_window() {
  local name=$1 seconds=$2 before_ticks started_at requests_before
  echo "bench: $name for $seconds s"
  requests_before=$(wc -l <"$run/server.log")
  bench_switches_start "$name"
  before_ticks=$(bench_cpu_ticks "$app_pid")
  started_at=$(bench_uptime)
  sleep "$seconds"
  bench_note "${name}_cpu_ticks=$(($(bench_cpu_ticks "$app_pid") - before_ticks))" \
    "${name}_window_seconds=$(awk -v a="$started_at" -v b="$(bench_uptime)" 'BEGIN { printf "%.2f", b - a }')"
  bench_switches_stop "$name"
  tail -n "+$((requests_before + 1))" "$run/server.log" >"$output/requests-$name.txt"
}

# bench_start_ffmpeg NAME: ffmpeg recording the same two sources as the application, each to AAC
# with the application's encoder settings (48 kHz mono, 32 kbit/s); the reference the issue compares
# against.
bench_start_ffmpeg() {
  ffmpeg -nostdin -hide_banner -loglevel error \
    -f pulse -i call_out.monitor -f pulse -i mic \
    -map 0:a -ac 1 -ar 48000 -c:a aac -b:a 32k -f adts "$run/ffmpeg-$1-them.aac" \
    -map 1:a -ac 1 -ar 48000 -c:a aac -b:a 32k -f adts "$run/ffmpeg-$1-me.aac" \
    >"$output/ffmpeg-$1.log" 2>&1 &
  ffmpeg_pid=$!
  pids+=("$ffmpeg_pid")
}

# From the start of the recording to the call's end (about twenty seconds of recorded audio): the
# processor time and every thread's context switches of the application, the processor time of
# ffmpeg recording the same sources beside it, and the most resident memory of each, sampled every
# quarter second.
bench_recording_window() {
  local started_ticks started_at ffmpeg_started_ticks
  bench_thread_ticks "$app_pid" >"$output/threads-recording-before.txt"
  bench_thread_switch_kinds "$app_pid" >"$output/thread-switch-kinds-recording-before.txt"
  bench_start_ffmpeg recording
  # With ORVIK_BENCH_PERF=1 the window is profiled too (perf's sampling costs the application a
  # little processor time of its own: the figures of such a run are not the goal's).
  if [ "${ORVIK_BENCH_PERF:-0}" = 1 ]; then
    perf record -F 499 -g -p "$app_pid" -o "$output/recording.perf.data" >"$output/perf.log" 2>&1 &
    perf_pid=$!
    pids+=("$perf_pid")
  fi
  bench_switches_start recording
  bench_desktop_begin recording
  started_ticks=$(bench_cpu_ticks "$app_pid")
  ffmpeg_started_ticks=$(bench_cpu_ticks "$ffmpeg_pid")
  started_at=$(bench_uptime)
  (
    most=0
    ffmpeg_most=0
    while [ ! -e "$run/call-ended" ]; do
      rss=$(bench_rss_kib "$app_pid") || exit 0
      [ "$rss" -gt "$most" ] && most=$rss
      rss=$(bench_rss_kib "$ffmpeg_pid" 2>/dev/null) || rss=0
      [ "$rss" -gt "$ffmpeg_most" ] && ffmpeg_most=$rss
      sleep 0.25
    done
    ended_ticks=$(bench_cpu_ticks "$app_pid")
    ffmpeg_ended_ticks=$(bench_cpu_ticks "$ffmpeg_pid" 2>/dev/null) || ffmpeg_ended_ticks=$ffmpeg_started_ticks
    ended_at=$(bench_uptime)
    bench_desktop_end recording
    kill -INT "$ffmpeg_pid" 2>/dev/null || true
    [ -z "${perf_pid:-}" ] || kill -INT "$perf_pid" 2>/dev/null || true
    bench_thread_ticks "$app_pid" >"$output/threads-recording-after.txt"
    bench_thread_switch_kinds "$app_pid" >"$output/thread-switch-kinds-recording-after.txt"
    bench_switches_stop recording
    bench_note "recording_cpu_ticks=$((ended_ticks - started_ticks))" \
      "recording_seconds=$(awk -v a="$started_at" -v b="$ended_at" 'BEGIN { printf "%.2f", b - a }')" \
      "recording_rss_kib=$most" \
      "ffmpeg_cpu_ticks=$((ffmpeg_ended_ticks - ffmpeg_started_ticks))" \
      "ffmpeg_rss_kib=$ffmpeg_most"
  ) &
  pids+=($!)
}

# Closes a window as its close button does: the window manager is asked to (_NET_CLOSE_WINDOW),
# and it asks the application.
bench_close_window() {
  python3 - "$1" <<'PYTHON'
import ctypes
import sys

x11 = ctypes.cdll.LoadLibrary("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XInternAtom.restype = ctypes.c_ulong
x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
x11.XDefaultRootWindow.restype = ctypes.c_ulong
x11.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long, ctypes.c_void_p]
x11.XFlush.argtypes = [ctypes.c_void_p]
x11.XCloseDisplay.argtypes = [ctypes.c_void_p]


class ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]


class Event(ctypes.Union):
    _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]


display = x11.XOpenDisplay(None)
if not display:
    sys.exit("no display")
event = Event()
event.xclient.type = 33  # ClientMessage
event.xclient.window = int(sys.argv[1])
event.xclient.message_type = x11.XInternAtom(display, b"_NET_CLOSE_WINDOW", 0)
event.xclient.format = 32
event.xclient.data[1] = 2  # asked for by a pager, as a close button is
# SubstructureRedirectMask | SubstructureNotifyMask
x11.XSendEvent(display, x11.XDefaultRootWindow(display), 0, (1 << 20) | (1 << 19), ctypes.byref(event))
x11.XFlush(display)
x11.XCloseDisplay(display)
PYTHON
}

bench_event_count() {
  grep -c " $1" "$XDG_STATE_HOME/ai.brenvale.ruzovired/Logs/ruzovired.log" 2>/dev/null || true
}

bench_events_reached() {
  [ "$(bench_event_count "$1")" -ge "$2" ]
}

# Clicks the first word of the Halo that starts with the text, as read on screen.
bench_click_halo_word() {
  local halo
  halo=$(halo_window_of "$app_pid")
  [ -n "$halo" ] && click_word "$halo" "$1"
}

# Clicks the Halo's word that is the text itself, not a longer one that starts with it: the stop
# card's "Stop & write up", not the "writes" of its words above it; the consent card's "Record", not
# the "Recordings" of its text. A button's edge may be read as a mark beside its word (a quotation
# mark before "Record", in one run), which is left out.
bench_click_halo_button() {
  local halo left top width height text
  halo=$(halo_window_of "$app_pid")
  [ -n "$halo" ] || return 1
  while read -r left top width height text; do
    [ "${text//[^[:alnum:]\']/}" = "$1" ] || continue
    click_in_window "$halo" "$((left + width / 2))" "$((top + height / 2))"
    return 0
  done < <(ocr_words "$halo")
  return 1
}

# bench_click_until CLICK WORD CHECK...: clicks the Halo's WORD with CLICK (bench_click_halo_word or
# bench_click_halo_button) until CHECK holds: a click may land while the window manager is still
# placing the window, and be lost.
bench_click_until() {
  local click=$1 word=$2
  shift 2
  "$click" "$word" || true
  holds_within 5 "$@"
}

# Whether the Halo shows a word that starts with the text.
bench_halo_shows_word() {
  local halo
  halo=$(halo_window_of "$app_pid")
  [ -n "$halo" ] && ocr_words "$halo" | awk -v word="$1" 'index($5, word) == 1 { found = 1 } END { exit !found }'
}

# bench_click_words WINDOW FIRST SECOND: clicks FIRST where SECOND follows it, as read on screen.
bench_click_words() {
  local left top width height text previous=""
  while read -r left top width height text; do
    if [ "$text" = "$3" ] && [ -n "$previous" ]; then
      # shellcheck disable=SC2086 # the word's middle, "X Y"
      click_in_window "$1" $previous
      return 0
    fi
    previous=""
    [ "$text" = "$2" ] && previous="$((left + width / 2)) $((top + height / 2))"
  done < <(ocr_words "$1")
  return 1
}

# The status menu's "Record now" row, the action the chord runs; in a subshell, so that a menu
# that never opens ends this meeting, not the run.
bench_record_now_from_menu() {
  (
    open_status_menu "$app_pid"
    bench_click_words "$menu_window" Record now
  )
}

# bench_one_meeting N: meeting N as a person records one on the spot: the record-now chord, Record
# on the consent card it shows, ten seconds, Stop on the pill and "Stop & write up" on its card.
# When the chord shows no consent card, what it left on screen and the Halo's words are kept, and the
# status menu's "Record now" row starts the meeting instead; bench_started_by tells which did.
bench_one_meeting() {
  local started stopped
  started=$(bench_event_count captureStarted)
  stopped=$(bench_event_count captureStopped)
  bench_started_by=chord
  xdotool key ctrl+alt+r
  if ! holds_within 15 bench_halo_shows_word Record; then
    shoot "bench-meeting-$1-chord"
    ocr_words "$(halo_window_of "$app_pid")" >"$output/bench-meeting-$1-halo-words.txt" 2>&1 || true
    bench_started_by=menu
    bench_record_now_from_menu || return 1
    holds_within 30 bench_halo_shows_word Record || return 1
  fi
  # The button, not the card's "Recordings". Record counts three seconds down before the capture
  # starts; a second click would land on the countdown, so it is given once.
  holds_within 30 bench_click_halo_button Record || return 1
  holds_within 45 bench_events_reached captureStarted $((started + 1)) || return 1
  sleep 10
  holds_within 30 bench_click_until bench_click_halo_word Stop bench_halo_shows_word write || return 1
  holds_within 60 bench_click_until bench_click_halo_button write \
    bench_events_reached captureStopped $((stopped + 1)) || return 1
  # The card that follows the stop goes by itself.
  holds_within 60 halo_card_gone "$app_pid" || true
  sleep 5
}

# Ten meetings in a row, then idle with every window closed: the resident memory against the first
# idle figure.
bench_ten_meetings() {
  local meeting recorded=0 by_chord=0
  echo "bench: ten meetings"
  for meeting in 1 2 3 4 5 6 7 8 9 10; do
    bench_one_meeting "$meeting" || break
    recorded=$meeting
    [ "$bench_started_by" = menu ] || by_chord=$((by_chord + 1))
    bench_note "rss_after_meeting_${meeting}_kib=$(bench_rss_kib "$app_pid")"
  done
  shoot "bench-after-meetings"
  # What the stops left behind (the uploads, the notes polls) settles first.
  sleep 30
  bench_note "meetings_recorded=$recorded" "meetings_started_by_chord=$by_chord" "idle_after_meetings_rss_kib=$(bench_median_rss_kib)" \
    $(bench_memory_split idle_after_meetings)
}

# The desktop's own cost, for the share of it the recording causes: ffmpeg records the same two
# sources alone (the call is over: both are silent now), the application idle with every window
# closed, over as long a window as the recording's; the same processes are counted.
bench_baseline_window() {
  local seconds started_ticks ffmpeg_started_ticks started_at
  seconds=$(sed -n 's/^recording_seconds=//p' "$bench_results" | tail -n1)
  seconds=${seconds:-20}
  echo "bench: the desktop's own cost, with ffmpeg recording alone, for $seconds s"
  bench_start_ffmpeg baseline
  bench_desktop_begin baseline
  started_ticks=$(bench_cpu_ticks "$app_pid")
  ffmpeg_started_ticks=$(bench_cpu_ticks "$ffmpeg_pid")
  started_at=$(bench_uptime)
  sleep "$seconds"
  bench_note "baseline_cpu_ticks=$(($(bench_cpu_ticks "$app_pid") - started_ticks))" \
    "baseline_ffmpeg_cpu_ticks=$(($(bench_cpu_ticks "$ffmpeg_pid") - ffmpeg_started_ticks))" \
    "baseline_seconds=$(awk -v a="$started_at" -v b="$(bench_uptime)" 'BEGIN { printf "%.2f", b - a }')"
  bench_desktop_end baseline
  kill -INT "$ffmpeg_pid" 2>/dev/null || true
  wait "$ffmpeg_pid" 2>/dev/null || true
}

# After the path: idle with the library open (as the path leaves it), then with every window closed
# (the goal), then ten meetings more and the memory they leave.
bench_idle_window() {
  local library
  # The notification's click and the notes' opening settle first.
  sleep 5
  library=$(settings_window "$app_pid")
  [ -n "$library" ] || fail "the library is not open after the path"
  bench_quiet_window library_open "$((bench_idle_seconds < 60 ? bench_idle_seconds : 60))"
  bench_close_window "$library"
  wait_for "the library window to close" 30 window_gone "$app_pid" "$library"
  app_window_shown "$app_pid" && shoot "bench-windows-left"
  sleep 5
  bench_baseline_window
  sleep 5
  # Three windows in a row, each a figure of its own: one window's count can be a timer's chance.
  local third=$((bench_idle_seconds / 3)) window
  for window in 1 2 3; do
    bench_quiet_window "idle_$window" "$third"
  done
  bench_note "idle_after_rss_kib=$(bench_median_rss_kib)" "ticks_per_second=$bench_ticks"
  bench_ten_meetings
}

# The path's checks of the uploaded audio belong to the test; here a channel only has to arrive whole,
# carrying its tone. Its length drifts with the load of the machine (the path times twenty seconds
# from a moment a screenshot later than the recording's start), which is no concern of these
# figures; the read-back of the stored recording still compares it with the upload.
check_uploaded_channel() {
  check_channel_audio "the upload $(basename "$1")" "$1" "$2" 0 86400
  uploaded_seconds[$(basename "$1" .aac)]=$checked_seconds
}

# The desktop's check of the Halo over another window (tests/desktops/checks.sh) opens a window,
# activates it and reads the screen over and over inside the recording window: the X server's and
# the window manager's work for it would be counted as the application's. The desktop's own run
# keeps that check; here it is left out. The path's own screenshot at ten seconds stays, in both
# trays' runs alike.
bench_quiet_recording_window() {
  local kept=() entry
  for entry in "${hook_points[@]}"; do
    [ "$entry" = "ten-seconds check_halo_above_window" ] || kept+=("$entry")
  done
  hook_points=("${kept[@]}")
}

at_point services-up bench_quiet_recording_window
at_point services-up bench_start_tray
at_point app-started bench_launched
at_point onboarded bench_idle_memory
at_point recording bench_recording_window
at_point done bench_idle_window
