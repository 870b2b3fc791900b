#!/usr/bin/env bash
# The best runs of the replays folder and the score marks over the window's
# picture, on a virtual X screen (Xvfb):
#
#   score_checks.sh GAME RUNNER DATA_DIR CASE
#
#   list              skylance --scores lists a folder's table of runs best first, leaving out
#                     runs of other data files and files that are no replays
#   watch-best        --replay best and --replay 2 show those runs, frame for frame as the
#                     runner replays them, with the REPLAY mark; a rank beyond the list is refused
#   overlay-WxH       in a window of W x H: the best on the title, the score line on the
#                     game-over screen; the picture around the marks is the game's frame, and the
#                     frames the window presented are the runner's for the run it recorded
#
# The folder's runs are made by the runner from key scripts, each scored by
# its own replay (so they are real runs of these data files).
set -uo pipefail

game=$(realpath "$1")
runner=$(realpath "$2")
data=$(realpath "$3")
case_name=$4

scratch=$(mktemp -d)
export XDG_CONFIG_HOME=$scratch/config
export XDG_STATE_HOME=$scratch/state
replays=$XDG_STATE_HOME/skylance/replays
xvfb_pid=
game_pid=
cleanup() {
  [[ -n $game_pid ]] && kill -KILL "$game_pid" 2>/dev/null
  [[ -n $xvfb_pid ]] && kill "$xvfb_pid" 2>/dev/null
  [[ -n ${KEEP_SHOTS:-} ]] && cp "$scratch"/*.png "$KEEP_SHOTS"/ 2>/dev/null
  rm -rf "$scratch"
}
trap cleanup EXIT

# The table of runs: file name (its start time), seed, presentations of
# play before Escape; then the rank and score it must be listed with.
runs=(
  "20261201-080000 11 600 4 30"
  "20261202-080000 55 600 1 110"
  "20261203-080000 22 300 5 10"
  "20261204-080000 44 300 3 40"
  "20261205-080000 44 600 2 70"
)

# The data digest here, as the runner names it when it refuses a replay
# recorded with other data files.
digest_here() {
  printf '# Skylance replay version 1.0.0 data 0000000000000000 seed 1\n# end 1\n' >"$scratch/other.replay"
  "$runner" --data "$data" --replay "$scratch/other.replay" 2>&1 | sed -n 's/.*the data here \([0-9a-f]\{16\}\).*/\1/p'
}

# A run: Enter, then Space every fourth presentation while the craft
# sweeps up and down, Escape after $2 presentations, N on the game-over
# screen; recorded as the window records one (header with the scores, end line).
make_run() {
  local name=$1 seed=$2 play=$3 digest=$4
  local body=$scratch/$name.keys
  {
    echo "0 tap enter"
    awk -v n="$play" 'BEGIN { for (i = 10; i < n; i += 4) { print i, "tap space";
      if (i % 40 == 10) print i, "down up"; if (i % 40 == 30) print i, "up up" }
      print n, "tap escape"; print n + 5, "tap n" }'
  } >"$body"
  { echo "# Skylance replay version 1.0.0 data $digest seed $seed"; cat "$body"; } >"$scratch/$name.open"
  local scores
  scores=$("$runner" --data "$data" --replay "$scratch/$name.open" --trace "$scratch/$name.trace" 2>/dev/null |
    sed -n 's/^scores //p')
  [[ -n $scores ]] || fail "the runner gave no scores for $name"
  local presentations
  presentations=$(wc -l <"$scratch/$name.trace")
  {
    echo "# Skylance replay version 1.0.0 data $digest seed $seed scores $scores"
    cat "$body"
    echo "# end $presentations"
  } >"$replays/$name.replay"
  "$runner" --data "$data" --replay "$replays/$name.replay" >/dev/null 2>&1 ||
    fail "$name.replay does not replay as recorded"
}

make_folder() {
  mkdir -p "$replays"
  local digest
  digest=$(digest_here)
  [[ $digest =~ ^[0-9a-f]{16}$ ]] || fail "no data digest from the runner"
  for row in "${runs[@]}"; do
    read -r name seed play _ <<<"$row"
    make_run "$name" "$seed" "$play" "$digest"
  done
  # The best run with other data files and a higher score: not listed.
  sed '1s/ data [0-9a-f]* / data 00000000000000ff /; 1s/scores .*/scores 99999/' \
    "$replays/20261202-080000.replay" >"$replays/20261206-080000.replay"
  echo "not a replay" >"$replays/20261207-080000.replay"
  : >"$replays/20261208-080000.replay"
  echo "# Skylance replay version 1.0.0 data $digest seed 3" >"$replays/20261209-080000.replay.part"
}

