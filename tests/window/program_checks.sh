#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window build's program as a user starts it: its command line, where
# it finds its data files, and what it says without a display.
#
#   program_checks.sh GAME DATA_DIR
set -uo pipefail

game=$(realpath "$1")
data=$(realpath "$2")
scratch=$(mktemp -d)
started=()
trap 'for p in "${started[@]}"; do kill -KILL "$p" 2>/dev/null; done; rm -rf "$scratch"' EXIT
failures=0

fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}

# run NAME WANTED_STATUS [ENV=VALUE...] -- ARGS...: runs the game from / with
# its output in $scratch/NAME.out, .err; checks the status.
run() {
  local name=$1 want=$2
  shift 2
  local envs=()
  while [[ $# -gt 0 && $1 != -- ]]; do
    envs+=("$1")
    shift
  done
  shift
  (cd / && env "${envs[@]}" timeout 10 "$game_copy" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err")
  local status=$?
  [[ $status -eq $want ]] || fail "$name: status $status, want $want ($(head -c 300 "$scratch/$name.err"))"
}

# Waits (60 s at most) until the game $1 plays: it has shown its first
# frame, so that its replay's part is open, or it has said in $2 (its
# standard error) that it does not record. A signal before then would find
# the game still starting; a fixed sleep is too short on a busy machine.
await_playing() {
  local pid=$1 err=$2
  for _ in $(seq 600); do
    kill -0 "$pid" 2>/dev/null || return 1
    [[ -n $(find "/proc/$pid/fd" -lname '*.replay.part' -print -quit 2>/dev/null) ]] && return 0
    grep -q "not recording this run" "$err" 2>/dev/null && return 0
    sleep 0.1
  done
  return 1
}

# An installed tree somewhere new: bin/skylance and share/skylance/.
mkdir -p "$scratch/tree/bin" "$scratch/tree/share/skylance" "$scratch/own"
cp "$game" "$scratch/tree/bin/skylance"
cp "$data"/* "$scratch/tree/share/skylance/"
cp "$data"/* "$scratch/own/"
game_copy=$scratch/tree/bin/skylance
# The caller's sanitizer options stand, less the leak check at the end.
no_leak_check="ASAN_OPTIONS=${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0"
quiet=(SDL_AUDIODRIVER=dummy "$no_leak_check" XDG_CONFIG_HOME="$scratch/config"
  XDG_STATE_HOME="$scratch/state")

# ---- the command line ----
run help 0 -- --help
head -n 1 "$scratch/help.out" | grep -q '^Usage: skylance' || fail "--help: no usage line"
for word in --fullscreen --window --data --version 'Exit status' 'arrow keys'; do
  grep -q -- "$word" "$scratch/help.out" || fail "--help does not mention $word"
done
run version 0 -- --version
grep -Eq '^skylance [0-9]+\.[0-9]+\.[0-9]+$' "$scratch/version.out" || fail "--version: $(cat "$scratch/version.out")"
run bad_option 2 -- --fly
[[ $(wc -l <"$scratch/bad_option.err") -eq 1 ]] && grep -q "'--fly'" "$scratch/bad_option.err" ||
  fail "an unknown option: $(cat "$scratch/bad_option.err")"
run data_without_folder 2 -- --data

# ---- the data files ----
# Nowhere to be found: the folders looked in, and how to fix it.
rm -rf "$scratch/tree/share/skylance"
run no_data 1 "${quiet[@]}" -- --window
for folder in / "$scratch/tree/share/skylance" "$scratch/tree/bin/data"; do
  grep -qx "  $folder" "$scratch/no_data.err" || fail "the message does not name $folder: $(cat "$scratch/no_data.err")"
done
grep -q -- "--data DIR" "$scratch/no_data.err" && grep -q SKYLANCE_DATA "$scratch/no_data.err" ||
  fail "the message does not say how to fix it"
run bad_data_option 1 "${quiet[@]}" -- --data "$scratch/nowhere"
grep -qx "  $scratch/nowhere" "$scratch/bad_data_option.err" || fail "--data: the folder is not named"
mkdir -p "$scratch/tree/share/skylance"
cp "$data"/* "$scratch/tree/share/skylance/"

# Found: the game plays (on SDL's dummy display, asked for by name) until
# it is asked to end (TERMS=N: by N SIGTERMs 10 ms apart; 1 unless set).
plays() {
  local name=$1
  shift
  (cd / && exec env SDL_VIDEODRIVER=dummy "${quiet[@]}" "$@" >"$scratch/$name.out" 2>"$scratch/$name.err") &
  local pid=$!
  started+=("$pid")
  if ! await_playing "$pid" "$scratch/$name.err"; then
    kill -0 "$pid" 2>/dev/null && fail "$name: the game shows nothing after a minute" && return
    wait "$pid"
    fail "$name: the game ended at once with status $? ($(head -c 300 "$scratch/$name.err"))"
    return
  fi
  kill -TERM "$pid"
  for ((i = 1; i < ${TERMS:-1}; i++)); do
    sleep 0.01
    kill -TERM "$pid" 2>/dev/null
  done
  wait "$pid"
  local status=$?
  [[ $status -eq 0 ]] || fail "$name: status $status after a polite kill"
}
plays installed_tree "$game_copy"
rm -rf "$scratch/tree/share/skylance"
plays environment SKYLANCE_DATA="$scratch/own" "$game_copy"
plays option "$game_copy" --data "$scratch/own"
mkdir -p "$scratch/build"
cp "$game" "$scratch/build/skylance"
cp -r "$scratch/own" "$scratch/build/data"
plays beside_a_build "$scratch/build/skylance"

# ---- SIGTERMs while the game ends (GNU timeout signals the game, then its
# group): they change nothing, the game ends well, its replay finished ----
rm -rf "$scratch/state"
TERMS=4 plays terminated_four_times "$game_copy" --data "$scratch/own"
replays=("$scratch/state/skylance/replays"/*)
[[ ${#replays[@]} -eq 1 && ${replays[0]} == *.replay ]] ||
  fail "after four SIGTERMs the replays folder holds: ${replays[*]##*/}"

# ---- a file-size limit: the replay's write fails, said once; the game plays on ----
# (Its standard error through a pipe, whose reader has no limit.)
(cd / && exec env SDL_VIDEODRIVER=dummy "${quiet[@]}" bash -c 'ulimit -f 0 && exec "$0" --data "$1"' \
  "$game_copy" "$scratch/own" >/dev/null 2> >(cat >"$scratch/file_size_limit.err")) &
limited=$!
started+=("$limited")
await_playing "$limited" "$scratch/file_size_limit.err" || fail "under a file-size limit: the game does not play"
kill -TERM "$limited"
wait "$limited"
status=$?
wait
[[ $status -eq 0 ]] || fail "under a file-size limit: status $status ($(head -c 300 "$scratch/file_size_limit.err"))"
[[ $(grep -c "not recording this run: .*File too large" "$scratch/file_size_limit.err") -eq 1 ]] ||
  fail "the file-size limit is not said once: $(head -c 300 "$scratch/file_size_limit.err")"
empty=$(find "$scratch/state/skylance/replays" -type f -empty)
[[ -z $empty ]] || fail "under a file-size limit the run left empty files: ${empty##*/}"

# ---- a damaged settings file: each bad line said once, the rest kept ----
mkdir -p "$scratch/config/skylance"
printf 'volume = 40\nspeed = 11\nfullscreen = maybe\n\001\002 junk\nwindow_size = 10x10\n' \
  >"$scratch/config/skylance/settings"
plays damaged_settings XDG_CONFIG_HOME="$scratch/config" "$game_copy" --data "$scratch/own"
for said in "line 2: there is no setting 'speed'" "line 3: 'maybe' does not fit fullscreen" \
  "line 4: '?? junk' is not \"name = value\"" "line 5: '10x10' does not fit window_size"; do
  [[ $(grep -cF "$said" "$scratch/damaged_settings.err") -eq 1 ]] ||
    fail "the damaged settings: '$said' not said once: $(cat "$scratch/damaged_settings.err")"
done
grep -qx "volume = 40" "$scratch/config/skylance/settings" || fail "the good line of the damaged file is lost"

# ---- a settings file that is no settings file: a few lines named, the rest counted ----
mkdir -p "$scratch/binary/skylance"
head -c 65536 "$scratch/own/mugi.pcx" >"$scratch/binary/skylance/settings"
plays binary_settings XDG_CONFIG_HOME="$scratch/binary" "$game_copy" --data "$scratch/own"
[[ $(grep -c "binary/skylance/settings: line .* (left out)" "$scratch/binary_settings.err") -eq 5 ]] &&
  [[ $(grep -c "binary/skylance/settings: [0-9]* more lines that do not fit left out" "$scratch/binary_settings.err") -eq 1 ]] &&
  [[ $(wc -l <"$scratch/binary_settings.err") -le 7 ]] ||
  fail "the binary settings: $(wc -l <"$scratch/binary_settings.err") lines: $(head -c 600 "$scratch/binary_settings.err")"

# ---- a settings file longer than any: said, read in part, never written over ----
mkdir -p "$scratch/long/skylance"
{ for i in $(seq 3000); do echo "# a comment of the player's, line $i"; done; echo "volume = 40"; } \
  >"$scratch/long/skylance/settings"
cp "$scratch/long/skylance/settings" "$scratch/long_settings.before"
plays long_settings XDG_CONFIG_HOME="$scratch/long" "$game_copy" --data "$scratch/own"
grep -q "settings: longer than 64 KiB: only its first lines are read, and the game will not write over it" \
  "$scratch/long_settings.err" || fail "the long settings: $(head -c 300 "$scratch/long_settings.err")"
cmp -s "$scratch/long/skylance/settings" "$scratch/long_settings.before" || fail "the long settings were written over"

# ---- eight games ending at once, one settings folder: each writes the file
# whole through a name of its own, none fails, nothing is left beside it ----
rm -rf "$scratch/shared"
mkdir -p "$scratch/shared/skylance"
# A link at a name a writer once reused leads nowhere now.
echo "not the settings" >"$scratch/elsewhere"
ln -s "$scratch/elsewhere" "$scratch/shared/skylance/settings.new"
games=()
for n in 1 2 3 4 5 6 7 8; do
  (cd / && exec env SDL_VIDEODRIVER=dummy "${quiet[@]}" XDG_CONFIG_HOME="$scratch/shared" "$game_copy" \
    --data "$scratch/own" >/dev/null 2>"$scratch/together_$n.err") &
  games+=("$!")
  started+=("$!")
done
for n in 1 2 3 4 5 6 7 8; do
  await_playing "${games[$((n - 1))]}" "$scratch/together_$n.err" || fail "game $n of eight does not play"
done
kill -TERM "${games[@]}"
for n in 1 2 3 4 5 6 7 8; do
  wait "${games[$((n - 1))]}" || fail "game $n of eight ended with status $?"
  [[ -s $scratch/together_$n.err ]] && fail "game $n of eight said: $(head -c 300 "$scratch/together_$n.err")"
done
grep -q "^gamepad = " "$scratch/shared/skylance/settings" || fail "the shared settings: $(cat "$scratch/shared/skylance/settings")"
left=$(cd "$scratch/shared/skylance" && ls -A | grep -vx -e settings -e settings.new)
[[ -z $left ]] || fail "beside the shared settings: $left"
[[ $(cat "$scratch/elsewhere") == "not the settings" ]] || fail "the settings went through a link out of the folder"

# ---- HOME relative or unset (and no XDG folders): one rule for the settings
# and the replays: nothing kept under the current folder, each said once ----
for home in relative unset; do
  mkdir -p "$scratch/cwd_$home"
  if [[ $home == relative ]]; then set_home=(HOME=rel-home); else set_home=(-u HOME); fi
  (cd "$scratch/cwd_$home" && exec env -u XDG_CONFIG_HOME -u XDG_STATE_HOME "${set_home[@]}" SDL_VIDEODRIVER=dummy \
    SDL_AUDIODRIVER=dummy "$no_leak_check" "$game_copy" --data "$scratch/own" \
    >/dev/null 2>"$scratch/home_$home.err") &
  pid=$!
  started+=("$pid")
  await_playing "$pid" "$scratch/home_$home.err" || fail "HOME $home: the game does not play"
  kill -TERM "$pid"
  wait "$pid" || fail "HOME $home: status $?"
  [[ -z $(ls -A "$scratch/cwd_$home") ]] || fail "HOME $home: files under the current folder: $(ls -AR "$scratch/cwd_$home")"
  [[ -e $scratch/own/rel-home ]] && fail "HOME $home: files under the data folder: $(ls -AR "$scratch/own/rel-home")"
  rm -rf "$scratch/own/rel-home"
  [[ $(grep -c "settings are not kept" "$scratch/home_$home.err") -eq 1 &&
    $(grep -c "not recording this run" "$scratch/home_$home.err") -eq 1 &&
    $(wc -l <"$scratch/home_$home.err") -eq 2 ]] || fail "HOME $home said: $(head -c 400 "$scratch/home_$home.err")"
done

# ---- no display ----
run no_display 1 -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "${quiet[@]}" -- --data "$scratch/own"
[[ $(wc -l <"$scratch/no_display.err") -eq 1 ]] && grep -q "no display" "$scratch/no_display.err" ||
  fail "without a display: $(cat "$scratch/no_display.err")"

# Nothing is made before the window opens: not the settings, not the
# replays folder (a scratch home with no XDG folders named, listed before and
# after).
mkdir -p "$scratch/home"
before=$(find "$scratch/home" | sort)
run no_display_home 1 -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER -u XDG_CONFIG_HOME -u XDG_STATE_HOME \
  HOME="$scratch/home" SDL_AUDIODRIVER=dummy "$no_leak_check" -- --data "$scratch/own"
after=$(find "$scratch/home" | sort)
[[ $before == "$after" ]] || fail "a run without a display made: $(comm -13 <(echo "$before") <(echo "$after"))"

# ---- one voice: every message begins "skylance: " ----
for said in bad_option data_without_folder damaged_settings no_display; do
  [[ -s $scratch/$said.err ]] && ! grep -qv '^skylance: ' "$scratch/$said.err" ||
    fail "$said: a line not begun with 'skylance: ': $(cat "$scratch/$said.err")"
done
for said in no_data bad_data_option; do
  head -n 1 "$scratch/$said.err" | grep -q '^skylance: the data files ' ||
    fail "$said: the message does not begin with 'skylance: ': $(cat "$scratch/$said.err")"
done

[[ $failures -eq 0 ]] && echo "the program's command line, data folders and display: all well"
exit $((failures > 0))
