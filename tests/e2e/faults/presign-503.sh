# The server is briefly overloaded when the recording uploads: it answers the first three presigns
# of the "me" channel with 503. The application's server client takes a 5xx for passing and sends
# the same request again after its own back-off (a random wait under 2, 4, then 8 s), its requests
# at least five seconds apart, so the upload completes within half a minute, with no wait the test
# has to fake or shorten: the server decides how many refusals there are, the client how long it
# waits between them (a Retry-After would change nothing: the client reads it only from refusals
# that name a wait). The first presign of the "them" channel is then refused outright (409), which
# the application does not try again on its own: the upload waits, failed, until the person
# chooses "Retry uploads" in the status menu, opened from the tray icon; the server takes that
# retry, and the path then goes on unchanged and checks both channels as always.
# Sourced by tests/e2e/drive through ORVIK_E2E_HOOKS (tests/e2e/run --fault presign-503).

# shellcheck source=tests/e2e/faults/common.sh
. "$here/faults/common.sh"

# The four refusals are this run's own; presign_refused_as_played counts them.
checks_expected_refusals=' POST /api/ruzovired/audio/presign (503|409)$'
# The application logs the refusal it does not try again as the failure it is.
checks_expected_errors='^[^:]*app\.log:[0-9]+:error \[upload\] upload: them failed .* HTTP 409'

# The refusals and the waits after them hold the uploads back by up to half a minute. The person's
# next meeting, ten minutes after this one, keeps the application polling its meetings every minute
# after this one began, and with each poll it reads its recordings again: the failed upload shows
# in the status menu within a minute.
play_scenario_with '.faults = {"unavailablePresigns": {"channel": "me", "times": 3},
  "refusedPresigns": {"channel": "them", "times": 1}} |
  .meeting.startsInSeconds += 30 |
  .followingMeeting = {"startsAfterSeconds": 600,
    "row": (.meeting.row | .externalId = "session-follow-up" | .title = "Follow-up with Example Ltd")}'

presign_refused_then_granted() {
  local refused_at granted_at
  step_begin "fault-presign-503"
  wait_for "the first refused presign" 180 server_logged "POST /api/ruzovired/audio/presign 503"
  refused_at=$(now_seconds)
  shoot "fault-presign-refused"
  wait_for "three refused presigns" 60 server_logged_times "POST /api/ruzovired/audio/presign 503" 3
  wait_for "a granted presign" 60 server_logged "POST /api/ruzovired/audio/presign 200"
  granted_at=$(now_seconds)
  step_pass "fault-presign-503" "granted $(awk -v a="$refused_at" -v b="$granted_at" \
    'BEGIN { printf "%.1f", b - a }') s after the first refusal"

  step_begin "fault-presign-retry"
  wait_for "the other channel's presign refused outright" 60 server_logged "POST /api/ruzovired/audio/presign 409"
  wait_for "the first channel finalized" 60 server_logged "POST /api/ruzovired/audio/finalize 200"
  from_status_menu "$app_pid" 120 "Retry uploads" click_retry_uploads
  shoot "fault-presign-retry-chosen"
  wait_for "both channels' presigns granted" 60 server_logged_times "POST /api/ruzovired/audio/presign 200" 2
  wait_for "both channels finalized" 60 server_logged_times "POST /api/ruzovired/audio/finalize 200" 2
  step_pass "fault-presign-retry" "the refused channel went up once \"Retry uploads\" was chosen"
}

# "Retry uploads" in the status menu: there once the upload failed.
click_retry_uploads() {
  click_word "$1" Retry
}

# The refusals as played, no more: the fourth try of the same presign went through, none was
# repeated by a later retry of the whole upload, and the refused channel was sent again only once
# the person asked.
presign_refused_as_played() {
  local refused
  refused=$(grep -cF "POST /api/ruzovired/audio/presign 503" "$run/server.log")
  [ "$refused" -eq 3 ] || fail "the server answered $refused presigns 503, not 3"
  refused=$(grep -cF "POST /api/ruzovired/audio/presign 409" "$run/server.log")
  [ "$refused" -eq 1 ] || fail "the server refused $refused presigns outright, not 1"
  [ "$(grep -cF "POST /api/ruzovired/audio/presign 200" "$run/server.log")" -eq 2 ] ||
    fail "the channels were presigned more than once each"
}

at_point stopped presign_refused_then_granted
at_point uploaded presign_refused_as_played
