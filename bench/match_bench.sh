#!/bin/bash
# The recordings of the match benchmark, and the benchmark on them:
#   bash bench/match_bench.sh BUILD_DIR [BUDGETS]
# Effects rendered by sfxtool (the default effect 0, a generated pickup,
# two effects made by hand), a sine sweep and three noise bursts from sox,
# and a spoken word from espeak-ng. Then a recording of ten minutes against
# its own first 10 s, each matched by the sfxtool command with --seconds 4:
# the time to the result and the peak memory (GNU time).
set -eu
build=$1
budgets=${2:-1,3,10,30}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
tool=$build/sfxtool

"$tool" generate pickup "$work/B.SFX" 1 --seed 12 >/dev/null
printf '%s\r\n' '&H00&H62&H01&H06&H00&HD6&HE5&H47&H36&H58&HC0&H07&H00&H00&H31&H3' > "$work/line2"
printf '%s\r\n' '&H00&H23&H01&H0C&H00&HF8&HF7&H28&H45&H20&HC0&H08&H00&H00&H2D&H0' > "$work/line3"
# Lines 3 and 4 of the bank are the two effects made by hand.
{ head -n 2 "$work/B.SFX"; cat "$work/line2" "$work/line3"; tail -n 22 "$work/B.SFX"; } > "$work/C.SFX"
"$tool" wav "$work/C.SFX" 0 "$work/default-effect.wav"
"$tool" wav "$work/C.SFX" 1 "$work/pickup.wav"
"$tool" wav "$work/C.SFX" 2 "$work/two-partials.wav"
"$tool" wav "$work/C.SFX" 3 "$work/low-fm.wav"
sox -r 49716 -n -b 16 "$work/sine-sweep.wav" synth 0.8 sine 300-1500 fade 0 0.8 0.2 gain -6
sox -r 49716 -n -b 16 "$work/noise-bursts.wav" synth 0.12 whitenoise fade 0 0.12 0.1 pad 0 0.13 repeat 2
espeak-ng -w "$work/spoken-word.wav" "laser"

"$build/match_bench" --budgets "$budgets" ${MATCH_BENCH_THREADS:+--threads $MATCH_BENCH_THREADS} "$work"/default-effect.wav "$work"/pickup.wav "$work"/two-partials.wav \
    "$work"/low-fm.wav "$work"/sine-sweep.wav "$work"/noise-bursts.wav "$work"/spoken-word.wav

echo
echo "sfxtool match --seconds 4 (seed 1, every core): time to the result, peak memory"
sox -n -r 44100 -b 16 "$work/ten-minutes.wav" synth 600 sine 440 tremolo 3 60 gain -6
sox "$work/ten-minutes.wav" "$work/ten-seconds.wav" trim 0 10
for f in ten-seconds ten-minutes; do
    /usr/bin/time -f "%e %M" -o "$work/time" "$tool" match "$work/$f.wav" "$work/L.SFX" 1 --seconds 4 --seed 1 \
        > /dev/null 2>&1
    read -r seconds kilobytes < "$work/time"
    awk -v f="$f" -v s="$seconds" -v k="$kilobytes" 'BEGIN { printf "  %-12s %6.1f s  %6.0f MB\n", f, s, k / 1024 }'
done