start_game() {
  (cd "$data" && SDL_AUDIODRIVER=dummy SKYLANCE_FRAME_HASHES="$scratch/window.hashes" \
    exec "$game" "$@" >"$scratch/game.out" 2>"$scratch/game.err") &
  game_pid=$!
}

find_window() {
  local w=
  for _ in $(seq 100); do
    w=$(xdotool search --name '^Skylance$' 2>/dev/null | head -1)
    [[ -n $w ]] && { echo "$w"; return 0; }
    kill -0 "$game_pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}

# Waits until the window has presented $1 frames.
await_presentations() {
  for _ in $(seq 100); do
    [[ -f $scratch/window.hashes ]] && (($(wc -l <"$scratch/window.hashes") >= $1)) && return 0
    sleep 0.1
  done
  fail "the window presented fewer than $1 frames"
}

# Frame hashes from a runner trace, one a line.
trace_hashes() { sed 's/.*"frame":"\([0-9a-f]*\)".*/\1/' "$1"; }

# The picture's rectangle in a W x H window: "w h x y" (the largest 4:3 one, centred).
picture_rect() {
  local w=$1 h=$2 pw=$1 ph=$(($1 * 3 / 4))
  if ((ph > h)); then ph=$h pw=$((h * 4 / 3)); fi
  echo "$pw $ph $(((w - pw) / 2)) $(((h - ph) / 2))"
}

# Pixels of the colour $2 in the frame rows $3 to $4 of the window shot $1
# (the picture at $5 = "w h x y").
count_colour() {
  local pw ph px py
  read -r pw ph px py <<<"$5"
  local y0=$((py + $3 * ph / 200)) y1=$((py + ($4 + 1) * ph / 200))
  convert "$1" -crop "${pw}x$((y1 - y0))+${px}+${y0}" +repage -fill black +opaque "$2" -fill white -opaque "$2" \
    -format '%[fx:round(mean*w*h)]' info:
}

# Pixels that differ between the shot's picture brought back to 320x200 and
# the runner's frame $2, outside the frame rows $4 to $5.
differing_outside() {
  local pw ph px py
  read -r pw ph px py <<<"$3"
  convert "$1" -crop "${pw}x${ph}+${px}+${py}" +repage -sample '320x200!' "$scratch/small.png"
  local masked=$scratch/mask.png
  convert -size 320x200 xc:white -fill black -draw "rectangle 0,$4 319,$5" "$masked"
  convert "$scratch/small.png" "$masked" -compose multiply -composite "$scratch/a.png"
  convert "$2" "$masked" -compose multiply -composite "$scratch/b.png"
  compare -metric AE -fuzz 3% "$scratch/a.png" "$scratch/b.png" null: 2>&1
}

# fail, start_x, await_end
source "$(dirname "${BASH_SOURCE[0]}")/x_session.sh"

case $case_name in
  list)
    make_folder
    (cd "$data" && "$game" --scores >"$scratch/list.out" 2>"$scratch/game.err") || fail "--scores ended with $?"
    [[ $(head -1 "$scratch/list.out") == "rank    score  date                 length  file" ]] ||
      fail "no column names: $(head -1 "$scratch/list.out")"
    expected=$(for row in "${runs[@]}"; do
      read -r name _ _ rank score <<<"$row"
      echo "$rank $score $name.replay"
    done | sort -n)
    got=$(awk 'NR > 1 && $1 ~ /^[0-9]+$/ { print $1, $2, $NF }' "$scratch/list.out")
    [[ $got == "$expected" ]] || fail "the list is
