#!/usr/bin/env bash
# The running application measured along the path of the end-to-end test, with the measuring hooks
# of bench/app_session_hooks.sh. A benchmark, not a test: CI does not run it.
#
#   bench/app_session.sh [--tray xfce|trayer] [--idle-seconds N] [OUTPUT-FOLDER]
#
# --tray xfce (the default) walks the path on Xfce (tests/desktops/run xfce: Xvfb, xfwm4 with its
# compositor, xfce4-panel whose status tray hosts StatusNotifierItems and fetches their icons, and
# xfce4-notifyd, with the desktop's own session bus, keyring and sound server). --tray trayer walks
# it on a bare X server (tests/e2e/run) with trayer, an XEmbed tray, as the tray: "the trayer line".
# bench/app_session_runs.sh runs it several times and gives each figure's spread.
#
# Builds nothing. It runs the optimised build of the bench preset, in ORVIK_BENCH_BUILD (build/bench
# by default), which trusts the development server's authority for loopback peers alone:
#   cmake --preset bench && ninja -C build/bench -j 2 OrvikRuzovired orvik-dev-server bare_encode
# and the desktop's packages (xfwm4 xfce4-panel xfce4-notifyd xfconf xfce4-settings xfdesktop4, see
# tests/desktops/xfce.sh) or trayer (`apt-get install trayer`), ffmpeg, and perf counting context
# switches (as root, or with kernel.perf_event_paranoid at most 1). Run it pinned to the processors
# it may use (`taskset -c 2,3 bench/app_session.sh`): everything it starts inherits the affinity.
#
# Prints one line per figure, "figure: <name> <value> <unit> goal <goal> met|missed", or
# "figure: <name> <value> <unit> info" for one that is information and has no goal. The desktop's
# processes are the tray host (every panel process: xfce4-panel and its plugin wrappers, the status
# tray's among them; trayer on the bare X server), the X server, the session bus daemon, and, as
# information only, the window manager (xfwm4, which composites; openbox on the bare X server).
#   resident-memory-recording  the most resident memory while recording, against the resident memory
#                              idle (signed in, onboarded, no meeting yet); goal at most 1.2 times
#   cpu-recording-with-desktop processor time of the application from the recording's start to the
#                              call's end (two channels from the sound server at real time) plus
#                              that of the tray host, the X server and the bus daemon over the same
#                              window, against ffmpeg recording the same two sources to AAC beside
#                              it; goal at most 0.75 times. The desktop's whole cost in the window
#                              is counted against the application: the desktop's own background
#                              (measured below) is not the desktop's alone, as the idle
#                              application's icon stays with its host, so subtracting it would
#                              flatter the application
#   cpu-recording-with-desktop-share  the same with the desktop's own cost over the baseline window
#                              subtracted (information)
#   cpu-recording-vs-ffmpeg    the application alone against ffmpeg (information)
#   tray-host-recording        the tray host's processor time over the recording window, in percent
#                              of one processor; goal under 0.5 %. x-server-, bus- and
#                              window-manager-recording beside it are information
#   main-thread-recording      the application's main thread (its thread id is the process id) over
#                              the recording window, scaled to 18 s of recording; goal under 0.15 s
#   capture-wakes              the highest rate of wakes (voluntary context switches: the thread put
#                              to sleep and woken again) of a capture thread (the sound server loops
#                              of the microphone and of the call's audio, named by
#                              ORVIK_BENCH_CAPTURE_THREADS, an extended regular expression) over the
#                              recording window; goal at most 12 a second. capture-preemptions (the
#                              processor taken from it while it ran) and capture-switches (both) are
#                              information
#   cpu-recording              the application against two bare "aac" encoders (bare_encode) taking
#                              as much of the audio it recorded (its uploads, decoded; generated
#                              tones when the run kept none); information, as is the same encoders
#                              given a chunk every 100 ms, as the capture gives them
#   cpu-recording-ffmpeg       ffmpeg against the same bare encode (information)
#   cpu-idle                   processor time over the idle window (default 300 s) after the path,
#                              signed in, every window closed, in percent of one processor
#   wakeups-idle-1, -2, -3     every thread's context switches (voluntary and not) per second, as
#                              the kernel counts them (perf stat), over each third of the idle window:
#                              threads that end or start within it counted too; against what the
#                              timers that run while idle allow (listed below). wakeups-idle is the
#                              whole idle window
#   wakeups-library-open       the same with the library open (as the path leaves it), for up to 60 s,
#                              whose 3 s refresh is one more timer
#   resident-memory-meetings   after ten meetings more in a row, idle with every window closed, against
#                              the first idle figure; goal at most 1.05 times
#   launch-to-tray             from the process's start to its icon in the tray; goal under 1 s. In
#                              trayer: the icon's window docked in the panel (polled every 20 ms).
#                              On Xfce: the panel's StatusNotifierWatcher announcing the
#                              application's item registered, as a bus monitor receives the signal.
#                              launch-to-tray-icon-fetched beside it (information): to the panel's
#                              first request for the item's properties, icon among them, which it
#                              paints with the answer
# The desktop's own cost: after the idle window with the library open, the application idle with
# every window closed, ffmpeg records the same (by then silent) sources alone for as long as the
# recording window lasted, and the same desktop processes are counted ("baseline").
# With ORVIK_BENCH_PERF=1, `perf record -g` samples the application over the recording window
# (OUTPUT-FOLDER/recording.perf.data; read it with `perf report -i`), at some cost to its figures.
# The run's screenshots, logs, per-thread and per-process counts and raw figures stay in
# OUTPUT-FOLDER (a new folder under the build's "bench" folder when none is given). Ends with status
# 0 when every goal is met, 1 when one is missed, 3 when the path failed and measured nothing whole.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVIK_BENCH_BUILD:-$root/build/bench}
idle_seconds=300
tray=xfce
output=""
usage="usage: $0 [--tray xfce|trayer] [--idle-seconds N] [OUTPUT-FOLDER]"
while [ $# -gt 0 ]; do
  case $1 in
    --tray)
      tray=${2:-}
      shift $(($# > 1 ? 2 : 1))
      ;;
    --tray=*)
      tray=${1#*=}
      shift
      ;;
    --idle-seconds)
      idle_seconds=${2:-}
      shift $(($# > 1 ? 2 : 1))
      ;;
    --idle-seconds=*)
      idle_seconds=${1#*=}
      shift
      ;;
    -*)
      echo "$usage" >&2
      exit 2
      ;;
    *)
      output=$1
      shift
      ;;
  esac
done
# Each third of the idle window is a figure of its own, which a few timers' firings must fill.
if ! [[ $idle_seconds =~ ^[0-9]+$ ]] || [ "$idle_seconds" -lt 30 ]; then
  echo "app_session: --idle-seconds takes a whole number of seconds, at least 30" >&2
  exit 2
fi
case $tray in
  xfce | trayer) ;;
  *)
    echo "$usage" >&2
    exit 2
    ;;
