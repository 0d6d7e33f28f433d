# The application is killed with SIGKILL ten seconds into the recording, and the development server
# with it, as when a development run ends in a crash; both are started again, the server on the
# same ports over the state its predecessor kept. Launch recovery must keep the audio recorded
# before the kill, and that recording goes up as any finished one, to the restarted server: both
# channels reach it, decode, carry their tones and last about as long as the recording ran before
# the kill, and read back from the disk as the uploads' source. The rest of the path (the call's
# end, the auto-stop card) belongs to a recording that is no longer running, so this run takes the
# path over from the kill and ends it after the uploads and the notes.
# Sourced by tests/e2e/drive through ORVIK_E2E_HOOKS (tests/e2e/run --fault sigkill).

# shellcheck source=tests/e2e/faults/common.sh
. "$here/faults/common.sh"

killed_mid_recording() {
  local killed_at recorded details channel expected shortest longest
  step_begin "fault-sigkill"
  killed_at=$(now_seconds)
  kill -KILL "$app_pid" "$server_pid"
  recorded=$(awk -v a="$recording_started" -v b="$killed_at" 'BEGIN { printf "%.2f", b - a }')
  wait_for "the killed application to end" 30 process_ended "$app_pid"
  wait_for "the killed server to end" 30 process_ended "$server_pid"
  wait "$app_pid" "$server_pid" 2>/dev/null || true
  shoot "fault-sigkill-killed"

  start_server
  server_logged "carries on with the kept state" || fail "the restarted server did not carry on from the kept state"
  start_app_again
  wait_for "launch recovery to keep the killed recording" 60 app_logged "recovery: recovered=1 "
  shoot "fault-sigkill-restarted"
  step_pass "fault-sigkill" "killed after $recorded s of recording"

  step_begin "fault-sigkill-uploaded"
  wait_for "the availability report" 120 server_logged "POST /api/ruzovired/recordings 200"
  wait_for "both channels finalized" 180 server_logged_times "POST /api/ruzovired/audio/finalize 200" 2
  shoot "fault-sigkill-uploaded"
  # Each channel's audio goes to the disk in batches of 16 KiB of AAC (about 3.8 s at 32 kb/s), so
  # the batch still being filled dies with the process; everything written before it is kept, and
  # nothing after the kill can exist.
  shortest=$(awk -v r="$recorded" 'BEGIN { printf "%.2f", r - 4.5 }')
  longest=$(awk -v r="$recorded" 'BEGIN { printf "%.2f", r + 1 }')
  details=""
  for channel in me them; do
    case $channel in me) expected=440 ;; them) expected=660 ;; esac
    check_uploaded_channel "$output/uploads/$channel.aac" "$expected" "$shortest" "$longest"
    details+="$channel ${checked_seconds} s at ${checked_peak} Hz; "
  done
  step_pass "fault-sigkill-uploaded" "${details%; }"
  reach uploaded

  step_begin "fault-sigkill-notes"
  call_ends
  wait_for "the notes-ready notification" 240 notified_with_title "Notes ready"
  notified_with_title "Design review with Example Ltd" || fail "the notes-ready notification names another meeting"
  step_pass "fault-sigkill-notes"
  check_recording_read_back
  reach done
  report_summary
  exit 0
}

at_point ten-seconds killed_mid_recording
