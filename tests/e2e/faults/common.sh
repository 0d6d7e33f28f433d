# Helpers the fault runs share; each fault's hook file sources this one.

# Starts the application again as the desktop starts it, its log continuing the first one's.
start_app_again() {
  "$app" >>"$run/app.log" 2>&1 &
  app_pid=$!
  pids+=("$app_pid")
}

# Has the server play the path's scenario changed by a jq filter (called as the hook file is
# sourced, before the server starts). The meetings poll that brings the notes comes every minute
# only until the meeting starts, every five minutes after, so a fault that holds the path up moves
# the meeting's start later by as much.
play_scenario_with() {
  server_scenario="$output/scenario.json"
  jq "$1" "$here/scenario.json" >"$server_scenario"
}