esac
if [ ! -x "$build/src/app/OrvikRuzovired" ] || [ ! -x "$build/tests/orvik-dev-server" ] ||
  [ ! -x "$build/bench/bare_encode" ]; then
  echo "app_session: build OrvikRuzovired, orvik-dev-server and bare_encode in $build first:" >&2
  echo "  cmake --preset bench && ninja -C build/bench -j 2 OrvikRuzovired orvik-dev-server bare_encode" >&2
  exit 2
fi
# The figures are the optimised application's: a Debug build would measure its assertions.
build_type=$(sed -n 's/^CMAKE_BUILD_TYPE:[A-Z]*=//p' "$build/CMakeCache.txt")
if [ "$build_type" = Debug ] || [ -z "$build_type" ]; then
  echo "app_session: $build is a \"${build_type:-unset}\" build; use the bench preset (cmake --preset bench)" >&2
  exit 2
fi
if ! command -v ffmpeg >/dev/null; then
  echo "app_session: ffmpeg is the recording the application is compared with; install it (apt-get install ffmpeg)" >&2
  exit 2
fi
# The context switches are counted by the kernel, through perf: as root, or with
# kernel.perf_event_paranoid at most 1 (above that perf counts none of them, which happen in the kernel).
switches=$(perf stat -e context-switches -x, -- sleep 0.01 2>&1 >/dev/null | awk -F, '$3 == "context-switches" { print $1 }') ||
  true
