# The keyring is locked when the application starts: once signed in, the application is quit as a
# person quits it (SIGTERM asks it to), the login keyring is locked over the Secret Service, and the
# application is started again. The desktop asks for the keyring's password; the person declines.
# The application must then show the computer as not paired and delete nothing; once the keyring
# is unlocked (as gnome-keyring's login module unlocks it: with its password, over D-Bus) it must
# pair again from the items it kept, without a new sign-in, and the path goes on from there.
# Sourced by tests/e2e/drive through ORVIK_E2E_HOOKS (tests/e2e/run --fault keyring-locked).

# shellcheck source=tests/e2e/faults/common.sh
. "$here/faults/common.sh"

# The password scripts/with-keyring gave the login keyring.
keyring_password=orvik-test-keyring

keyring_tool() {
  "$here/keyring" "$@"
}

# The application's items in the keyring, by the "service" attribute it stores them under.
application_items() {
  keyring_tool items "$(sed -n '/<key>CFBundleIdentifier<\/key>/{n;s/.*<string>\(.*\)<\/string>.*/\1/p}' \
    "$run/bundle/Info.plist")"
}

unlock_prompts() {
  xdotool search --onlyvisible --name '^Unlock Login Keyring$' 2>/dev/null || true
}

unlock_prompt_shown() {
  [ -n "$(unlock_prompts)" ]
}

unlock_prompt_gone() {
  ! unlock_prompt_shown
}

# The person declines the desktop's request for the keyring's password.
decline_unlock_prompt() {
  local prompt
  prompt=$(unlock_prompts | tail -n1)
  [ -n "$prompt" ] || return 0
  # A prompt closing meanwhile is never activated: the wait for it is bounded.
  timeout 10 xdotool windowactivate --sync "$prompt" key Escape 2>/dev/null || true
}

keyring_is_locked() {
  keyring_tool locked
}

keyring_is_open() {
  ! keyring_tool locked
}

meetings_polled_more_than() {
  [ "$(grep -cF "GET /api/ruzovired/meetings 200" "$run/server.log")" -gt "$1" ]
}

no_second_registration() {
  if server_logged_times "/api/ruzovired/devices 201" 2; then
    fail "the application registered the computer again"
  fi
}

keyring_locked_at_launch() {
  local items status polls
  step_begin "fault-keyring-locked"
  items=$(application_items)
  [ -n "$items" ] || fail "the signed-in application keeps nothing in the keyring"
  kill -TERM "$app_pid"
  wait_for "the application to quit" 60 process_ended "$app_pid"
  status=0
  wait "$app_pid" || status=$?
  [ "$status" -eq 0 ] || fail "the application ended with status $status when asked to quit"
  keyring_tool lock
  keyring_is_locked || fail "the login keyring did not lock"

  start_app_again
  wait_for "the desktop's request for the keyring's password" 60 unlock_prompt_shown
  shoot "fault-keyring-unlock-prompt"
  decline_unlock_prompt
  wait_for "the password request to close" 30 unlock_prompt_gone
  wait_for "the application to find the keyring locked" 60 app_logged "credentials: keyring unreadable"
  wait_for "a window of the application" 60 app_window_shown "$app_pid"
  wait_until_settled "$app_pid"
  shoot "fault-keyring-not-paired"
  [ "$(application_items)" = "$items" ] || fail "the application's keyring items changed while it was locked"
  keyring_is_locked || fail "the keyring was unlocked behind the test's back"
  no_second_registration
  polls=$(grep -cF "GET /api/ruzovired/meetings 200" "$run/server.log")
  step_pass "fault-keyring-locked" "$(wc -l <<<"$items") items kept"

  step_begin "fault-keyring-unlocked"
  # The quit, the relaunch and the wait for the unlock held the path up, by minutes on a busy
  # machine: the meeting's time counts again from the first poll of the computer paired again.
  kill -USR1 "$server_pid"
  printf '%s' "$keyring_password" | keyring_tool unlock
  keyring_is_open || fail "the login keyring did not unlock with its password"
  # A request for the password the application made just before is answered as the first one.
  decline_unlock_prompt
  wait_for "the application to poll its meetings again" 120 meetings_polled_more_than "$polls"
  [ "$(application_items)" = "$items" ] || fail "the application's keyring items changed"
  no_second_registration
  # Setup was not finished before the quit, so it begins again at its welcome; a paired computer
  # goes from there to the permissions, with no sign-in on the way.
  wait_until_settled "$app_pid"
  onboarding_get_started "$app_pid"
  wait_for "the permissions card, past the sign-in" 30 window_shows_continue "$app_pid"
  wait_until_settled "$app_pid"
  shoot "fault-keyring-paired-again"
  step_pass "fault-keyring-unlocked"
}

at_point signed-in keyring_locked_at_launch
