# The measuring side of bench/app_session.sh, sourced by tests/e2e/drive through ORVIK_E2E_HOOKS.
# It joins the path at its named points and writes what it measured, as shell assignments, to
# $ORVIK_BENCH_RESULTS; bench/app_session.sh turns them into figures. Expects ORVIK_BENCH_RESULTS
# and ORVIK_BENCH_IDLE_SECONDS in the environment.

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

# The XEmbed tray: trayer, started here unless the display has one already. The tray's panel is
# what an icon docks into.
bench_start_tray() {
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

bench_launched() {
  bench_note "app_started_at=$(bench_started_at "$app_pid")"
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

# ffmpeg recording the same two sources as the application, each to AAC with the application's
# encoder settings (48 kHz mono, 32 kbit/s); the reference the issue compares against.
bench_start_ffmpeg() {
  ffmpeg -nostdin -hide_banner -loglevel error \
    -f pulse -i call_out.monitor -f pulse -i mic \
    -map 0:a -ac 1 -ar 48000 -c:a aac -b:a 32k -f adts "$run/ffmpeg-them.aac" \
    -map 1:a -ac 1 -ar 48000 -c:a aac -b:a 32k -f adts "$run/ffmpeg-me.aac" \
    >"$output/ffmpeg.log" 2>&1 &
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
  bench_start_ffmpeg
  # With ORVIK_BENCH_PERF=1 the window is profiled too (perf's sampling costs the application a
  # little processor time of its own: the figures of such a run are not the goal's).
  if [ "${ORVIK_BENCH_PERF:-0}" = 1 ]; then
    perf record -F 499 -g -p "$app_pid" -o "$output/recording.perf.data" >"$output/perf.log" 2>&1 &
    perf_pid=$!
    pids+=("$perf_pid")
  fi
  bench_switches_start recording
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
    kill -INT "$ffmpeg_pid" 2>/dev/null || true
    [ -z "${perf_pid:-}" ] || kill -INT "$perf_pid" 2>/dev/null || true
    bench_thread_ticks "$app_pid" >"$output/threads-recording-after.txt"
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
  bench_quiet_window idle "$bench_idle_seconds"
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

at_point services-up bench_start_tray
at_point app-started bench_launched
at_point onboarded bench_idle_memory
at_point recording bench_recording_window
at_point done bench_idle_window
