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

# One line per thread: "TID NAME SWITCHES", the voluntary and the involuntary context switches. A
# thread that ends while it is read is left out.
bench_thread_switches() {
  awk 'FNR == 1 { split(FILENAME, part, "/"); tid = part[5] }
       /^Name:/ { name[tid] = $2 }
       /^(voluntary|nonvoluntary)_ctxt_switches:/ { switches[tid] += $2 }
       END { for (t in switches) print t, name[t], switches[t] }' /proc/"$1"/task/*/status 2>/dev/null |
    sort -n || true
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
  local samples=() i
  for i in 1 2 3 4 5 6 7 8 9 10; do
    samples+=("$(bench_rss_kib "$app_pid")")
    sleep 0.5
  done
  bench_note "idle_rss_kib=$(printf '%s\n' "${samples[@]}" | sort -n | awk '{ a[NR] = $1 } END { print a[int((NR + 1) / 2)] }')"
}

# From the start of the recording to the call's end (about twenty seconds of recorded audio): the
# processor time and the most resident memory, sampled every quarter second.
bench_recording_window() {
  local started_ticks started_at
  bench_thread_ticks "$app_pid" >"$output/threads-recording-before.txt"
  started_ticks=$(bench_cpu_ticks "$app_pid")
  started_at=$(bench_uptime)
  (
    most=0
    while [ ! -e "$run/call-ended" ]; do
      rss=$(bench_rss_kib "$app_pid") || exit 0
      [ "$rss" -gt "$most" ] && most=$rss
      sleep 0.25
    done
    ended_ticks=$(bench_cpu_ticks "$app_pid")
    ended_at=$(bench_uptime)
    bench_thread_ticks "$app_pid" >"$output/threads-recording-after.txt"
    bench_note "recording_cpu_ticks=$((ended_ticks - started_ticks))" \
      "recording_seconds=$(awk -v a="$started_at" -v b="$ended_at" 'BEGIN { printf "%.2f", b - a }')" \
      "recording_rss_kib=$most"
  ) &
  pids+=($!)
}

# The context switches of every thread together.
bench_total_switches() {
  awk '/^(voluntary|nonvoluntary)_ctxt_switches:/ { total += $2 } END { print total + 0 }' \
    /proc/"$1"/task/*/status 2>/dev/null || true
}

# After the path, signed in and nothing recording: the processor time, every thread's context
# switches and the moments the process woke over the idle window. The counters are read every
# quarter second; of a run of readings that moved, every other one counts a wake-up, so that one
# timer's burst of switches over a few threads counts once even when a reading cuts it in two, and
# work that never stops still counts two a second. The server's requests in the window are kept.
bench_idle_window() {
  local before_ticks after_ticks started_at ended_at requests_before total last moving=0 wakeups=0 deadline
  # The notification's click and the notes' opening settle first.
  sleep 5
  echo "bench: idle for $bench_idle_seconds s"
  requests_before=$(wc -l <"$run/server.log")
  bench_thread_switches "$app_pid" >"$output/threads-before.txt"
  before_ticks=$(bench_cpu_ticks "$app_pid")
  started_at=$(bench_uptime)
  last=$(bench_total_switches "$app_pid")
  : >"$output/wake-ups.txt"
  deadline=$(awk -v a="$started_at" -v s="$bench_idle_seconds" 'BEGIN { print a + s }')
  while awk -v now="$(bench_uptime)" -v end="$deadline" 'BEGIN { exit !(now < end) }'; do
    sleep 0.25
    total=$(bench_total_switches "$app_pid")
    if [ "$total" != "$last" ]; then
      moving=$((moving + 1))
      [ $((moving % 2)) -eq 0 ] || wakeups=$((wakeups + 1))
      echo "$(bench_uptime) +$((total - last)) run $moving" >>"$output/wake-ups.txt"
    else
      moving=0
    fi
    last=$total
  done
  after_ticks=$(bench_cpu_ticks "$app_pid")
  ended_at=$(bench_uptime)
  bench_thread_switches "$app_pid" >"$output/threads-after.txt"
  tail -n "+$((requests_before + 1))" "$run/server.log" >"$output/idle-requests.txt"
  bench_note "idle_cpu_ticks=$((after_ticks - before_ticks))" \
    "idle_window_seconds=$(awk -v a="$started_at" -v b="$ended_at" 'BEGIN { printf "%.2f", b - a }')" \
    "idle_wakeups=$wakeups" \
    "idle_after_rss_kib=$(bench_rss_kib "$app_pid")" \
    "ticks_per_second=$bench_ticks"
}

# The path's checks of the uploaded audio belong to the test; here a channel only has to arrive.
# Its length drifts with the load of the machine (the path times twenty seconds from a moment a
# screenshot later than the recording's start), which is no concern of these figures.
check_uploaded_channel() {
  [ -s "$1" ] || fail "the server kept no upload as $(basename "$1")"
  checked_seconds=unchecked
  checked_peak=unchecked
}

at_point services-up bench_start_tray
at_point app-started bench_launched
at_point onboarded bench_idle_memory
at_point recording bench_recording_window
at_point done bench_idle_window
