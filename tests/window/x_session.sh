# SPDX-License-Identifier: MIT
# The X server, the game's end and a failed case, for the checks on a
# virtual X screen (x11_checks.sh, score_checks.sh): sourced, with the
# caller's `case_name`, `scratch`, `xvfb_pid` and `game_pid`.

# The case fails: what went wrong, and what the game said.
fail() {
  echo "FAILED ($case_name): $*" >&2
  [[ -s $scratch/game.err ]] && sed 's/^/  game: /' "$scratch/game.err" >&2
  exit 1
}

# An X server on a free display number.
start_x() {
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local n=
  read -r -t 10 n <&"$fd" || fail "Xvfb did not start"
  export DISPLAY=:$n
}

# Waits up to $1 seconds for the game to end; its status in $status.
await_end() {
  local tenths=$(($1 * 10))
  for _ in $(seq "$tenths"); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  kill -0 "$game_pid" 2>/dev/null && fail "the game still runs after $1 s"
  wait "$game_pid" 2>/dev/null
  status=$?
  game_pid=
}
