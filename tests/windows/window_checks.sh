# SPDX-License-Identifier: MIT
# The window build under Wine on a virtual X screen (sourced by
# tests/windows/run, which sets game, work, linux_run, linux_data, pass and
# fail). Each check is bounded; a game left running is ended.
profile="$WINEPREFIX/drive_c/users/$USER"
replays="$profile/AppData/Local/Skylance/replays"
settings="$profile/AppData/Roaming/Skylance/settings"
log="$profile/AppData/Local/Skylance/skylance.log"
export SDL_AUDIODRIVER=dummy  # no sound card here: no waiting for one

# Starts skylance.exe with the arguments given, in the background.
start_game() {
  (cd "$work" && exec timeout 180 wine "$game/skylance.exe" "$@" >"$work/game.out" 2>"$work/game.err") &
  game_pid=$!
}

# Waits up to $1 seconds for the game to end; its status in $status.
await_end() {
  status=
  for _ in $(seq $(($1 * 10))); do
    kill -0 "$game_pid" 2>/dev/null || break
    sleep 0.1
  done
  if kill -0 "$game_pid" 2>/dev/null; then
    kill "$game_pid" 2>/dev/null
    status=timeout
  fi
  wait "$game_pid" 2>/dev/null && status=${status:-0} || status=${status:-$?}
  game_pid=
}

# The X window of the given title, once it is mapped (up to 30 s).
find_window() {
  local id
  for _ in $(seq 300); do
    id=$(xdotool search --onlyvisible --name "^$1\$" 2>/dev/null | head -1)
    [ -n "$id" ] && { echo "$id"; return 0; }
    sleep 0.1
  done
  return 1
}

