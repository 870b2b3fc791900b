#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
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
export XDG_CONFIG_HOME=$scratch/config  # the player's own settings stay out of it
export XDG_STATE_HOME=$scratch/state    # and so do the player's replays
xvfb_pid=
game_pid=
cleanup() {
  [[ -n $game_pid ]] && kill -KILL "$game_pid" 2>/dev/null
  local left
  left=$(left_in_scratch)
  [[ -n $left ]] && kill -KILL $left 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  [[ -n ${KEEP_SHOT:-} && -f $scratch/shot.png ]] && cp "$scratch/shot.png" "$KEEP_SHOT"
  rm -rf "$scratch"
}
trap cleanup EXIT

# fail, start_x, await_end
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

copy_data() {
  mkdir -p "$scratch/data"
  cp "$data"/* "$scratch/data/"
}

start_game() {
  (cd "$scratch/data" && SDL_AUDIODRIVER=dummy exec "$game" "$@" >"$scratch/game.out" 2>"$scratch/game.err") &
  game_pid=$!
}

# The id of the top-level window titled Skylance (the game's or its box)
# that also matches the awk pattern $1 (any, without one), looked for once
# the game has written $2 to its errors (at once, without it).
find_window() {
  local filter=${1:-1} said=${2:-} w=
  for _ in $(seq 100); do
    if [[ -z $said ]] || grep -q "$said" "$scratch/game.err" 2>/dev/null; then
      w=$(xwininfo -root -tree 2>/dev/null | awk "/\"Skylance\"/ && ($filter) { print \$1; exit }")
      [[ -n $w ]] && { echo "$w"; return 0; }
    fi
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# The id of the error box: once the game has said what is wrong, the window
# titled Skylance that is not the game's own 1280x960 one (which may still
# be up for a moment while the display closes).
find_box() { find_window '!/ 1280x960\+/' "file is missing"; }

# The game's window: "W H X Y" as the X server has it.
geometry() {
  xwininfo -id "$1" | awk '/Absolute upper-left X/ { x = $NF } /Absolute upper-left Y/ { y = $NF }
    /Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h, x, y }'
}

# The picture in the window is the largest 4:3 rectangle that fits, centred
# (to a pixel): the bounding box of what is not black, from a screenshot.
check_picture() {
  local w h x y
  read -r w h x y <<<"$(geometry "$1")"
  local vw=$((x + w > 1280 ? 1280 - x : w)) vh=$((y + h > 1024 ? 1024 - y : h))
  import -window root "$scratch/shot.png" 2>/dev/null || fail "no screenshot"
  local pw ph px py
  read -r pw ph px py <<<"$(convert "$scratch/shot.png" -crop "${vw}x${vh}+${x}+${y}" +repage \
    -bordercolor black -border 1 -fuzz 2% -trim -format '%w %h %X %Y' info:)"
  px=$((${px#+} - 1)) py=$((${py#+} - 1))  # less the border that makes black the background
  local ew=$w eh=$((w * 3 / 4))
  if ((eh > h)); then eh=$h ew=$((h * 4 / 3)); fi
  local ex=$(((w - ew) / 2)) ey=$(((h - eh) / 2))
  local ok=1
  for pair in "$pw $ew" "$ph $eh" "$px $ex" "$py $ey"; do
    read -r got want <<<"$pair"
    ((got - want > 1 || want - got > 1)) && ok=0
  done
  ((ok)) || fail "$2: the picture is ${pw}x${ph} at $px,$py in a ${w}x${h} window, want ${ew}x${eh} at $ex,$ey"
}

# Starts the game with ARGS, checks the size its window opens at ("W H"),
# and ends it politely: opens_sized "W H" WHAT [ARGS...]
opens_sized() {
  local want=$1 what=$2 w h
  shift 2
  start_game "$@"
  window=$(find_window) || fail "$what: no window"
  await_true 20 game_plays || fail "$what: the game does not play"
  sized() { read -r w h _ <<<"$(geometry "$window")" && [[ "$w $h" == "$want" ]]; }
  await_true 5 sized || fail "$what: the window is ${w}x${h}, want ${want/ /x}"
  kill -TERM "$game_pid"
  await_end 5
}

# Presses a key n times, quickly, with the game's window focused.
press() {
  xdotool windowfocus "$1" 2>/dev/null
  local keys=()
  for _ in $(seq "$3"); do keys+=("$2"); done
  xdotool key --delay 20 "${keys[@]}"
}

# Whether the frame log holds $1 presentations.
frames_logged() { [[ -f $scratch/frames.log ]] && (($(wc -l <"$scratch/frames.log") >= $1)); }

# Whether a window manager has taken the screen (it names its own window).
window_manager_up() { xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q "window id"; }

# The longest time between two presentations, in ms, from the frame log.
longest_frame() { awk 'NR > 1 { d = $1 - t; if (d > m) m = d } { t = $1 } END { printf "%d", m / 1000 }' "$1"; }

windows_left() { xwininfo -root -tree 2>/dev/null | grep -c '"Skylance"'; }

# Processes still running in this case's data folder (the game's box
# among them: a child of the game is reparented when the game dies).
left_in_scratch() {
  # One find over every process's folder link: a readlink forked per process
  # took over half a minute on a busy machine (a fork there costs 50 ms).
  find /proc/[0-9]*/cwd -maxdepth 0 -lname "$scratch/data" 2>/dev/null | cut -d/ -f3
}

