# The server is briefly overloaded when the recording uploads: it answers the first three presigns
# of the "me" channel with 503. The application's server client takes a 5xx for passing and sends
# the same request again after its own back-off (a random wait under 2, 4, then 8 s), its requests
# at least five seconds apart, so the upload completes within half a minute, with no wait the test
# has to fake or shorten: the server decides how many refusals there are, the client how long it
# waits between them (a Retry-After would change nothing: the client reads it only from refusals
# that name a wait). The path then goes on unchanged and checks both channels as always.
# Sourced by tests/e2e/drive through ORVIK_E2E_HOOKS (tests/e2e/run --fault presign-503).

# shellcheck source=tests/e2e/faults/common.sh
. "$here/faults/common.sh"

# The three refusals are this run's own; presign_refused_three_times counts them.
checks_expected_refusals=' POST /api/ruzovired/audio/presign 503$'

# The refusals and the waits after them hold the uploads back by up to half a minute.
play_scenario_with '.faults = {"unavailablePresigns": {"channel": "me", "times": 3}} |
  .meeting.startsInSeconds += 30'

presign_refused_then_granted() {
  local refused_at granted_at
  step_begin "fault-presign-503"
  wait_for "the first refused presign" 180 server_logged "POST /api/ruzovired/audio/presign 503"
  refused_at=$(now_seconds)
  shoot "fault-presign-refused"
  wait_for "three refused presigns" 60 server_logged_times "POST /api/ruzovired/audio/presign 503" 3
  wait_for "a granted presign" 60 server_logged "POST /api/ruzovired/audio/presign 200"
  granted_at=$(now_seconds)
  wait_for "both channels' presigns granted" 60 server_logged_times "POST /api/ruzovired/audio/presign 200" 2
  step_pass "fault-presign-503" "granted $(awk -v a="$refused_at" -v b="$granted_at" \
    'BEGIN { printf "%.1f", b - a }') s after the first refusal"
}

# Three refusals, no more: the fourth try of the same presign went through, none was repeated by a
# later retry of the whole upload.
presign_refused_three_times() {
  local refused
  refused=$(grep -cF "POST /api/ruzovired/audio/presign 503" "$run/server.log")
  [ "$refused" -eq 3 ] || fail "the server refused $refused presigns, not 3"
  [ "$(grep -cF "POST /api/ruzovired/audio/presign 200" "$run/server.log")" -eq 2 ] ||
    fail "the channels were presigned more than once each"
}

at_point stopped presign_refused_then_granted
at_point uploaded presign_refused_three_times