if ! [[ ${switches:-} =~ ^[0-9]+$ ]] || [ "$switches" -eq 0 ]; then
  echo "app_session: perf counts no context switches here; install it (apt-get install linux-perf) and run" \
    "as root or with kernel.perf_event_paranoid at most 1" >&2
  exit 2
fi
if [ "$tray" = trayer ] && ! command -v trayer >/dev/null; then
  echo "app_session: the tray icon is timed in trayer; install it (apt-get install trayer)" >&2
  exit 2
fi
if [ "$tray" = xfce ] && ! command -v xfce4-panel >/dev/null; then
  echo "app_session: the desktop is Xfce; install it (apt-get install xfwm4 xfce4-panel xfce4-notifyd xfconf" \
    "xfce4-settings xfdesktop4)" >&2
  exit 2
fi

output=${output:-$build/bench/app-session-$(date -u +%Y%m%dT%H%M%SZ)}
mkdir -p "$output"
output=$(cd "$output" && pwd)
results="$output/figures.env"
: >"$results"
processors=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/$$/status)
echo "app_session: the path on $tray with an idle window of $idle_seconds s, on processors $processors;" \
  "output in $output"
path=("$root/tests/e2e/run" "$output")
[ "$tray" = trayer ] || path=("$root/tests/desktops/run" xfce "$output")
status=0
# The hooks find the desktop's processes among this script's descendants: runs side by side never
# measure each other's.
ORVIK_E2E_BUILD="$build" ORVIK_E2E_HOOKS="$root/bench/app_session_hooks.sh" ORVIK_BENCH_RESULTS="$results" \
  ORVIK_BENCH_IDLE_SECONDS="$idle_seconds" ORVIK_BENCH_ROOT_PID=$$ "${path[@]}" >"$output/run.log" 2>&1 ||
  status=$?
if [ "$status" -ne 0 ]; then
  echo "app_session: the path failed (status $status); see $output/run.log and $output/summary.txt" >&2
  tail -n 5 "$output/run.log" >&2 || true
  exit 3
fi

# shellcheck source=/dev/null
. "$results"
for name in app_started_at app_pid tray_shown_at idle_rss_kib recording_cpu_ticks recording_seconds \
  recording_rss_kib ffmpeg_cpu_ticks recording_tray_host_ticks recording_x_server_ticks recording_bus_ticks \
  recording_window_manager_ticks baseline_seconds baseline_tray_host_ticks baseline_x_server_ticks \
  baseline_bus_ticks baseline_window_manager_ticks idle_1_cpu_ticks idle_2_cpu_ticks idle_3_cpu_ticks \
  idle_1_window_seconds idle_2_window_seconds idle_3_window_seconds library_open_window_seconds \
  idle_after_rss_kib meetings_recorded idle_after_meetings_rss_kib ticks_per_second; do
  if [ -z "${!name:-}" ]; then
    echo "app_session: the run measured no $name; see $output/run.log" >&2
    exit 3
  fi
done

# The reference encodes the audio the application recorded (its uploads, decoded): the encoder's
# cost depends on the sound it is given.
recorded=()
[ -s "$output/uploads/me.aac" ] && [ -s "$output/uploads/them.aac" ] &&
  recorded=("$output/uploads/me.aac" "$output/uploads/them.aac")