# Waits up to 60 s for the game's first presentation (its replay's part
# is made then): keys pressed before it would be lost on a busy machine.
await_playing() {
  local parts
  for _ in $(seq 600); do
    parts=("$replays"/*.replay.part)  # (nullglob)
    [ ${#parts[@]} -gt 0 ] && return 0
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

geometry() { xwininfo -id "$1" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }'; }

lines() { wc -l <"$1" 2>/dev/null || echo 0; }

# The frames a run of the runner presents (its trace's "frame"s), one a line.
# Its status is the runner's.
runner_frames() {
  local rc=0
  (cd "$work" && timeout 300 "$linux_run" --data "$linux_data" "$@" --trace "$work/frames.jsonl" >/dev/null) || rc=$?
  sed 's/.*"frame":"\([0-9a-f]*\)".*/\1/' "$work/frames.jsonl"
  return $rc
}

# ---- a replay watched: the runner's frames -------------------------------------------------
python3 "$here/make_keys.py" replay 9001 1500 "$digest" >"$work/watch.replay"
runner_frames --replay watch.replay >"$work/watch.runner"
SKYLANCE_FRAME_HASHES="$work/watch.hashes" start_game --replay watch.replay --speed 4
await_end 120
if [ "$status" != 0 ]; then
  fail "watching a replay: status $status: $(head -c 300 "$log")"
elif [ "$(lines "$work/watch.runner")" -lt 1500 ] || ! cmp -s "$work/watch.hashes" "$work/watch.runner"; then
  fail "watching a replay: $(lines "$work/watch.hashes") frames presented, $(lines "$work/watch.runner") by the runner: $(cmp "$work/watch.hashes" "$work/watch.runner" 2>&1 | head -1)"
else
  pass "watching a replay: all $(lines "$work/watch.hashes") presented frames are the runner's"
fi

# ---- a live run with keys, its replay on Linux; F11; the hold on focus loss --------------
rm -rf "$replays"
SKYLANCE_FRAME_HASHES="$work/live.hashes" start_game --window
if window=$(find_window Skylance); then
  xdotool windowfocus "$window" 2>/dev/null
  sleep 1
  import -window root "$work/title.png" 2>/dev/null || true
  xdotool key --delay 200 Return
  sleep 0.5
  xdotool keydown Right keydown space
  sleep 1
  xdotool keyup space key --delay 150 space space space Up Up Down
  xdotool keyup Right
  import -window root "$work/play.png" 2>/dev/null || true

  # F11: the whole screen, and back.
  read -r w0 h0 <<<"$(geometry "$window")"
  xdotool key F11
  sleep 1.5
  read -r w1 h1 <<<"$(geometry "$window")"
  xdotool key F11
  sleep 1.5
  read -r w2 h2 <<<"$(geometry "$window")"
  if [ "${w1}x$h1" = "1280x800" ] && [ "${w2}x$h2" = "${w0}x$h0" ] && [ "${w0}x$h0" != 1280x800 ]; then
    pass "F11: ${w0}x$h0, then the whole screen ${w1}x$h1, then ${w2}x$h2 again"
  else
    fail "F11: ${w0}x$h0, then ${w1}x$h1 (want the screen's 1280x800), then ${w2}x$h2"
  fi

  # Focus elsewhere: no presentation while it lasts; back: the game goes on.
  xmessage -name other -geometry 200x100+0+0 "elsewhere" &
  other_pid=$!
  other=$(find_window other || true)
  [ -n "$other" ] && xdotool windowfocus "$other" 2>/dev/null
  sleep 1
  held_at=$(lines "$work/live.hashes")
  import -window root "$work/held.png" 2>/dev/null || true
  sleep 2
  held_still=$(lines "$work/live.hashes")
  kill "$other_pid" 2>/dev/null
  xdotool windowfocus "$window" 2>/dev/null
  sleep 1.5
  going_on=$(lines "$work/live.hashes")
  if [ -n "$other" ] && [ "$held_at" = "$held_still" ] && [ "$going_on" -gt "$held_still" ]; then
    pass "focus elsewhere holds the game ($held_at presentations for 2 s), focus back goes on ($going_on)"
  else
    fail "the hold on focus loss: $held_at, then $held_still presentations while held, $going_on after"
  fi

  # Escape ends the game, N the program: the run's replay is complete.
  xdotool key --delay 300 Escape
  sleep 1
  xdotool key n
  await_end 30
else
  fail "a live run: no window appeared: $(head -c 300 "$log" 2>/dev/null)"
  await_end 1
fi
made=("$replays"/*.replay)  # (nullglob)
made="${made[0]:-}"
if [ "$status" != 0 ] || [ -z "$made" ]; then
  fail "a live run: status $status, replay '${made}' in $replays"
else
  cp "$made" "$work/live.replay"
  replayed=0
  runner_frames --replay live.replay >"$work/live.runner" || replayed=$?
  if [ "$replayed" = 0 ] && cmp -s "$work/live.hashes" "$work/live.runner"; then
    pass "a live run: its replay ($(lines "$work/live.runner") presentations) replays on Linux with the same frames"
  else
    fail "a live run: $(lines "$work/live.hashes") frames presented, the runner's replay (status $replayed) $(lines "$work/live.runner"): $(cmp "$work/live.hashes" "$work/live.runner" 2>&1 | head -1)"
  fi
fi
if grep -q "fullscreen = no" "$settings" 2>/dev/null; then
  pass "the settings (F11 pressed twice) written to $USER's AppData\\Roaming\\Skylance\\settings"
else
  fail "no settings in $settings: $(cat "$settings" 2>&1 | head -3)"
fi

# ---- the Windows session ends (a shutdown, a log-off): the replay is finished ---------------
rm -rf "$replays"
SKYLANCE_FRAME_HASHES="$work/session.hashes" start_game --window
if window=$(find_window Skylance); then
  xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
  await_playing || true
  sleep 1
  xdotool key --delay 200 Return
  xdotool keydown space
  sleep 1
  xdotool keyup space
  # Wine ends the session as Windows does: every window is asked, then the
  # programs are ended.
  timeout 60 wineboot --end-session >/dev/null 2>&1 || true
fi
await_end 30
made=("$replays"/*.replay)  # (nullglob)
made="${made[0]:-}"
if [ -z "$made" ] || ! tail -1 "$made" | grep -q "^# end [0-9]* quit$" || ! head -1 "$made" | grep -q " scores "; then
  fail "the session's end: no finished replay in $replays ($(ls "$replays" 2>&1 | head -3))"
else
  cp "$made" "$work/session.replay"
  replayed=0
  runner_frames --replay session.replay >"$work/session.runner" || replayed=$?
  if [ "$replayed" = 0 ] && cmp -s "$work/session.hashes" "$work/session.runner"; then
    pass "the session's end: the replay is finished ($(tail -1 "$made")) and replays on Linux with the same frames"
  else
    fail "the session's end: the runner's replay (status $replayed) $(lines "$work/session.runner") frames, $(lines "$work/session.hashes") presented"
  fi
fi
# The session's end ended Wine's programs: the next checks start it anew.
timeout 60 wineserver -w 2>/dev/null || true

# ---- the kept runs ranked, from a profile folder outside ASCII (C:\users\Jörg) ---------------
mkdir -p "$replays"
printf '# Skylance replay version 1.0.0 data %s seed 1 scores 98760\n# end 1 quit\n' "$digest" \
  >"$replays/20261201-120000.replay"
(cd "$work" && timeout 60 wine "$game/skylance.exe" --scores >"$work/scores.out" 2>"$work/scores.err") || true
if tr -d '\r' <"$work/scores.out" | grep -q "^   1       98760  2026-12-01 12:00 .* 20261201-120000.replay$" &&
   tr -d '\r' <"$work/scores.out" | grep -qF "(in C:\users\\$USER\AppData\Local\Skylance\replays)"; then
  pass "--scores: the kept run ranked first, in $USER's folder: $(tr -d '\r' <"$work/scores.out" | tail -1)"
else
  fail "--scores: $(tr -d '\r' <"$work/scores.out" "$work/scores.err" | head -c 400)"
fi

# The same run watched by its rank: found by its path outside ASCII.
start_game --replay best --speed 4
await_end 60
if [ "$status" = 0 ] && ! grep -qs "cannot read the replay" "$log"; then
  pass "--replay best: the kept run in $USER's folder watched"
else
  fail "--replay best: status $status, the log says $(tail -c 300 "$log")"
fi

# ---- a missing data file: the box, closed by the player: status 1 -----------------------------
# (play1.spr: found missing by the game as it loads; eng.fnt: the folder is
# not taken for the data folder at all.)
for missing in play1.spr eng.fnt; do
broken="$work/broken データ $missing"
cp -r "$game" "$broken"
rm "$broken/$missing"
(cd "$work" && exec timeout 60 wine "$broken/skylance.exe" >"$work/game.out" 2>"$work/game.err") &
game_pid=$!
# The box is the one window of the program that holds a button; the game's
# own window is gone before it comes.
box=
if find_window Skylance >/dev/null; then
  sleep 2
  import -window root "$work/box-$missing.png" 2>/dev/null || true
  for _ in $(seq 20); do
    box=$(xdotool search --onlyvisible --name "^Skylance\$" 2>/dev/null | head -1 || true)
    [ -n "$box" ] && xdotool windowactivate "$box" 2>/dev/null && xdotool key Return 2>/dev/null
    sleep 0.5
    kill -0 "$game_pid" 2>/dev/null || break
  done
fi
await_end 10
said="$missing: file is missing"
[ "$missing" = eng.fnt ] && said="are in none of these folders"
if [ -z "${box:-}" ]; then
  fail "$missing missing: no box appeared (status $status)"
elif [ "$status" != 1 ]; then
  fail "$missing missing: status $status after the box, want 1"
elif ! grep -q "$said" "$log"; then
  fail "$missing missing: the log says $(head -c 300 "$log")"
elif [ "$missing" = eng.fnt ] && { grep -q "\./play\|SKYLANCE_DATA=DIR" "$log" || ! grep -q "skylance.exe --data DIR" "$log"; }; then
  fail "$missing missing: the advice is not Windows': $(grep -A3 "$said" "$log" | tail -3)"
else
  pass "$missing missing: the box, closed: status 1, and the log says $(grep -m1 "$said" "$log")"
fi
done

# ---- what the game says: where the player sees it, and in its log ---------------------------
# The log adds each start's messages to the earlier ones; a start that says
# nothing (--version) leaves it alone.
before="$(cat "$log" 2>/dev/null)"
(cd "$work" && timeout 60 wine "$game/skylance.exe" --version >"$work/version.out" 2>&1) || true
status=0
(cd "$work" && timeout 60 wine "$game/skylance.exe" --bogus >"$work/bogus.out" 2>"$work/bogus.err") || status=$?
after="$(cat "$log" 2>/dev/null)"
if [ "$status" = 2 ] && grep -q "^skylance: unknown option '--bogus' (try --help)"$'\r'"\?$" "$work/bogus.err" &&
   [ -n "$before" ] && [ "${after:0:${#before}}" = "$before" ] && [ "$(tail -1 "$log")" = "skylance: unknown option '--bogus' (try --help)" ] &&
   [ "$(grep -c "^skylance 1" "$log")" -ge 3 ]; then
  pass "--bogus: said on the standard error it was given (status 2) and added to the log after the earlier starts"
else
  fail "--bogus: status $status, said '$(head -c 200 "$work/bogus.err")'; the log $(wc -c <<<"$before") bytes before, ends '$(tail -2 "$log")'"
fi

# Started from a console (a terminal here): the message in UTF-8 there,
# the profile folder outside ASCII as it is named.
nosuch="C:\\users\\$USER\\nosuch ✈.replay"
status=0
LANG=C.UTF-8 timeout 60 script -qec "wine '$game/skylance.exe' --replay '$nosuch'" /dev/null </dev/null \
  >"$work/console.out" 2>&1 || status=$?
# (Wine's console draws with cursor moves: one to the right is a space.)
shown="$(sed 's/\x1b\[1C/ /g; s/\x1b\[[0-9;?]*[a-zA-Z]//g' "$work/console.out" | tr -d '\r\b')"
if [ "$status" = 2 ] && [[ "$shown" == *"cannot read the replay $nosuch"* ]]; then
  pass "a console: the message reads as written ($(grep -o "C:.*replay" <<<"$shown" | head -1))"
else
  fail "a console: status $status, it shows '$(head -c 300 <<<"$shown")'"
fi

# Started from the desktop (no console, nothing to write to): a wrong
# option comes in a box, which closes with status 2.
(cd "$work" && exec timeout 60 wine start /wait /unix "$game/skylance.exe" --speed 3) &
game_pid=$!
box=
for _ in $(seq 60); do
  box=$(xdotool search --onlyvisible --name "^Skylance\$" 2>/dev/null | head -1 || true)
  [ -n "$box" ] && break
  sleep 0.5
done
if [ -n "$box" ]; then
  sleep 1
  import -window root "$work/box-speed.png" 2>/dev/null || true
  for _ in $(seq 10); do
    xdotool windowactivate "$box" 2>/dev/null && xdotool key Return 2>/dev/null
    sleep 0.5
    kill -0 "$game_pid" 2>/dev/null || break
  done
fi
await_end 10
if [ -n "$box" ] && [ "$status" = 2 ]; then
  pass "--speed 3 from the desktop: the box, closed: status 2"
else
  fail "--speed 3 from the desktop: box '${box}', status $status"
fi

# ---- the window opens where it was left, start after start (no creep) -------------------
# Moved once, then closed (Ctrl+Q on the title) and started again three
# times: each start opens where the last one was left, to the pixel.
rm -f "$settings"
places=()
for run in 1 2 3 4; do
  start_game --window
  if window=$(find_window Skylance); then
    xdotool windowactivate "$window" 2>/dev/null || xdotool windowfocus "$window" 2>/dev/null
    await_playing || true
    sleep 1
    if [ "$run" = 1 ]; then
      xdotool windowmove "$window" 100 50 2>/dev/null  # (the whole window on the screen)
      sleep 1
    fi
    places+=("$(xwininfo -id "$window" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF } END { print x "," y }')")
    xdotool key ctrl+q
  else
    places+=("none")
  fi
  await_end 30
  places[-1]="${places[-1]} (status $status)"
done
if [ "$(printf '%s\n' "${places[@]}" | sort -u | wc -l)" = 1 ] && [[ "${places[0]}" == *"(status 0)" ]]; then
  pass "four starts, each where the last was left: ${places[0]}"
else
  fail "the window's place, start after start: ${places[*]}"
fi
