#!/usr/bin/env bash
# bench/app_session.sh run several times in a row, each figure given as the least, the middle and the
# most of the runs, with the machine's load beside them. A benchmark, not a test: CI does not run it.
#
#   bench/app_session_runs.sh [--runs N] [--tray xfce|trayer] [--idle-seconds N] FOLDER
#
# Each run goes to FOLDER/run-K, the first K free: invocations side by side may share FOLDER (each on
# processors of its own: `taskset -c 2,3 bench/app_session_runs.sh ...` pins the run and everything
# it starts; their displays, buses, sound servers and folders are each run's own). Each run keeps
# its printout (figures.txt) and, in load.txt, the load average (/proc/loadavg) at its start and end
# and the processors it was allowed. Then every finished run in FOLDER with the same tray is
# summarised, this invocation's and earlier ones' alike; --runs 0 only summarises.
#
# Prints "figure: <name> <least> <middle> <most> <unit> goal <goal> met|missed", the verdict on the
# middle run (with an even number of runs, the mean of the two middle ones), or "... info" for
# information. The idle wake-ups are judged on every third of every run's idle window ("three runs
# of three"): wakeups-idle-windows is met when all of them are. Ends with status 0 when every goal is
# met, 1 when one is missed, 3 when no run finished.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
runs=3
tray=xfce
idle=()
folder=""
usage="usage: $0 [--runs N] [--tray xfce|trayer] [--idle-seconds N] FOLDER"
while [ $# -gt 0 ]; do
  case $1 in
    --runs | --tray | --idle-seconds)
      [ $# -gt 1 ] || {
        echo "$usage" >&2
        exit 2
      }
      case $1 in
        --runs) runs=$2 ;;
        --tray) tray=$2 ;;
        --idle-seconds) idle=(--idle-seconds "$2") ;;
      esac
      shift 2
      ;;
    -*)
      echo "$usage" >&2
      exit 2
      ;;
    *)
      folder=$1
      shift
      ;;
  esac
done
if [ -z "$folder" ] || ! [[ $runs =~ ^[0-9]+$ ]] || { [ "$tray" != xfce ] && [ "$tray" != trayer ]; }; then
  echo "$usage" >&2
  exit 2
fi
mkdir -p "$folder"
folder=$(cd "$folder" && pwd)

processors=$(awk '/^Cpus_allowed_list/ { print $2 }' /proc/$$/status)
processor_count=$(nproc)
for ((done_runs = 0; done_runs < runs; done_runs++)); do
  # mkdir claims the number: another invocation in the same folder takes the next one.
  number=1
  until mkdir "$folder/run-$number" 2>/dev/null; do
    number=$((number + 1))
  done
  run="$folder/run-$number"
  {
    echo "tray $tray"
    echo "processors $processors $processor_count"
    echo "load-start $(cat /proc/loadavg)"
  } >"$run/load.txt"
  echo "app_session_runs: run $number on $tray, processors $processors; load $(cut -d' ' -f1-3 /proc/loadavg)"
  status=0
  "$root/bench/app_session.sh" --tray "$tray" "${idle[@]}" "$run" >"$run/figures.txt" 2>"$run/errors.txt" || status=$?
  {
    echo "load-end $(cat /proc/loadavg)"
    echo "status $status"
  } >>"$run/load.txt"
  if [ "$status" -gt 1 ]; then
    echo "app_session_runs: run $number failed (status $status): $(tail -n 3 "$run/errors.txt" | tr '\n' ' ')" >&2
  fi
done

# The finished runs with this tray: a run that failed, or is still going, printed no last figure.
finished=()
for run in "$folder"/run-*; do
  [ -f "$run/load.txt" ] && grep -qx "tray $tray" "$run/load.txt" &&
    grep -q '^figure: launch-to-tray ' "$run/figures.txt" 2>/dev/null && finished+=("$run")