bare=$("$build/bench/bare_encode" "$recording_seconds" "${recorded[@]}")
bare_cpu=$(sed -n 's/^bare-encode: \([0-9.]*\) s .*/\1/p' <<<"$bare")
[ -n "$bare_cpu" ] || {
  echo "app_session: bare_encode printed no time: $bare" >&2
  exit 3
}
# Beside it, not a goal: the same encoders given a chunk every 100 ms, as the capture gives them, work
# in short bursts between sleeps as the application's encoders do, which costs them more.
paced=$("$build/bench/bare_encode" --real-time "$recording_seconds" "${recorded[@]}")
paced_cpu=$(sed -n 's/^bare-encode: \([0-9.]*\) s .*/\1/p' <<<"$paced")
[ -n "$paced_cpu" ] || {
  echo "app_session: bare_encode --real-time printed no time: $paced" >&2
  exit 3
}

missed=0
# figure NAME VALUE UNIT GOAL-TEXT MET(0|1)
figure() {
  local verdict=met
  if [ "$5" -ne 1 ]; then
    verdict=missed
    missed=1
  fi
  echo "figure: $1 $2 $3 goal $4 $verdict"
}
# information NAME VALUE UNIT: a figure with no goal.
information() {
  echo "figure: $1 $2 $3 info"
}
# holds "AWK CONDITION" VALUE...: 1 when the condition over a, b, ... holds.
holds() {
  local condition=$1
  shift
  awk -v a="${1:-0}" -v b="${2:-0}" "BEGIN { print (($condition) ? 1 : 0) }"
}
calc() {
  local expression=$1
  shift
  awk -v a="${1:-0}" -v b="${2:-0}" -v c="${3:-0}" -v d="${4:-0}" "BEGIN { printf \"%.2f\", $expression }"
}

# per_thread_switches FILE SECONDS: the threads that switched, with their rate, and every thread.
per_thread_switches() {
  awk -v s="$2" '$3 > 0 { printf "  %-8s %-24s %8d %8.2f/s\n", $1, $2, $3, $3 / s }
       { total += $3 } END { printf "  %-33s %8d %8.2f/s\n", "every thread", total, total / s }' "$1"
}
total_switches() {
  awk '{ total += $3 } END { print total + 0 }' "$1"
}

echo
# Everything the run started inherits its affinity; a process that escaped it would be measured
# running on processors the run was not given.
escaped=$(awk -v allowed="$processors" '$1 != "bench" && $NF != allowed { print "  " $0 }' "$output/affinity.txt")
if [ -n "$escaped" ]; then
  echo "app_session: measured processes not on the run's processors ($processors):" >&2
  echo "$escaped" >&2
fi
echo "processors: $processors; the measured processes (affinity.txt) $([ -z "$escaped" ] && echo "all on them" || echo "NOT all on them")"
echo "resident memory: idle $(calc 'a / 1024' "$idle_rss_kib") MiB, at most $(calc 'a / 1024' "$recording_rss_kib") MiB" \
  "while recording (ffmpeg: at most $(calc 'a / 1024' "${ffmpeg_rss_kib:-0}") MiB), $(calc 'a / 1024' "$idle_after_rss_kib") MiB" \
  "idle after the path"
ratio=$(calc 'b / a' "$idle_rss_kib" "$recording_rss_kib")
figure resident-memory-recording "$ratio" x-idle "<=1.20" "$(holds 'a <= 1.2' "$ratio")"

recording_cpu=$(calc 'a / b' "$recording_cpu_ticks" "$ticks_per_second")
ffmpeg_cpu=$(calc 'a / b' "$ffmpeg_cpu_ticks" "$ticks_per_second")
echo "recording: the application took $recording_cpu s of processor time over $recording_seconds s of" \
  "recording (every thread: capture, both encoders, storage, health ticks, the Halo and the tray);"
echo "  ffmpeg recording the same two sources to AAC beside it took $ffmpeg_cpu s;"
echo "  two bare aac encoders took $bare_cpu s for $recording_seconds s per channel of" \
  "$([ ${#recorded[@]} -gt 0 ] && echo "the audio it recorded" || echo "generated tones (no uploads kept)")"
echo "  the same two encoders given a chunk every 100 ms, as the capture gives them, took $paced_cpu s" \
  "(the application took $(calc 'a / b' "$recording_cpu" "$paced_cpu") times that)"