case $case_name in
  box-closed | box-terminated | box-game-killed)
    start_x
    copy_data
    rm "$scratch/data/play1.spr"  # a bad data file: the game ends with the box up
    start_game
    box=$(find_box) || fail "no error box appeared"
    case $case_name in
      box-closed)
        # The box's button has the focus; the box may not take keys at once.
        for _ in $(seq 20); do
          xdotool windowfocus "$box" 2>/dev/null
          xdotool key --window "$box" Return 2>/dev/null
          sleep 0.5
          kill -0 "$game_pid" 2>/dev/null || break
        done
        ;;
      box-terminated) kill -TERM "$game_pid" ;;
      box-game-killed) kill -KILL "$game_pid" ;;
    esac
    await_end 10
    want=1
    [[ $case_name == box-game-killed ]] && want=137
    [[ $status -eq $want ]] || fail "status $status, want $want"
    # The box goes at once; on a loaded machine that may take a moment.
    for _ in $(seq 30); do
      [[ $(windows_left) -eq 0 && -z $(left_in_scratch) ]] && break
      sleep 0.1
    done
    [[ $(windows_left) -eq 0 ]] || fail "the box is still on screen"
    [[ -z $(left_in_scratch) ]] || fail "the box's process outlived the game"
    grep -q "^skylance: play1.spr: file is missing$" "$scratch/game.err" || fail "no message on the standard error"
    ;;
  fullscreen-odd | fullscreen-even | fullscreen-odd-managed)
    start_x
    [[ $case_name == *managed ]] && { openbox >/dev/null 2>&1 & await_true 10 window_manager_up; }
    copy_data
    export SKYLANCE_FRAME_LOG=$scratch/frames.log
    start_game
    window=$(find_window) || fail "no window"
    # Half a second of play first: the frames before the presses, measured.
    await_true 30 frames_logged 16 || fail "the game presents no frames"
    presses=1
    [[ $case_name == fullscreen-even ]] && presses=50
    [[ $case_name == fullscreen-odd-managed ]] && presses=51
    before=$(wc -l <"$scratch/frames.log")
    press "$window" F11 "$presses"
    want="1280 1024"
    [[ $case_name == fullscreen-even ]] && want="1280 960"
    sized() { read -r w h _ <<<"$(geometry "$window")" && [[ "$w $h" == "$want" ]]; }
    await_true 10 sized || fail "the window is ${w}x${h} after $presses presses, want ${want/ /x}"
    # A few frames drawn at that size, then the picture.
    await_true 10 frames_logged $(($(wc -l <"$scratch/frames.log") + 3)) || fail "no frames after the presses"
    check_picture "$window" "after $presses presses of F11"
    # A switch is made once per presentation at most and never waits for a
    # window manager's answer: no frame stalls (it took 1 s and more for
    # each switch). The switch itself redraws the whole screen in software,
    # which took up to 580 ms on two cores with the sanitizers: the bound is
    # 1 s, or twice the longest frame before the presses on a machine so busy
    # that every frame is slow.
    head -n "$before" "$scratch/frames.log" >"$scratch/before.log"
    bound=$((2 * $(longest_frame "$scratch/before.log")))
    ((bound < 1000)) && bound=1000
    tail -n +"$before" "$scratch/frames.log" >"$scratch/since.log"
    longest=$(longest_frame "$scratch/since.log")
    ((longest < bound)) || fail "a frame took $longest ms while F11 was pressed (bound $bound ms)"
    kill -TERM "$game_pid"
    await_end 5
    [[ $status -eq 0 ]] || fail "status $status after a polite kill"
    ;;
  oversized)
    start_x
    copy_data
    start_game
    window=$(find_window) || fail "no window"
    sleep 1
    xdotool windowsize "$window" 32767 32767
    sleep 2
    kill -0 "$game_pid" 2>/dev/null || fail "the game died in a 32767x32767 window"
    read -r w h _ <<<"$(geometry "$window")"
    ((w <= 8192 && h <= 8192)) || fail "the window stays ${w}x${h}"
    kill -TERM "$game_pid"
    await_end 10
    [[ $status -eq 0 ]] || fail "status $status after a polite kill"
    ;;
  window-closed)
    start_x
    copy_data
    SKYLANCE_FRAME_HASHES=$scratch/run.hashes start_game
    window=$(find_window) || fail "no window"
    sleep 1
    xdotool windowclose "$window"
    await_end 5
    [[ $status -eq 0 ]] || fail "status $status after the window was destroyed, want 0 (a quit request)"
    grep -q "X Error" "$scratch/game.err" && fail "X errors printed"
    # Its replay says the run was ended from outside, after the presentations it made.
    replay=$(ls "$scratch"/state/skylance/replays/*.replay 2>/dev/null | head -n 1)
    [[ $(tail -1 "$replay") == "# end $(wc -l <"$scratch/run.hashes") quit" ]] ||
      fail "the replay ends '$(tail -1 "$replay")' after $(wc -l <"$scratch/run.hashes") presentations"
    ;;
  display-lost)
    start_x
    copy_data
    start_game
    window=$(find_window) || fail "no window"
    sleep 1
    xkill -id "$window" >/dev/null
    await_end 5
    [[ $status -eq 3 ]] || fail "status $status after the display connection broke, want 3"
    grep -q "^skylance: the connection to the display was lost$" "$scratch/game.err" || fail "no line about the display"
    ;;
  settings)
    # F11 lasts: written to the settings file, the next start is fullscreen;
    # --window overrides it for one run without changing the file.
    start_x
    copy_data
    export XDG_CONFIG_HOME=$scratch/config
    start_game
    window=$(find_window) || fail "no window"
    await_true 20 game_plays || fail "the game does not play"
    press "$window" F11 1
    file=$scratch/config/skylance/settings
    await_true 10 grep -qx "fullscreen = yes" "$file" 2>/dev/null ||
      fail "F11 is not in the settings: $(cat "$file" 2>&1)"
    kill -TERM "$game_pid"
    await_end 5
    [[ $status -eq 0 ]] || fail "status $status"
    grep -q "^window_size = 1280x960$" "$file" || fail "the window's size is not kept: $(cat "$file")"
    opens_sized "1280 1024" "the second start (fullscreen)"
    opens_sized "1280 960" "--window" --window
    grep -qx "fullscreen = yes" "$file" || fail "--window changed the setting"
    ;;
  place-managed | place-bare)
    # Five runs, each ended another way: every run opens where the last
    # one was left, to the pixel (the window's inside as the X server has
    # it), with and without a window manager. Runs 1 and 3 move it first.
    # (At --scale 2, so that the moved window's close button stays on the
    # screen.)
    start_x
    managed=0
    [[ $case_name == place-managed ]] && { managed=1; openbox >/dev/null 2>&1 & await_true 10 window_manager_up; }
    copy_data
    ends=(escape-n close term escape-n term)
    ((managed)) || ends=(escape-n term escape-n term term)
    left=
    for run in 1 2 3 4 5; do
      start_game --scale 2
      window=$(find_window) || fail "run $run: no window"
      await_true 20 game_plays || fail "run $run: the game does not play"
      sleep 0.5
      read -r w h x y <<<"$(geometry "$window")"
      echo "run $run opens at $x,$y (${w}x${h})"
      [[ -z $left || "$x,$y" == "$left" ]] || fail "run $run opens at $x,$y, left at $left"
      case $run in
        1) xdotool windowmove "$window" 130 170 ;;
        3) xdotool windowmove "$window" 37 11 ;;
      esac
      sleep 0.5
      read -r w h x y <<<"$(geometry "$window")"
      left=$x,$y
      case ${ends[run - 1]} in
        escape-n)
          # Each key once the screen it is for is up, on a busy machine too.
          press "$window" Return 1  # the title: play
          sleep 1
          press "$window" Escape 1  # the end of the game
          sleep 1.5
          press "$window" n 1
          ;;
        close)
          # The frame's close button, at the right end of the title bar.
          xdotool mousemove $((x + w - 8)) $((y - 10)) click 1
          ;;
        term) kill -TERM "$game_pid" ;;
      esac
      await_end 20
      [[ $status -eq 0 ]] || fail "run $run (${ends[run - 1]}): status $status"
    done
    ;;
  maximised)
    # Closed maximised, the window opens maximised again (its size kept
    # from before); restored, it has that size back; closed so, it opens so.
    # (openbox maximises and restores on a double click on the title bar.)
    start_x
    openbox >/dev/null 2>&1 &
    await_true 10 window_manager_up || fail "no window manager"
    copy_data
    file=$scratch/config/skylance/settings
    mkdir -p "$scratch/config/skylance"
    printf 'window_size = 640x480\nwindow_position = 100, 100\n' >"$file"
    maximised() { xprop -id "$window" _NET_WM_STATE 2>/dev/null | grep -q _NET_WM_STATE_MAXIMIZED_VERT; }
    not_maximised() { ! maximised; }
    sized() { read -r w h _ <<<"$(geometry "$window")" && [[ "$w $h" == "$1" ]]; }
    toggle_maximised() {
      local w h x y
      read -r w h x y <<<"$(geometry "$window")"
      xdotool mousemove $((x + w / 2)) $((y - 8)) click --repeat 2 --delay 80 1
    }
    start_game
    window=$(find_window) || fail "no window"
    await_true 20 game_plays || fail "the game does not play"
    await_true 5 sized "640 480" || fail "the first start is ${w}x$h, want 640x480"
    toggle_maximised
    await_true 10 maximised || fail "the double click did not maximise the window"
    kill -TERM "$game_pid"
    await_end 5
    grep -qx "window_maximised = yes" "$file" && grep -qx "window_size = 640x480" "$file" ||
      fail "closed maximised, the settings say: $(cat "$file")"
    start_game
    window=$(find_window) || fail "the second start: no window"
    await_true 20 game_plays || fail "the second start: the game does not play"
    await_true 10 maximised || fail "the second start is not maximised: $(geometry "$window")"
    read -r w h _ <<<"$(geometry "$window")"
    ((w == 1280 && h > 960)) || fail "the second start is maximised at ${w}x$h"
    toggle_maximised
    await_true 10 not_maximised || fail "the double click did not restore the window"
    await_true 5 sized "640 480" || fail "restored, the window is ${w}x$h, want 640x480"
    kill -TERM "$game_pid"
    await_end 5
    grep -qx "window_maximised = no" "$file" || fail "closed restored, the settings say: $(cat "$file")"
    start_game
    window=$(find_window) || fail "the third start: no window"
    await_true 20 game_plays || fail "the third start: the game does not play"
    sleep 1
    maximised && fail "closed restored, the third start is maximised"
    sized "640 480" || fail "the third start is ${w}x$h, want 640x480"
    kill -TERM "$game_pid"
    await_end 5
    ;;
  off-screen)
    # A place on no screen, a size no screen takes: the window opens
    # centred at the largest preset that fits (1280x960 here).
    start_x
    copy_data
    mkdir -p "$scratch/config/skylance"
    for saved in "window_position = -30000, -30000" "window_size = 16384x16384" \
      "window_position = 1200, 1000"; do
      printf '%s\n' "$saved" >"$scratch/config/skylance/settings"
      start_game
      window=$(find_window) || fail "$saved: no window"
      sleep 1
      read -r w h x y <<<"$(geometry "$window")"
      [[ "$w $h $x $y" == "1280 960 0 32" ]] || fail "$saved: the window is ${w}x${h} at $x,$y"
      kill -TERM "$game_pid"
      await_end 5
    done
    ;;
  scale)
    # --scale 2 opens 640x480; Ctrl+plus and Ctrl+minus step through the
    # presets, never past what fits the screen; the last preset is kept.
    start_x
    copy_data
    start_game --scale 2
    window=$(find_window) || fail "no window"
    sleep 1
    read -r w h _ <<<"$(geometry "$window")"
    [[ "$w $h" == "640 480" ]] || fail "--scale 2 opened ${w}x${h}"
    for step in "ctrl+equal 960 720" "ctrl+plus 1280 960" "ctrl+equal 1280 960" "ctrl+minus 960 720" \
      "ctrl+KP_Subtract 640 480" "ctrl+minus 320 240" "ctrl+minus 320 240" "ctrl+KP_Add 640 480"; do
      read -r keys want_w want_h <<<"$step"
      press "$window" "$keys" 1
      sleep 0.5
      read -r w h _ <<<"$(geometry "$window")"
      [[ "$w $h" == "$want_w $want_h" ]] || fail "after $keys the window is ${w}x${h}, want ${want_w}x${want_h}"
    done
    kill -TERM "$game_pid"
    await_end 5
    file=$scratch/config/skylance/settings
    grep -qx "window_scale = 2" "$file" || fail "the preset is not kept: $(cat "$file")"
    opens_sized "640 480" "the second start (the kept preset)"
    ;;
  escape-between-games)
    # Escape on the title and on the game-over page is held back: Enter
    # after it starts a game that plays (frames that change, not the still
    # game-over page), and the replay holds only the Escape of the game.
    start_x
    copy_data
    export SKYLANCE_FRAME_HASHES=$scratch/hashes
    start_game
    window=$(find_window) || fail "no window"
    sleep 1
    playing() {
      local n
      n=$(wc -l <"$scratch/hashes")
      sleep 1.5
      tail -n +"$((n + 1))" "$scratch/hashes" | sort -u | wc -l
    }
    press "$window" Escape 1 # the title
    sleep 0.3
    press "$window" Return 1
    sleep 0.5
    (($(playing) > 10)) || fail "Escape on the title, then Enter: no game plays"
    press "$window" Escape 1 # the game's end
    sleep 0.5
    (($(playing) == 1)) || fail "Escape in play did not end the game"
    press "$window" Escape 1 # the game-over page
    sleep 0.3
    press "$window" Return 1
    sleep 0.5
    (($(playing) > 10)) || fail "Escape on the game-over page, then Enter: no game plays"
    kill -TERM "$game_pid"
    await_end 5
    replay=$(ls "$scratch"/state/skylance/replays/*.replay 2>/dev/null | head -n 1)
    [[ -n $replay ]] || fail "no replay kept"
    [[ $(grep -c ' 0x01 ' "$replay") -eq 1 ]] || fail "the replay does not hold one Escape: $(cat "$replay")"
    ;;
  comforts)
    # The player's keys, the volume keys, P and F1: none reaches the game;
    # the bindings send the game's own bytes; the run's replay shows the
    # same frames again. KEEP_SHOTS=DIR keeps the pictures looked at.
    start_x
    copy_data
    mkdir -p "$scratch/config/skylance"
    file=$scratch/config/skylance/settings
    printf '# my keys\nkey_fire = Left Ctrl, X\nkey_up = Up, W\nkey_sound = S, Lft\nvolume = 40\n' >"$file"
    SKYLANCE_FRAME_HASHES=$scratch/run.hashes start_game --scale 2
    window=$(find_window) || fail "no window"
    sleep 1
    frames() { wc -l <"$1"; }
    shot() {
      local w h x y
      read -r w h x y <<<"$(geometry "$window")"
      import -window root -crop "${w}x${h}+${x}+${y}" +repage "$scratch/$1.png" 2>/dev/null || fail "no screenshot"
      [[ -n ${KEEP_SHOTS:-} ]] && cp "$scratch/$1.png" "$KEEP_SHOTS/"
    }
    press "$window" Return 1
    sleep 0.5
    for key in w Control_L x space Up; do
      press "$window" "$key" 1
      sleep 0.2
    done
    press "$window" equal 2
    sleep 0.2
    shot volume
    press "$window" minus 1
    sleep 0.3
    # held_by KEY SHOT LET_GO WHAT: KEY holds the game (no frame is made),
    # SHOT is taken, LET_GO lets it go on.
    held_by() {
      press "$window" "$1" 1
      sleep 0.3
      local before
      before=$(frames "$scratch/run.hashes")
      sleep 1
      [[ $(frames "$scratch/run.hashes") -eq $before ]] || fail "$4: the game was not held"
      shot "$2"
      press "$window" "$3" 1
      sleep 0.5
      (($(frames "$scratch/run.hashes") > before + 5)) || fail "$4: $3 did not let the game go on"
    }
    held_by p paused p "P"
    held_by Pause paused-by-pause Pause "Pause"
    held_by F1 controls space "F1 (the controls page)"
    shot playing
    kill -TERM "$game_pid"
    await_end 5
    [[ $status -eq 0 ]] || fail "status $status"
    [[ -n ${KEEP_SHOTS:-} ]] && cp "$file" "$KEEP_SHOTS/settings"
    grep -qx "volume = 50" "$file" || fail "the volume is not kept: $(cat "$file")"
    # The player's lines stay as written: the comment, a key name the game left out.
    [[ $(head -1 "$file") == "# my keys" ]] && grep -qx "key_sound = S, Lft" "$file" ||
      fail "the player's lines are lost: $(cat "$file")"
    grep -qx "key_fire = Left Ctrl, X" "$file" && grep -qx "key_up = Up, W" "$file" ||
      fail "the bindings are not kept: $(cat "$file")"
    replay=$(ls "$scratch"/state/skylance/replays/*.replay 2>/dev/null | head -n 1)
    [[ -n $replay ]] || fail "no replay kept"
    bytes() { grep -c " 0x$1\b" "$replay"; }
    # W and Up: Up's bytes twice; Left Ctrl and X: Space's make twice, Space itself nothing.
    [[ $(bytes 48) -eq 2 && $(bytes 39) -eq 2 && $(bytes 1d) -eq 0 && $(bytes 2d) -eq 0 ]] ||
      fail "the bound keys sent other bytes: $(cat "$replay")"
    for own in 0d 0c 19 3b e1; do # =, -, P, F1, Pause
      [[ $(bytes "$own") -eq 0 ]] || fail "a key of the window's (0x$own) reached the game: $(cat "$replay")"
    done
    SKYLANCE_FRAME_HASHES=$scratch/replay.hashes start_game --replay "$replay" --speed 4
    await_end 30
    [[ $status -eq 0 ]] || fail "the replay: status $status"
    cmp -s "$scratch/run.hashes" "$scratch/replay.hashes" ||
      fail "the replay shows other frames ($(frames "$scratch/run.hashes") and $(frames "$scratch/replay.hashes"))"
    ;;
  title-keys)
    # At the first start the title says "F1: controls" for a few seconds;
    # Ctrl+Q ends the program from the title and from the game-over page,
    # reaching the game no more than closing the window does.
    start_x
    copy_data
    white_at_foot() { # white pixels in the picture's lowest 12 frame rows of window $1
      local w h x y
      read -r w h x y <<<"$(geometry "$1")"
      import -window root -crop "${w}x$((h * 12 / 200))+${x}+$((y + h * 188 / 200))" +repage "$scratch/foot.png" \
        2>/dev/null || fail "no screenshot"
      convert "$scratch/foot.png" -fill black +opaque white -fill white -opaque white -format '%[fx:round(mean*w*h)]' info:
    }
    start_game --scale 2
    window=$(find_window) || fail "no window"
    sleep 1
    hint=$(white_at_foot "$window")
    [[ -n ${KEEP_SHOTS:-} ]] && import -window "$window" "$KEEP_SHOTS/title-hint.png" 2>/dev/null
    sleep 5.5
    after=$(white_at_foot "$window")
    ((hint > 100 && after == 0)) || fail "the hint: $hint white pixels at first, $after after 6 s"
    press "$window" ctrl+q 1
    await_end 5
    [[ $status -eq 0 ]] || fail "Ctrl+Q on the title: status $status"
    # The next start is no first start: no hint.
    start_game --scale 2
    window=$(find_window) || fail "no window"
    sleep 1
    (($(white_at_foot "$window") == 0)) || fail "the hint at the second start"
    press "$window" Return 1
    sleep 0.5
    press "$window" ctrl+q 1 # in play: Q, which the game ignores
    sleep 0.5
    kill -0 "$game_pid" 2>/dev/null || fail "Ctrl+Q in play ended the program"
    press "$window" Escape 1
    sleep 1
    press "$window" ctrl+q 1
    await_end 5
    [[ $status -eq 0 ]] || fail "Ctrl+Q on the game-over page: status $status"
    last=$(ls "$scratch"/state/skylance/replays/*.replay | sort | tail -1)
    tail -1 "$last" | grep -q "^# end [0-9]* quit$" || fail "the run's end: $(tail -1 "$last")"
    # Q's bytes went to the game in play only, once down and once up; Ctrl's did not count.
    [[ $(grep -c " 0x10\b" "$last") -eq 1 && $(grep -c " 0x90\b" "$last") -eq 1 ]] ||
      fail "Q's bytes: $(grep -E ' 0x(10|90)\b' "$last")"
    ;;
  *)
    echo "x11_checks.sh: no case $case_name" >&2
    exit 2
    ;;
esac
echo "$case_name: all well"
