# shellcheck shell=bash
# The clock of a process's start and the trayer panel an icon docks into: what the benchmarks that
# time the launch to the tray icon share. Sourced by bench/app_session_hooks.sh and
# bench/launch_to_tray.sh.

bench_ticks=$(getconf CLK_TCK)

# Seconds since boot, the clock of a process's start time in /proc.
bench_uptime() {
  cut -d' ' -f1 /proc/uptime
}

# Seconds since boot at which a process started.
bench_started_at() {
  sed 's/^.*) //' "/proc/$1/stat" | awk -v hz="$bench_ticks" '{ printf "%.2f", $20 / hz }'
}

# The trayer panel on the display, nothing when there is none.
bench_tray_panel() {
  local window
  for window in $(xdotool search --classname '^panel$' 2>/dev/null || true); do
    if xprop -id "$window" WM_CLASS 2>/dev/null | grep -q '"trayer"'; then
      echo "$window"
      return 0
    fi
  done
  return 0
}

# The windows in the panel's tree: every icon that docks adds to it.
bench_tray_windows() {
  { xwininfo -tree -id "$1" 2>/dev/null || true; } | grep -c '^ *0x' || true
}
