#!/usr/bin/env bash
# The running application measured along the path of the end-to-end test (tests/e2e/run, with the
# measuring hooks of bench/app_session_hooks.sh). A benchmark, not a test: CI does not run it.
#
#   bench/app_session.sh [--idle-seconds N] [OUTPUT-FOLDER]
#
# Builds nothing. It runs the Debug build of the end-to-end test, in ORVIK_E2E_BUILD (build/dev by
# default), and the optimised reference encoder, in ORVIK_BENCH_BUILD (build/default by default):
#   cmake --preset dev && ninja -C build/dev -j 2 OrvikRuzovired orvik-dev-server
#   cmake --preset default && ninja -C build/default -j 2 bare_encode
# and trayer (`apt-get install trayer`), the XEmbed tray the icon is timed into.
#
# Prints one line per figure, "figure: <name> <value> <unit> goal <goal> met|missed":
#   resident-memory-recording  the most resident memory while recording, against the resident memory
#                              idle (signed in, onboarded, no meeting yet); goal at most 1.2 times
#   cpu-idle                   processor time over the idle window (default 300 s) after the path,
#                              signed in and recording nothing, in percent of one processor
#   wakeups-idle               the moments per second at which the context switches of the
#                              application's threads moved over that window, read every 0.25 s (one
#                              timer's burst over a few threads counts once, work that never stops
#                              two a second), against the rate of the timers that run while idle
#                              (listed below); the switches per thread are printed too
#   cpu-recording              processor time of the whole application from the recording's start to
#                              the call's end, against two bare "aac" encoders (bare_encode) taking
#                              the same length of audio; goal at most 1.15 times
#   launch-to-tray             from the process's start to its icon docking in the tray; goal under 1 s
# The run's screenshots, logs, per-thread counts and raw figures stay in OUTPUT-FOLDER (a new folder
# under the build's "bench" folder when none is given). Ends with status 0 when every goal is met.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVIK_E2E_BUILD:-$root/build/dev}
bench_build=${ORVIK_BENCH_BUILD:-$root/build/default}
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
if [ ! -x "$build/src/app/OrvikRuzovired" ] || [ ! -x "$build/tests/orvik-dev-server" ]; then
  echo "app_session: build OrvikRuzovired and orvik-dev-server in $build first:" >&2
  echo "  cmake --preset dev && ninja -C build/dev -j 2 OrvikRuzovired orvik-dev-server" >&2
  exit 2
fi
if [ ! -x "$bench_build/bench/bare_encode" ]; then
  echo "app_session: build bare_encode in $bench_build first:" >&2
  echo "  cmake --preset default && ninja -C build/default -j 2 bare_encode" >&2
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
  idle_cpu_ticks idle_window_seconds idle_wakeups ticks_per_second; do
  if [ -z "${!name:-}" ]; then
    echo "app_session: the run measured no $name; see $output/run.log" >&2
    exit 1
  fi
done

bare=$("$bench_build/bench/bare_encode" "$recording_seconds")
bare_cpu=$(sed -n 's/^bare-encode: \([0-9.]*\) s .*/\1/p' <<<"$bare")
[ -n "$bare_cpu" ] || {
  echo "app_session: bare_encode printed no time: $bare" >&2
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

echo
echo "resident memory: idle $(calc 'a / 1024' "$idle_rss_kib") MiB, at most $(calc 'a / 1024' "$recording_rss_kib") MiB" \
  "while recording, $(calc 'a / 1024' "${idle_after_rss_kib:-0}") MiB idle after the path"
ratio=$(calc 'b / a' "$idle_rss_kib" "$recording_rss_kib")
figure resident-memory-recording "$ratio" x-idle "<=1.20" "$(holds 'a <= 1.2' "$ratio")"

window=$idle_window_seconds
idle_percent=$(calc '100 * a / b / c' "$idle_cpu_ticks" "$ticks_per_second" "$window")
echo "processor time idle: $(calc 'a / b' "$idle_cpu_ticks" "$ticks_per_second") s over $window s"
# The issue names no figure for this one; an application that only waits on its timers stays far
# below a hundredth of a processor.
figure cpu-idle "$idle_percent" "%-of-a-processor" "<=1.00" "$(holds 'a <= 1' "$idle_percent")"

# Per thread: "TID NAME SWITCHES" over the window; a thread born within it counts from its birth.
join -a 2 -e 0 -o '2.1,2.2,1.3,2.3' <(sort -k1,1 "$output/threads-before.txt") \
  <(sort -k1,1 "$output/threads-after.txt") | awk '{ print $1, $2, $4 - $3 }' | sort -k3,3nr >"$output/switches.txt"
echo "context switches idle, per thread (over $window s):"
awk -v s="$window" '$3 > 0 { printf "  %-8s %-24s %8d %8.2f/s\n", $1, $2, $3, $3 / s }
     { total += $3 } END { printf "  %-33s %8d %8.2f/s\n", "every thread", total, total / s }' "$output/switches.txt"
ended_threads=$(join -v 1 <(sort -k1,1 "$output/threads-before.txt") <(sort -k1,1 "$output/threads-after.txt") | wc -l)
[ "$ended_threads" -eq 0 ] || echo "  ($ended_threads threads ended within the window and are not counted)"
echo "requests to the server while idle:"
if [ -s "$output/idle-requests.txt" ]; then
  sed 's/^orvik-dev-server: //' "$output/idle-requests.txt" | sort | uniq -c | sed 's/^/  /'
else
  echo "  none"
fi
# The timers that run while signed in and recording nothing, per second: the unplanned-call check
# (every 5 s), the status item's label (every 30 s), the meeting poll (every 60 s within 15 minutes
# of a meeting, else every 300 s; the faster one is counted) and the realtime heartbeat (every 25 s).
# A per-second label tick runs only while the next meeting's line counts seconds, not counted here.
timer_rate=$(calc '1 / 5 + 1 / 30 + 1 / 60 + 1 / 25')
wakeups=$(calc 'a / b' "$idle_wakeups" "$window")
echo "wake-ups idle: $idle_wakeups moments the counters moved (read every 0.25 s) in $window s;" \
  "the idle timers fire $timer_rate times a second"
figure wakeups-idle "$wakeups" per-second "<=$timer_rate" "$(holds 'a <= b' "$wakeups" "$timer_rate")"

recording_cpu=$(calc 'a / b' "$recording_cpu_ticks" "$ticks_per_second")
echo "recording: the application took $recording_cpu s of processor time over $recording_seconds s of" \
  "recording (every thread: capture, both encoders, storage, health ticks, the Halo and the tray);"
echo "  two bare aac encoders took $bare_cpu s for the same $recording_seconds s of audio per channel"
echo "processor time while recording, per thread (seconds; threads that ended are left out):"
join -a 2 -e 0 -o '2.1,2.2,1.3,2.3' <(sort -k1,1 "$output/threads-recording-before.txt") \
  <(sort -k1,1 "$output/threads-recording-after.txt") |
  awk -v hz="$ticks_per_second" '$4 > $3 { printf "  %-8s %-24s %8.2f\n", $1, $2, ($4 - $3) / hz }' | sort -k3,3nr
ratio=$(calc 'a / b' "$recording_cpu" "$bare_cpu")
figure cpu-recording "$ratio" x-bare-encode "<=1.15" "$(holds 'a <= 1.15' "$ratio")"

launch=$(calc 'b - a' "$app_started_at" "$tray_shown_at")
figure launch-to-tray "$launch" s "<1.00" "$(holds 'a < 1' "$launch")"
exit "$missed"
