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
rm -f "$recording" "$list"
SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$recording" "$demo" --expected "$list"
if [ ! -s "$recording" ]; then
  echo "record_cues: nothing was recorded in $recording" >&2
  exit 1
fi
exec "$analyze" "$recording" --rate 48000 --format s16 --channels 1 --expect "$list" --max-delay "$max_delay"
