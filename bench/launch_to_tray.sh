#!/usr/bin/env bash
# The time from the application's start to its icon docking in the tray, over several launches.
# A benchmark, not a test: CI does not run it.
#
#   bench/launch_to_tray.sh [--launches N] [OUTPUT-FOLDER]
#
# Builds nothing: it runs the application of ORVIK_E2E_BUILD (build/dev by default;
# `cmake --preset dev && ninja -C build/dev -j 2 OrvikRuzovired`) on a private desktop session as the
# end-to-end test makes one (scripts/with-x11, a session bus with an unlocked keyring, the test
# sound server) with a trayer panel, the XEmbed tray the icon is timed into. Two kinds of launch,
# N of each (5 by default), each ended by SIGTERM before the next starts:
#   first  fresh folders and an empty keyring: the first launch, which shows the onboarding
#   later  the folders of a finished first run and a keyring holding a computer's registration:
#          the signed-in launch, which opens its stores and builds its server clients (the server
#          it names refuses every connection, so nothing waits on a network)
# Prints one line per launch and one figure per kind, "figure: launch-to-tray-<kind> <median> s
# goal <1.00 met|missed", and keeps the application's logs in OUTPUT-FOLDER (a new folder under the
# build's "bench" folder when none is given). Ends with status 0 when every median meets the goal.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${ORVIK_E2E_BUILD:-$root/build/dev}
launches=5
output=""

if [ "${1:-}" = --inside ]; then
  inside=1
  shift
  launches=$1
  output=$2
else
  inside=0
  while [ $# -gt 0 ]; do
    case $1 in
      --launches)
        launches=${2:-}
        shift $(($# > 1 ? 2 : 1))
        ;;
      --launches=*)
        launches=${1#*=}
        shift
        ;;
      -*)
        echo "usage: $0 [--launches N] [OUTPUT-FOLDER]" >&2
        exit 2
        ;;
      *)
        output=$1
        shift
        ;;
    esac
  done
fi

if [ "$inside" -eq 0 ]; then
  if ! [[ $launches =~ ^[0-9]+$ ]] || [ "$launches" -lt 1 ]; then
    echo "launch_to_tray: --launches takes a whole number, at least 1" >&2
    exit 2
  fi
  if [ ! -x "$build/src/app/OrvikRuzovired" ]; then
    echo "launch_to_tray: build OrvikRuzovired in $build first:" >&2
    echo "  cmake --preset dev && ninja -C build/dev -j 2 OrvikRuzovired" >&2
    exit 2
  fi
  for tool in trayer xdotool xwininfo secret-tool; do
    if ! command -v "$tool" >/dev/null; then
      echo "launch_to_tray: $tool is needed (apt-get install trayer xdotool x11-utils libsecret-tools)" >&2
      exit 2
    fi
  done
  output=${output:-$build/bench/launch-to-tray-$(date -u +%Y%m%dT%H%M%SZ)}
  mkdir -p "$output"
  output=$(cd "$output" && pwd)
  echo "launch_to_tray: $launches launches of each kind; output in $output"
  # Nothing of the calling session may reach the launches: each runs on the private one.
  unset XDG_CONFIG_HOME XDG_DATA_HOME XDG_CACHE_HOME XDG_STATE_HOME XDG_RUNTIME_DIR \
    GNOME_KEYRING_CONTROL SSH_AUTH_SOCK PULSE_SERVER ORVIK_TEST_MIC_FIFO
  exec "$root/scripts/with-x11" dbus-run-session -- "$root/scripts/with-keyring" \
    "$root/scripts/with-pulseaudio" "$root/bench/launch_to_tray.sh" --inside "$launches" "$output"
fi

