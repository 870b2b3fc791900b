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

# An X server on a free display number. -noreset: by default the server
# resets itself whenever its last client leaves (xwininfo's probe, or the
# game between two starts), and a client that connects during that reset is
# dropped, so the game would find "no display" on a server that just answered.
start_x() {
  exec {fd}<> <(:)
  Xvfb -displayfd "$fd" -screen 0 1280x1024x24 -nolisten tcp -noreset >"$scratch/xvfb.log" 2>&1 &
  xvfb_pid=$!
  local n=
  read -r -t 10 n <&"$fd" || fail "Xvfb did not start"
  export DISPLAY=:$n
  # The server has named its display; the checks start once it answers.
  await_true 10 xwininfo -root >/dev/null 2>&1 || fail "Xvfb on :$n does not answer"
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

# Waits up to $1 seconds until the command after it succeeds: for what a
# check needs to see, rather than a fixed sleep that a busy machine outlasts.
await_true() {
  local tenths=$(($1 * 10))
  shift
  for _ in $(seq "$tenths"); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# Whether the game plays: it has shown its first frame, so that its replay's
# part is open, or it has said that it does not record.
game_plays() {
  [[ -n $(find "/proc/$game_pid/fd" -lname '*.replay.part' -print -quit 2>/dev/null) ]] ||
    grep -q "not recording this run" "$scratch/game.err" 2>/dev/null
}
