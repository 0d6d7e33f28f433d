# Checks of tests/e2e/drive beyond what its steps wait for: that the upload went out under the
# authorization minted before anything was recorded, that the finished meeting leaves exactly its
# own files behind, that no log holds an error line, and that no secret reached a log, a
# notification or the screen. Sourced by drive; each check is a step of its own and ends the run
# through `fail` naming what it found. Expects $run, $output, $here and the XDG folders drive
# exports; the development server was started with "--secrets $run/secrets". A run whose path is
# meant to leave other traces (a refused request, a recovered recording) redefines the check it
# changes in its hook file, which drive sources after this one.

# The application's folders under the run's private home.
checks_bundle_id=ai.brenvale.ruzovired
checks_recordings() {
  echo "$XDG_DATA_HOME/$checks_bundle_id/recordings"
}

checks_meeting_title() {
  python3 -c 'import json, sys; print(json.load(open(sys.argv[1]))["meeting"]["row"]["title"])' \
    "$here/scenario.json"
}

# The authorization the server minted for the meeting is the one the ledger and the recording hold,
# it was minted before the recording's first byte, and both channels' presign and finalize
# presented it. Run once both channels are finalized.
check_upload_authorization() {
  local problems
  step_begin "check-authorization"
  problems=$("$here/recordings-state" authorization "$(checks_recordings)" "$here/scenario.json" \
    "$run/server.log" "$XDG_STATE_HOME/$checks_bundle_id/Logs/ruzovired.log" 2>&1) ||
    fail "the upload's authorization: $problems"
  step_pass "check-authorization" "$problems"
}

# What the finished, uploaded and announced meeting leaves in the recordings folder: its one
# recording, bound, uploaded and announced, the ledger with its authorization alone, its consent
# decision, no owed request and no plain copy in the spool. The last writes (the notes stamp) may
# still be on their way when the notification shows, so the state is given a little while.
check_state_left() {
  local problems deadline=$((SECONDS + $(patience 30)))
  step_begin "check-state-left"
  until problems=$("$here/recordings-state" left "$(checks_recordings)" "$here/scenario.json" \
    "$output/uploads" 2>&1); do
    [ "$SECONDS" -lt "$deadline" ] || fail "the recordings folder after the run: $problems"
    sleep 0.5
  done
  step_pass "check-state-left" "$problems"
}

# A test build runs no updater (drive's bundle names the "dev" update channel): the application
# says so as it starts, and its status menu (open, in menu_window) shows, in place of "Check for
# updates…", a line saying where its updates come from, which a click does not choose: the menu
# stays open and no update check begins.
check_update_row_of_test_build() {
  local text
  app_logged "updater off: test build (ORVIKUpdateChannel)" ||
    fail "the application did not say that its test build runs no updater"
  text=$(ocr_text "$menu_window")
  [[ "$text" == *"updates come from the Orvik team"* && "$text" != *"Check for updates"* ]] ||
    fail "the status menu shows no test-build line in place of \"Check for updates…\": $text"
  click_word "$menu_window" "Test" || fail "the status menu's test-build line could not be clicked"
  wait_for "a still status menu after the click" 30 window_settled "$menu_window"
  [ "$(status_menu_of "$1")" = "$menu_window" ] ||
    fail "a click on the test-build line closed the status menu, as a chosen entry does"
  ! grep -qE 'no updater runs|^(notice|error|fault) \[updates' "$run/app.log" ||
    fail "the click on the test-build line reached the updater: $(grep -E 'updater|\[updates' "$run/app.log" | tail -n1)"
  step_pass "14-check-for-updates" "a test build: \"Test build · updates come from the Orvik team\" is not chosen"
}

# The recording key from the keyring: its 32 bytes on standard output.
checks_recording_key() {
  secret-tool lookup service "$checks_bundle_id.recording-key" account recording-aes-256 2>/dev/null || true
}

# The recording read back from the recordings folder as the application stored it, before the run's
# end removes it: both channels open with the recording key, decode to their ends and carry their
# tones; each lasts at least as long as its upload (cut from it) and no longer than the time since
# its capture began. Each upload is the channel's sound with a quarter second of the silence after
# it (the whole channel when it sounds to its end), give or take a frame and a 50 ms window of
# rounding at either end. Expects recording_started and the uploads' lengths (uploaded_seconds).
check_recording_read_back() {
  local key="$run/recording-key" opened="$run/read-back" said channel expected longest sound cut details=""
  step_begin "check-read-back"
  mkdir -p "$opened"
  checks_recording_key >"$key"
  said=$("$here/recordings-state" open "$(checks_recordings)" "$here/scenario.json" "$key" "$opened" 2>&1) ||
    { rm -f "$key"; fail "the recording read back: $said"; }
  rm -f "$key"
  longest=$(awk -v a="$recording_started" -v b="$(now_seconds)" 'BEGIN { printf "%.2f", b - a + 1 }')
  for channel in me them; do
    case $channel in me) expected=440 ;; them) expected=660 ;; esac
    check_channel_audio "the recorded $channel channel" "$opened/$channel.aac" "$expected" \
      "${uploaded_seconds[$channel]}" "$longest"
    sound=$checked_sound
    cut=$(awk -v s="${sound:-$checked_seconds}" -v l="$checked_seconds" \
      'BEGIN { c = s + 0.25; printf "%.2f", (c < l ? c : l) }')
    awk -v u="${uploaded_seconds[$channel]}" -v c="$cut" 'BEGIN { d = u - c; exit !(d <= 0.15 && d >= -0.15) }' ||
      fail "the $channel upload lasts ${uploaded_seconds[$channel]} s; its recorded sound with the silence kept after it, $cut s"
    details+="$channel ${checked_seconds} s at ${checked_peak} Hz, sound ${sound:-to the end}; "
  done
  rm -rf "$opened"
  step_pass "check-read-back" "$said; ${details%; }"
}

