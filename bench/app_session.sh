#!/usr/bin/env bash
# The running application measured along the path of the end-to-end test (tests/e2e/run, with the
# measuring hooks of bench/app_session_hooks.sh). A benchmark, not a test: CI does not run it.
#
#   bench/app_session.sh [--idle-seconds N] [OUTPUT-FOLDER]
#
# Builds nothing. It runs the optimised build of the bench preset, in ORVIK_BENCH_BUILD (build/bench
# by default), which trusts the development server's authority for loopback peers alone:
#   cmake --preset bench && ninja -C build/bench -j 2 OrvikRuzovired orvik-dev-server bare_encode
# and trayer (`apt-get install trayer`), the XEmbed tray the icon is timed into, ffmpeg, and perf
# counting context switches (as root, or with kernel.perf_event_paranoid at most 1).
#
# Prints one line per figure, "figure: <name> <value> <unit> goal <goal> met|missed":
#   resident-memory-recording  the most resident memory while recording, against the resident memory
#                              idle (signed in, onboarded, no meeting yet); goal at most 1.2 times
#   cpu-recording              processor time of the whole application from the recording's start to
#                              the call's end (two channels from the sound server at real time),
#                              against two bare "aac" encoders (bare_encode) taking as much of the
#                              audio it recorded (its uploads, decoded; generated tones when the run
#                              kept none); goal at most 1.5 times. Printed beside it, not a
#                              goal: the same encoders given a chunk every 100 ms, as the capture
#                              gives them, which costs them more than encoding in one go
#   cpu-recording-ffmpeg       ffmpeg recording the same two sources to AAC over the same window, beside
#                              the application, against the same bare encode; goal: at least twice the
#                              application's figure
#   cpu-idle                   processor time over the idle window (default 300 s) after the path,
#                              signed in, every window closed, in percent of one processor
#   wakeups-idle               every thread's context switches (voluntary and not) over that window,
#                              per second, as the kernel counts them (perf stat): threads that end or
#                              start within it counted too; against what the timers that run while
#                              idle allow (listed below)
#   wakeups-library-open       the same with the library open (as the path leaves it), for up to 60 s,
#                              whose 3 s refresh is one more timer
#   resident-memory-meetings   after ten meetings more in a row, idle with every window closed, against
#                              the first idle figure; goal at most 1.05 times
#   launch-to-tray             from the process's start to its icon docking in the tray; goal under 1 s
# With ORVIK_BENCH_PERF=1, `perf record -g` samples the application over the recording window
# (OUTPUT-FOLDER/recording.perf.data; read it with `perf report -i`), at some cost to its figures.
# The run's screenshots, logs, per-thread counts and raw figures stay in OUTPUT-FOLDER (a new folder
# under the build's "bench" folder when none is given). Ends with status 0 when every goal is met.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVIK_BENCH_BUILD:-$root/build/bench}
idle_seconds=300
output=""
while [ $# -gt 0 ]; do
  case $1 in
    --idle-seconds)
      idle_seconds=${2:-}
      shift $(($# > 1 ? 2 : 1))
      ;;
    --idle-seconds=*)
      idle_seconds=${1#*=}
      shift
      ;;
    -*)
      echo "usage: $0 [--idle-seconds N] [OUTPUT-FOLDER]" >&2
      exit 2
      ;;
    *)
      output=$1
      shift
      ;;
  esac
done
if ! [[ $idle_seconds =~ ^[0-9]+$ ]] || [ "$idle_seconds" -lt 10 ]; then
  echo "app_session: --idle-seconds takes a whole number of seconds, at least 10" >&2
  exit 2
fi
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
if ! command -v trayer >/dev/null; then
  echo "app_session: the tray icon is timed in trayer; install it (apt-get install trayer)" >&2
  exit 2
fi

output=${output:-$build/bench/app-session-$(date -u +%Y%m%dT%H%M%SZ)}
mkdir -p "$output"
output=$(cd "$output" && pwd)
results="$output/figures.env"
: >"$results"
echo "app_session: the path with an idle window of $idle_seconds s; output in $output"
status=0
ORVIK_E2E_BUILD="$build" ORVIK_E2E_HOOKS="$root/bench/app_session_hooks.sh" ORVIK_BENCH_RESULTS="$results" \
  ORVIK_BENCH_IDLE_SECONDS="$idle_seconds" "$root/tests/e2e/run" "$output" >"$output/run.log" 2>&1 || status=$?
if [ "$status" -ne 0 ]; then
  echo "app_session: the path failed (status $status); see $output/run.log and $output/summary.txt" >&2
  tail -n 5 "$output/run.log" >&2 || true
  exit 1
fi

# shellcheck source=/dev/null
. "$results"
for name in app_started_at tray_shown_at idle_rss_kib recording_cpu_ticks recording_seconds recording_rss_kib \
  ffmpeg_cpu_ticks idle_cpu_ticks idle_window_seconds library_open_window_seconds idle_after_rss_kib \
  meetings_recorded idle_after_meetings_rss_kib ticks_per_second; do
  if [ -z "${!name:-}" ]; then
    echo "app_session: the run measured no $name; see $output/run.log" >&2
    exit 1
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
  exit 1
}
# Beside it, not a goal: the same encoders given a chunk every 100 ms, as the capture gives them, work
# in short bursts between sleeps as the application's encoders do, which costs them more.
paced=$("$build/bench/bare_encode" --real-time "$recording_seconds" "${recorded[@]}")
paced_cpu=$(sed -n 's/^bare-encode: \([0-9.]*\) s .*/\1/p' <<<"$paced")
[ -n "$paced_cpu" ] || {
  echo "app_session: bare_encode --real-time printed no time: $paced" >&2
  exit 1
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
# holds "AWK CONDITION" VALUE...: 1 when the condition over a, b, ... holds.
holds() {
  local condition=$1
  shift
  awk -v a="${1:-0}" -v b="${2:-0}" "BEGIN { print (($condition) ? 1 : 0) }"
}
calc() {
  local expression=$1
  shift
  awk -v a="${1:-0}" -v b="${2:-0}" -v c="${3:-0}" "BEGIN { printf \"%.2f\", $expression }"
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
figure cpu-recording "$ratio" x-bare-encode "<=1.50" "$(holds 'a <= 1.5' "$ratio")"
figure cpu-recording-ffmpeg "$ffmpeg_ratio" x-bare-encode ">=2x-the-application" \
  "$(holds 'a >= 2 * b' "$ffmpeg_ratio" "$ratio")"

window=$idle_window_seconds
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
report_wakeups idle "$window" "$idle_timers" "idle with every window closed"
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

launch=$(calc 'b - a' "$app_started_at" "$tray_shown_at")
figure launch-to-tray "$launch" s "<1.00" "$(holds 'a < 1' "$launch")"
exit "$missed"