done
if [ ${#finished[@]} -eq 0 ]; then
  echo "app_session_runs: no finished run on $tray in $folder" >&2
  exit 3
fi

summary="$folder/summary-$tray.txt"
echo
echo "$tray: ${#finished[@]} runs in $folder" | tee "$summary"
for run in "${finished[@]}"; do
  awk -v run="$(basename "$run")" '
    $1 == "processors" { processors = $2 " (" $3 ")" }
    $1 == "load-start" { start = $2 " " $3 " " $4 }
    $1 == "load-end" { end = $2 " " $3 " " $4 }
    END { printf "  %s: processors %s; load (1, 5, 15 min) %s at its start, %s at its end\n", run, processors, start, end }' \
    "$run/load.txt"
done | tee -a "$summary"
loads=$(awk '$1 == "load-start" || $1 == "load-end" { print $2 }' "${finished[@]/%//load.txt}" | sort -n)
{
  echo "  load (1 min) at the runs' starts and ends: least $(head -n1 <<<"$loads"), most $(tail -n1 <<<"$loads")"
  echo "figure: <name> <least> <middle> <most> <unit> goal <goal> <verdict on the middle>"
} | tee -a "$summary"

# One line per figure, in the order the runs print them.
awk '
  function verdict(value, goal, operator, bound) {
    if (value !~ /^[0-9.]+$/) return 0
    if (!match(goal, /^(<=|<|>=|>)/)) return -1
    operator = substr(goal, 1, RLENGTH); bound = substr(goal, RLENGTH + 1)
    if (bound !~ /^[0-9.]+$/) return -1
    value += 0; bound += 0
    return operator == "<=" ? value <= bound : operator == "<" ? value < bound : operator == ">=" ? value >= bound : value > bound
  }
  $1 == "figure:" {
    name = $2
    if (!(name in unit)) { order[++names] = name; unit[name] = $4; goal[name] = ($5 == "goal" ? $6 : "") }
    values[name] = values[name] " " $3
  }
  END {
    for (i = 1; i <= names; i++) {
      name = order[i]
      count = split(substr(values[name], 2), list, " ")
      numbers = 0; delete sorted
      for (j = 1; j <= count; j++) if (list[j] ~ /^[0-9.]+$/) sorted[++numbers] = list[j] + 0
      # An insertion sort: a handful of runs.
      for (j = 2; j <= numbers; j++) { v = sorted[j]; for (k = j - 1; k >= 1 && sorted[k] > v; k--) sorted[k + 1] = sorted[k]; sorted[k + 1] = v }
      if (numbers < count) { printf "figure: %s none in %d of %d runs %s goal %s missed\n", name, count - numbers, count, unit[name], goal[name]; continue }
      middle = numbers % 2 ? sorted[(numbers + 1) / 2] : (sorted[numbers / 2] + sorted[numbers / 2 + 1]) / 2
      line = sprintf("figure: %s %.2f %.2f %.2f %s", name, sorted[1], middle, sorted[numbers], unit[name])
      if (goal[name] == "") { print line " info"; continue }
      met = verdict(sprintf("%.2f", middle), goal[name])
      print line " goal " goal[name] " " (met == 1 ? "met" : met == 0 ? "missed" : "see-the-runs")
    }
  }' "${finished[@]/%//figures.txt}" | tee -a "$summary"

# Three runs of three: every third of every run's idle window against the timers' allowance.
awk '$1 == "figure:" && $2 ~ /^wakeups-idle-[0-9]$/ { windows++; if ($3 + 0 > most) most = $3 + 0; goal = $6
       if ($7 == "met") met++ }
     END { if (windows) printf "figure: wakeups-idle-windows %.2f %d-of-%d-met per-second-at-most goal %s %s\n",
             most, met, windows, goal, (met == windows ? "met" : "missed") }' "${finished[@]/%//figures.txt}" |
  tee -a "$summary"
! grep -q ' missed$' "$summary"