# Every log of the run: the application's standard error (its system log lands there when no
# journal listens), the second launch's, the application's own log files, the development
# server's, the notification daemon's and what the desktop was asked to open.
checks_log_files() {
  local name
  for name in app.log app-callback.log server.log dunst.log notifications.log opened.log; do
    [ -f "$run/$name" ] && echo "$run/$name"
  done
  [ -d "$XDG_STATE_HOME/$checks_bundle_id" ] && find "$XDG_STATE_HOME/$checks_bundle_id" -type f
  return 0
}

# No line of the application's logs at error or fault level and no crash report, no request the
# development server refused or failed, and no failure of the notification daemon: on the path a
# person walks nothing goes wrong. A fault run that makes the server refuse requests on purpose
# names them in checks_expected_refusals (an extended regular expression of server log lines) and
# counts them itself; the errors the application logs for them it names in checks_expected_errors
# (the same, of the application's log lines).
check_logs_clean() {
  local found
  step_begin "check-logs"
  found=$(grep -HnE '^(error|fault) \[' "$run/app.log" "$run/app-callback.log" 2>/dev/null |
    grep -vE "${checks_expected_errors:-^$}" | head -n5 || true)
  [ -z "$found" ] || fail "the application logged errors: $found"
  found=$(find "$XDG_STATE_HOME/$checks_bundle_id" -name 'crash*' -size +0 2>/dev/null | head -n1)
  [ -z "$found" ] || fail "the application left a crash report: $found"
  found=$(grep -nE '^orvik-dev-server: ((GET|POST|PUT|PATCH|DELETE) .* [45][0-9][0-9]|realtime join .* unknown-token)$' \
    "$run/server.log" | grep -vE "${checks_expected_refusals:-^$}" | head -n5 || true)
  [ -z "$found" ] || fail "the development server refused or failed requests: $found"
  # An answer nobody scripted would reach the person as an error of its own.
  found=$(checks_log_files | xargs grep -lF "not_scripted" 2>/dev/null | head -n1 || true)
  [ -z "$found" ] || fail "a log met an answer nobody scripted: $found"
  found=$(grep -nE '^(CRITICAL|ERROR)' "$run/dunst.log" | head -n5 || true)
  [ -z "$found" ] || fail "the notification daemon failed: $found"
  step_pass "check-logs"
}

# The secrets of the run, one a line: what the development servers handed out (tokens, device
# secrets, upload signatures) and what the application keeps in the keyring (its tokens and
# device secret, and the recording key in hexadecimal and base64, as a log would show bytes).
checks_secrets() {
  local account file found key="$run/recording-key"
  [ -s "$run/secrets" ] || fail "the development server wrote down no secrets"
  # A run that restarted the server has one file of its secrets per later start.
  for file in "$run/secrets" "$run"/secrets-*; do
    if [ -f "$file" ]; then
      cut -d' ' -f2- "$file"
    fi
  done
  for account in access_token refresh_token device_secret; do
    found=$(secret-tool search --all --unlock account "$account" 2>/dev/null | sed -n 's/^secret = //p' || true)
    [ -n "$found" ] || fail "the keyring holds no $account"
    echo "$found"
  done
  secret-tool lookup service "$checks_bundle_id.recording-key" account recording-aes-256 >"$key" 2>/dev/null ||
    true
  [ "$(stat -c %s "$key")" -eq 32 ] || fail "the keyring holds no recording key of 32 bytes"
  od -An -v -tx1 <"$key" | tr -d ' \n'
  echo
  od -An -v -tx1 <"$key" | tr -d ' \n' | tr 'a-f' 'A-F'
  echo
  base64 -w0 <"$key" | tr -d '='
  echo
  base64 -w0 <"$key" | tr -d '=' | tr '+/' '-_'
  echo
  rm -f "$key"
}

# No secret in any log of the run or anywhere in the application's files outside the keyring and
# the sealed recordings, in any notification, nor in the text of any screenshot (read with
# tesseract; see tests/e2e/screen-text).
check_no_secret_shown() {
  local secrets files leaked
  step_begin "check-secrets"
  secrets="$run/all-secrets"
  checks_secrets >"$secrets.found"
  awk 'length($0) >= 16' "$secrets.found" | sort -u >"$secrets"
  files=$(
    checks_log_files
    find "$XDG_CONFIG_HOME" "$XDG_DATA_HOME" "$XDG_STATE_HOME" "$XDG_CACHE_HOME" -type f \
      ! -path '*/keyrings/*' ! -name '*.aenc' ! -name '*.sealed' 2>/dev/null
  )
  leaked=$(xargs -d '\n' grep -lF -f "$secrets" -- <<<"$files" || true)
  [ -z "$leaked" ] || fail "a secret is written in: $(tr '\n' ' ' <<<"$leaked")"
  mkdir -p "$output/screen-text"
  leaked=$("$here/screen-text" "$secrets" "$output/screen-text" "$(checks_meeting_title)" "$output"/*.png) ||
    fail "the screenshots: $leaked"
  step_pass "check-secrets" "$(wc -l <"$secrets") secrets; $leaked"
}