echo "processor time while recording, per thread (seconds; threads that ended are left out):"
join -a 2 -e 0 -o '2.1,2.2,1.3,2.3' <(sort -k1,1 "$output/threads-recording-before.txt") \
  <(sort -k1,1 "$output/threads-recording-after.txt") |
  awk -v hz="$ticks_per_second" '$4 > $3 { printf "  %-8s %-24s %8.2f\n", $1, $2, ($4 - $3) / hz }' | sort -k3,3nr
echo "context switches while recording, per thread (over $recording_seconds s; a thread started within it" \
  "counted with the thread that started it):"
per_thread_switches "$output/switches-recording.txt" "$recording_seconds"
ratio=$(calc 'a / b' "$recording_cpu" "$bare_cpu")
ffmpeg_ratio=$(calc 'a / b' "$ffmpeg_cpu" "$bare_cpu")
information cpu-recording "$ratio" x-bare-encode
information cpu-recording-ffmpeg "$ffmpeg_ratio" x-bare-encode

# The desktop's processes over the recording window and over the baseline window (ffmpeg alone, the
# application idle), each in seconds.
desktop_seconds() {
  calc 'a / b' "$1" "$ticks_per_second"
}
echo "the desktop's processes over the recording window ($recording_seconds s) and over as long a window" \
  "with ffmpeg recording alone and the application idle ($baseline_seconds s), in seconds:"
for role in tray_host x_server bus window_manager; do
  during=${role}_ticks
  during="recording_$during"
  before="baseline_${role}_ticks"
  printf '  %-16s %6s %6s\n' "${role//_/-}" "$(desktop_seconds "${!during}")" "$(desktop_seconds "${!before}")"
done
echo "  (per process: desktop-recording.txt and desktop-baseline.txt; the application idle took" \
  "$(desktop_seconds "${baseline_cpu_ticks:-0}") s, ffmpeg alone $(desktop_seconds "${baseline_ffmpeg_cpu_ticks:-0}") s" \
  "of silence)"
# The window manager is information: it composites whatever changes on screen, and the recording
# window's screenshot at ten seconds is the harness's.
desktop_ticks=$((recording_tray_host_ticks + recording_x_server_ticks + recording_bus_ticks))
baseline_ticks=$((baseline_tray_host_ticks + baseline_x_server_ticks + baseline_bus_ticks))
# The baseline scaled to the recording window's length, never below nothing.
share_ticks=$(awk -v a="$desktop_ticks" -v b="$baseline_ticks" -v r="$recording_seconds" -v s="$baseline_seconds" \
  'BEGIN { share = a - b * r / s; printf "%.2f", share < 0 ? 0 : share }')
for role in tray_host x_server bus window_manager; do
  during="recording_${role}_ticks"
  percent=$(calc '100 * a / b / c' "${!during}" "$ticks_per_second" "$recording_seconds")
  if [ "$role" = tray_host ]; then
    figure tray-host-recording "$percent" "%-of-a-core" "<0.50" "$(holds 'a < 0.5' "$percent")"
  else
    information "${role//_/-}-recording" "$percent" "%-of-a-core"
  fi
done
information cpu-recording-vs-ffmpeg "$(calc 'a / b' "$recording_cpu_ticks" "$ffmpeg_cpu_ticks")" x-ffmpeg
information cpu-recording-with-desktop-share \
  "$(calc '(a + b) / c' "$recording_cpu_ticks" "$share_ticks" "$ffmpeg_cpu_ticks")" x-ffmpeg
ratio=$(calc '(a + b) / c' "$recording_cpu_ticks" "$desktop_ticks" "$ffmpeg_cpu_ticks")
figure cpu-recording-with-desktop "$ratio" x-ffmpeg "<=0.75" "$(holds 'a <= 0.75' "$ratio")"

