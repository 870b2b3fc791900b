#!/usr/bin/env bash
# The window build on a virtual X screen (Xvfb), where faults of the real
# desktop show: the error box and the signals that end the game, the window
# closed from outside.
#
#   x11_checks.sh GAME DATA_DIR CASE
#
# Each case starts an X server of its own (no window manager unless the
# case says so) and the game in a scratch copy of DATA_DIR.
set -uo pipefail

game=$(realpath "$1")
data=$(realpath "$2")
case_name=$3

scratch=$(mktemp -d)
xvfb_pid=
game_pid=
cleanup() {
  [[ -n $game_pid ]] && kill -KILL "$game_pid" 2>/dev/null
  local left
  left=$(left_in_scratch)
  [[ -n $left ]] && kill -KILL $left 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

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

copy_data() {
  mkdir -p "$scratch/data"
  cp "$data"/* "$scratch/data/"
}

start_game() {
  (cd "$scratch/data" && SDL_AUDIODRIVER=dummy exec "$game" "$@" >"$scratch/game.out" 2>"$scratch/game.err") &
  game_pid=$!
}

# The id of the top-level window titled Skylance (the game's or its box).
find_window() {
  local w=
  for _ in $(seq 100); do
    w=$(xwininfo -root -tree 2>/dev/null | awk '/"Skylance"/ { print $1; exit }')
    [[ -n $w ]] && { echo "$w"; return 0; }
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

windows_left() { xwininfo -root -tree 2>/dev/null | grep -c '"Skylance"'; }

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

# Processes still running in this case's data folder (the game's box
# among them: a child of the game is reparented when the game dies).
left_in_scratch() {
  local p
  for p in /proc/[0-9]*; do
    [[ $(readlink "$p/cwd" 2>/dev/null) == "$scratch/data" ]] && echo "${p#/proc/}"
  done
}

case $case_name in
  box-closed | box-terminated | box-game-killed)
    start_x
    copy_data
    rm "$scratch/data/play0.spr"  # a bad data file: the game ends with the box up
    start_game
    box=$(find_window) || fail "no error box appeared"
    case $case_name in
      box-closed) xdotool key --window "$box" Return ;;  # the box's button has the focus
      box-terminated) kill -TERM "$game_pid" ;;
      box-game-killed) kill -KILL "$game_pid" ;;
    esac
    await_end 5
    want=1
    [[ $case_name == box-game-killed ]] && want=137
    [[ $status -eq $want ]] || fail "status $status, want $want"
    sleep 0.3
    [[ $(windows_left) -eq 0 ]] || fail "the box is still on screen"
    [[ -z $(left_in_scratch) ]] || fail "the box's process outlived the game"
    grep -q "play0.spr: file is missing" "$scratch/game.err" || fail "no message on the standard error"
    ;;
  *)
    echo "x11_checks.sh: no case $case_name" >&2
    exit 2
    ;;
esac
echo "$case_name: all well"