# Inside the private session from here on.
# shellcheck source=bench/tray_clock.sh
. "$root/bench/tray_clock.sh"
run=$(mktemp -d /tmp/orvik-launch.XXXXXX)
chmod 700 "$run"
pids=()
stop_all() {
  local status=$?
  for ((i = ${#pids[@]} - 1; i >= 0; i--)); do
    kill "${pids[i]}" 2>/dev/null || true
    wait "${pids[i]}" 2>/dev/null || true
  done
  rm -rf "$run"
  exit "$status"
}
trap stop_all EXIT

fail() {
  echo "launch_to_tray: $*" >&2
  exit 1
}

trayer --edge top --align right --widthtype request --height 24 --SetDockType true >"$output/trayer.log" 2>&1 &
pids+=($!)
deadline=$((SECONDS + 30))
until panel=$(bench_tray_panel) && [ -n "$panel" ]; do
  [ "$SECONDS" -lt "$deadline" ] || fail "no trayer panel on the display"
  sleep 0.05
done

# The application from a bundle folder of its own: its Info.plist names a server on a port that
# refuses every connection, and it is a test build, which asks no update feed.
mkdir -p "$run/bundle"
cp "$build/src/app/OrvikRuzovired" "$run/bundle/OrvikRuzovired"
awk '
  previous ~ /<key>ORVIKAPIBaseURL<\/key>/ { sub(/<string>[^<]*<\/string>/, "<string>http://127.0.0.1:1/</string>") }
  previous ~ /<key>ORVIKSupabaseURL<\/key>/ { sub(/<string>[^<]*<\/string>/, "<string>https://127.0.0.1:1/</string>") }
  /<key>ORVIKUpdateChannel<\/key>/ { channel = 1 }
  /<\/dict>/ && !channel { print "\t<key>ORVIKUpdateChannel</key>"; print "\t<string>dev</string>" }
  { print; previous = $0 }' "$build/src/app/Info.plist" >"$run/bundle/Info.plist"
bundle_id=$(awk 'previous ~ /<key>CFBundleIdentifier<\/key>/ { gsub(/.*<string>|<\/string>.*/, ""); print; exit }
                 { previous = $0 }' "$run/bundle/Info.plist")
[ -n "$bundle_id" ] || fail "the build's Info.plist names no bundle identifier"

use_folders() {
  export XDG_CONFIG_HOME="$1/config" XDG_DATA_HOME="$1/data" XDG_STATE_HOME="$1/state" XDG_CACHE_HOME="$1/cache"
  mkdir -p "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME"
}

forget_keyring() {
  local account
  for account in refresh_token access_token device_id device_secret org_id; do
    secret-tool clear service "$bundle_id" account "$account" 2>/dev/null || true
  done
}

# A registered computer as the keyring keeps it; the values only have to be there.
seed_keyring() {
  local account
  for account in refresh_token access_token device_id device_secret org_id; do
    printf 'bench-%s' "$account" | secret-tool store --label="$bundle_id $account" \
      xdg:schema "$bundle_id" service "$bundle_id" account "$account"
  done
}

finish_first_run() {
  python3 - "$XDG_CONFIG_HOME/$bundle_id/defaults.json" "$bundle_id.firstRunCompleted" <<'PYTHON'
import json, os, sys
path, key = sys.argv[1], sys.argv[2]
values = json.load(open(path)) if os.path.exists(path) else {}
values[key] = True
os.makedirs(os.path.dirname(path), exist_ok=True)
json.dump(values, open(path, "w"))
PYTHON
}

# One launch: prints the seconds from the process's start to its icon docking, then ends it.
time_launch() {
  local log=$1 before pid started docked="" status=0
  before=$(bench_tray_windows "$panel")
  "$run/bundle/OrvikRuzovired" >"$log" 2>&1 &
  pid=$!
  pids+=("$pid")
  started=$(bench_started_at "$pid")
  deadline=$((SECONDS + 60))
  while [ "$SECONDS" -lt "$deadline" ] && kill -0 "$pid" 2>/dev/null; do
    if [ "$(bench_tray_windows "$panel")" -gt "$before" ]; then
      docked=$(bench_uptime)
      break
    fi
    sleep 0.02
  done
  kill -TERM "$pid" 2>/dev/null || true
  wait "$pid" || status=$?
  unset 'pids[${#pids[@]}-1]'
  [ -n "$docked" ] || fail "no icon docked within 60 s or before the application ended (status $status); see $log"
  # The raw clock readings (seconds since boot) beside the application's own lines.
  echo "launch_to_tray: started $started docked $docked ended $status" >>"$log"
  # The next launch must not find this one's icon or its instance lock.
  deadline=$((SECONDS + 30))
  until [ "$(bench_tray_windows "$panel")" -le "$before" ]; do
    [ "$SECONDS" -lt "$deadline" ] || fail "the icon stayed docked after its application ended"
    sleep 0.05
  done
  awk -v a="$started" -v b="$docked" 'BEGIN { printf "%.2f\n", b - a }'
}

median() {
  sort -n | awk '{ value[NR] = $1 } END { print (NR % 2) ? value[(NR + 1) / 2] : (value[NR / 2] + value[NR / 2 + 1]) / 2 }'
}

missed=0
for kind in first later; do
  : >"$run/$kind.txt"
  for i in $(seq 1 "$launches"); do
    folders="$run/home-$kind-$i"
    use_folders "$folders"
    forget_keyring
    if [ "$kind" = later ]; then
      # A finished first run leaves its folders, its onboarding done and its registration behind.
      time_launch "$output/$kind-$i-setup.log" >/dev/null
      finish_first_run
      seed_keyring
    fi
    seconds=$(time_launch "$output/$kind-$i.log")
    echo "launch: $kind $i $seconds s"
    echo "$seconds" >>"$run/$kind.txt"
  done
  value=$(median <"$run/$kind.txt")
  verdict=$(awk -v a="$value" 'BEGIN { print (a < 1) ? "met" : "missed" }')
  [ "$verdict" = met ] || missed=1
  echo "figure: launch-to-tray-$kind $value s goal <1.00 $verdict"
done
exit "$missed"