# The main thread's id is the process's.
main_ticks=$(awk -v pid="$app_pid" '$1 == pid { ticks[FILENAME] = $3 }
  END { if (length(ticks) == 2) print ticks[ARGV[2]] - ticks[ARGV[1]] }' \
  "$output/threads-recording-before.txt" "$output/threads-recording-after.txt")
if [ -n "$main_ticks" ]; then
  main_seconds=$(calc '18 * a / b / c' "$main_ticks" "$ticks_per_second" "$recording_seconds")
  figure main-thread-recording "$main_seconds" s-per-18s "<0.15" "$(holds 'a < 0.15' "$main_seconds")"
else
  echo "app_session: the main thread ($app_pid) is missing from threads-recording-*.txt" >&2
  figure main-thread-recording none s-per-18s "<0.15" 0
fi

# The capture's threads: the sound server loops of the microphone and of the call's audio. A wake
# is the thread put to sleep and woken again (a voluntary switch); a preemption (the processor taken
# from the thread while it runs, by the sound server on a machine of few processors as often as not)
# wakes nothing and is listed beside it.
capture_threads=${ORVIK_BENCH_CAPTURE_THREADS:-^(mic-input|system-tap\.io)$}
capture_rates=$(join -a 2 -e 0 -o '2.1,2.2,1.3,2.3,1.4,2.4' \
  <(sort -k1,1 "$output/thread-switch-kinds-recording-before.txt") \
  <(sort -k1,1 "$output/thread-switch-kinds-recording-after.txt") |
  awk -v pattern="$capture_threads" -v s="$recording_seconds" \
    '$2 ~ pattern { printf "%s %.2f %.2f\n", $2, ($4 - $3) / s, ($6 - $5) / s }')
if [ -n "$capture_rates" ]; then
  echo "the capture's threads (${capture_threads}) over the recording window:"
  awk '{ printf "  %-16s %6.2f wakes a second, %6.2f preemptions\n", $1, $2, $3 }' <<<"$capture_rates"
  most=$(awk '$2 > most { most = $2 } END { printf "%.2f", most }' <<<"$capture_rates")
  figure capture-wakes "$most" per-second "<=12" "$(holds 'a <= 12' "$most")"
  information capture-preemptions "$(awk '$3 > most { most = $3 } END { printf "%.2f", most }' <<<"$capture_rates")" \
    per-second
  information capture-switches "$(awk '$2 + $3 > most { most = $2 + $3 } END { printf "%.2f", most }' \
    <<<"$capture_rates")" per-second
else
  echo "app_session: no thread matches ${capture_threads} in thread-switch-kinds-recording-*.txt" \
    "(set ORVIK_BENCH_CAPTURE_THREADS)" >&2
  figure capture-wakes none per-second "<=12" 0
fi

# The idle window's three thirds together.
window=$(calc 'a + b + c' "$idle_1_window_seconds" "$idle_2_window_seconds" "$idle_3_window_seconds")
idle_cpu_ticks=$((idle_1_cpu_ticks + idle_2_cpu_ticks + idle_3_cpu_ticks))
cat "$output/switches-idle_1.txt" "$output/switches-idle_2.txt" "$output/switches-idle_3.txt" |
  awk '{ count[$1 " " $2] += $3 } END { for (thread in count) print thread, count[thread] }' |
  sort -k3,3nr >"$output/switches-idle.txt"
cat "$output/requests-idle_1.txt" "$output/requests-idle_2.txt" "$output/requests-idle_3.txt" \
  >"$output/requests-idle.txt"
idle_percent=$(calc '100 * a / b / c' "$idle_cpu_ticks" "$ticks_per_second" "$window")
echo "processor time idle, every window closed: $(calc 'a / b' "$idle_cpu_ticks" "$ticks_per_second") s over $window s"
# The issue names no figure for this one; an application that only waits on its timers stays far
# below a hundredth of a processor.
figure cpu-idle "$idle_percent" "%-of-a-processor" "<=1.00" "$(holds 'a <= 1' "$idle_percent")"

# The timers that run while signed in and recording nothing, as "PERIOD WAKE-UPS NAME": a firing
# may wake each thread its work passes through, once for the firing or hand-over and once for each
# answer it waits on. The unplanned-call check (every 5 s) wakes its ticker's thread for the tick and
# for the answer to its one request to the sound server (which streams record; which sources are
# monitors is asked only when one runs), and the sound server connection's thread to send it and
# for the answer: 4.
# The status item's label (every 30 s) wakes the main thread alone. The meeting poll (every 60 s
# within 15 minutes of a meeting, else every 300 s; the faster one is counted) wakes the main thread
# to start it and for its result, and the request's worker to send it and for the answer: 4. The
# realtime heartbeat (every 25 s) wakes the socket's thread for the timer, to send and for the reply:
# 3. A per-second label tick runs only while the next meeting's line counts seconds, not counted here.
idle_timers='5 4 unplanned-call-check
30 1 status-item-label
60 4 meeting-poll
25 3 realtime-heartbeat'
# The library's list refreshes every 3 s while it is open: the main thread hands the read to a
# worker, which wakes for it and hands the rows back: 3.
library_timers="$idle_timers
3 3 library-refresh"
allowed() {
  awk '{ rate += $2 / $1 } END { printf "%.2f", rate }' <<<"$1"
}

report_wakeups() {
  local name=$1 seconds=$2 timers=$3 label=$4 rate allowance
  rate=$(calc 'a / b' "$(total_switches "$output/switches-$name.txt")" "$seconds")
  allowance=$(allowed "$timers")
  echo "context switches, $label, per thread (over $seconds s; threads that ended within it counted, one" \
    "started within it with the thread that started it):"
  per_thread_switches "$output/switches-$name.txt" "$seconds"
  echo "requests to the server, $label:"
  if [ -s "$output/requests-$name.txt" ]; then
    sed 's/^orvik-dev-server: //' "$output/requests-$name.txt" | sort | uniq -c | sed 's/^/  /'
  else
    echo "  none"
  fi
  echo "the timers that run, $label, allow $allowance wake-ups a second:"
  awk '{ printf "  every %3d s  %d a firing  %s\n", $1, $2, $3 }' <<<"$timers"
  figure "wakeups-${name//_/-}" "$rate" per-second "<=$allowance" "$(holds 'a <= b' "$rate" "$allowance")"
}
for third in 1 2 3; do
  seconds="idle_${third}_window_seconds"
  report_wakeups "idle_$third" "${!seconds}" "$idle_timers" "idle with every window closed, third $third"
done
report_wakeups idle "$window" "$idle_timers" "idle with every window closed, the whole window"
report_wakeups library_open "$library_open_window_seconds" "$library_timers" "idle with the library open"

echo "ten meetings more in a row ($meetings_recorded recorded; the record-now chord started" \
  "${meetings_started_by_chord:-0} of them, the status menu's \"Record now\" the rest), then idle with every window closed:" \
  "$(calc 'a / 1024' "$idle_after_meetings_rss_kib") MiB against $(calc 'a / 1024' "$idle_rss_kib") MiB at first"
for meeting in $(seq 1 "$meetings_recorded"); do
  name=rss_after_meeting_${meeting}_kib
  echo "  after meeting $meeting: $(calc 'a / 1024' "${!name:-0}") MiB"
done
echo "  of which private memory (the heap): $(calc 'a / 1024' "${idle_anon_kib:-0}") MiB at first," \
  "$(calc 'a / 1024' "${idle_after_meetings_anon_kib:-0}") MiB after; the program's and its libraries' pages:" \
  "$(calc 'a / 1024' "${idle_file_kib:-0}") MiB at first, $(calc 'a / 1024' "${idle_after_meetings_file_kib:-0}") MiB after"
ratio=$(calc 'b / a' "$idle_rss_kib" "$idle_after_meetings_rss_kib")
figure resident-memory-meetings "$ratio" x-first-idle "<=1.05" \
  "$(holds 'a <= 1.05 && b == 10' "$ratio" "$meetings_recorded")"

if [ -n "${tray_icon_fetched_at:-}" ]; then
  information launch-to-tray-icon-fetched "$(calc 'b - a' "$app_started_at" "$tray_icon_fetched_at")" s
fi
launch=$(calc 'b - a' "$app_started_at" "$tray_shown_at")
figure launch-to-tray "$launch" s "<1.00" "$(holds 'a < 1' "$launch")"
exit "$missed"