$(cat "$scratch/list.out")
want (rank score file)
$expected"
    grep -q "^   1      110  2026-12-02 08:00       0:20  20261202-080000.replay$" "$scratch/list.out" ||
      fail "the best run's line: $(sed -n 2p "$scratch/list.out")"
    [[ -s $scratch/game.err ]] && fail "--scores said something"
    ;;
  watch-best)
    make_folder
    start_x
    for pick in "best 20261202-080000" "2 20261205-080000"; do
      read -r rank name <<<"$pick"
      rm -f "$scratch/window.hashes"
      start_game --replay "$rank" --speed 4
      w=$(find_window) || fail "no window for --replay $rank"
      await_presentations 60
      import -window "$w" "$scratch/watch-$rank.png" 2>/dev/null || fail "no screenshot"
      await_end 30
      ((status == 0)) || fail "--replay $rank ended with $status"
      trace_hashes "$scratch/$name.trace" >"$scratch/runner.hashes"
      cmp -s "$scratch/window.hashes" "$scratch/runner.hashes" ||
        fail "--replay $rank: the window's frames are not those of $name.replay"
      read -r ww wh <<<"$(identify -format '%w %h' "$scratch/watch-$rank.png")"
      rect=$(picture_rect "$ww" "$wh")
      white=$(count_colour "$scratch/watch-$rank.png" white 186 199 "$rect")
      ((white > 50)) || fail "--replay $rank: no REPLAY mark in the lower rows ($white white pixels)"
    done
    start_game --replay 9
    await_end 10
    ((status == 2)) || fail "--replay 9 ended with $status"
    grep -q "only 5 kept runs with a score: no run of rank 9" "$scratch/game.err" || fail "--replay 9 said no reason"
    ;;
  overlay-*)
    size=${case_name#overlay-}
    make_folder
    start_x
    start_game --window
    w=$(find_window) || fail "no window"
    xdotool windowmove "$w" 0 0
    xdotool windowsize "$w" "${size%x*}" "${size#*x}"
    sleep 1
    read -r ww wh <<<"$(xwininfo -id "$w" | awk '/Width:/ { w = $NF } /Height:/ { h = $NF } END { print w, h }')"
    [[ "${ww}x$wh" == "$size" ]] || fail "the window is ${ww}x$wh"
    rect=$(picture_rect "$ww" "$wh")
    import -window "$w" "$scratch/title-$size.png" 2>/dev/null || fail "no screenshot"
    xdotool windowfocus "$w"
    xdotool key Return
    sleep 0.5
    xdotool key Escape
    sleep 1.5
    import -window "$w" "$scratch/gameover-$size.png" 2>/dev/null || fail "no screenshot"
    xdotool key n
    await_end 20
    ((status == 0)) || fail "the game ended with $status"

    # The run the window recorded, replayed by the runner: the same frames.
    recorded=$(ls "$replays"/*.replay | grep -v '/2026120[1-9]-080000' | head -1)
    [[ -n $recorded ]] || fail "the run was not recorded"
    "$runner" --data "$data" --replay "$recorded" --trace "$scratch/run.trace" >/dev/null 2>&1 ||
      fail "the recorded run does not replay"
    trace_hashes "$scratch/run.trace" >"$scratch/runner.hashes"
    cmp -s "$scratch/window.hashes" "$scratch/runner.hashes" || fail "the window's frames are not the runner's"
    title_at=$(grep -n '"screen":"title"' "$scratch/run.trace" | head -1 | cut -d: -f1)
    over_at=$(grep -n '"screen":"gameover"' "$scratch/run.trace" | head -1 | cut -d: -f1)
    [[ -n $title_at && -n $over_at ]] || fail "the run showed no title or no game-over screen"
    "$runner" --data "$data" --replay "$recorded" --dump "$scratch/frames" --dump-at "$((title_at - 1)),$((over_at - 1))" \
      >/dev/null 2>&1 || fail "no frames from the runner"
    title_png=$scratch/frames/$(printf '%06d' $((title_at - 1))).png
    over_png=$scratch/frames/$(printf '%06d' $((over_at - 1))).png

    # The best of the table over the title's top rows, the score line and
    # "NEW BEST" not under a score of 0; the rest of the picture is the frame.
    white=$(count_colour "$scratch/title-$size.png" white 5 20 "$rect")
    black=$(count_colour "$scratch/title-$size.png" black 5 20 "$rect")
    ((white > 100 && black > 500)) || fail "no best score on the title ($white white, $black black pixels)"
    d=$(differing_outside "$scratch/title-$size.png" "$title_png" "$rect" 4 21)
    ((d == 0)) || fail "the title's picture differs from its frame in $d pixels"
    white=$(count_colour "$scratch/gameover-$size.png" white 160 174 "$rect")
    black=$(count_colour "$scratch/gameover-$size.png" black 160 174 "$rect")
    ((white > 200 && black > 1000)) || fail "no score line on the game-over screen ($white white, $black black)"
    white=$(count_colour "$scratch/gameover-$size.png" white 175 190 "$rect")
    ((white == 0)) || fail "a NEW BEST mark under a score of 0"
    d=$(differing_outside "$scratch/gameover-$size.png" "$over_png" "$rect" 158 190)
    ((d == 0)) || fail "the game-over picture differs from its frame in $d pixels"
    ;;
  *)
    fail "no such case"
    ;;
esac
echo "ok ($case_name)"
