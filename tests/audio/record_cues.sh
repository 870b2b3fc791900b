#!/bin/sh
# SPDX-License-Identifier: MIT
# Records the cue demo through SDL's disk audio driver (no sound card, no
# screen needed) and checks every tone of the recording with analyze-tones.
#
#   record_cues.sh CUE_DEMO ANALYZE_TONES WORK_DIR MAX_DELAY_MS
#
# The recording is raw 48000 Hz mono signed 16-bit little-endian samples,
# the format the window build opens its audio device in.
set -eu
demo=$1
analyze=$2
dir=$3
max_delay=$4
mkdir -p "$dir"
recording="$dir/cues.raw"
list="$dir/cues.txt"
# The recording is made in real time: another program that takes the core
# for a moment while the demo waits leaves a gap in a run. That is the
# machine, not the game, so a case tries up to three recordings and fails
# when none holds every tone as asked (each try's analysis is printed).
for try in 1 2 3; do
  rm -f "$recording" "$list"
  SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$recording" "$demo" --expected "$list"
  if [ ! -s "$recording" ]; then
    echo "record_cues: nothing was recorded in $recording" >&2
    exit 1
  fi
  if "$analyze" "$recording" --rate 48000 --format s16 --channels 1 --expect "$list" --max-delay "$max_delay"; then
    [ "$try" -eq 1 ] || echo "record_cues: recording $try of 3 holds every tone as asked"
    exit 0
  fi
  echo "record_cues: recording $try of 3 does not hold every tone as asked" >&2
done
exit 1
