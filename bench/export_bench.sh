#!/bin/bash
# Rendering a whole bank, sfxtool against adplay: 26 effects, 2 s each, both
# with the Nuked OPL3 emulator at the chip's own rate of 49716 Hz.
#   sfxtool wav BANK all DIR --seconds 2
# against adplay rendering the same 26 effects from DRO captures made by
# `sfxtool dro ... --seconds 2`, once as one adplay run over all 26 files and
# once as 26 runs (one WAV each, as sfxtool writes them). Each is timed
# RUNS times (default 5), side by side in turn; the best wall time counts.
#
# Usage: bash bench/export_bench.sh BUILD_DIR [RUNS]
set -euo pipefail

build=$(cd "${1:?usage: export_bench.sh BUILD_DIR [RUNS]}" && pwd)
runs=${2:-5}
sfxtool="$build/sfxtool"
command -v adplay >/dev/null || { echo "adplay is missing: run scripts/install-deps" >&2; exit 1; }

work=$(mktemp -d /tmp/export-bench-XXXXXX)
trap 'rm -rf "$work"' EXIT

# A bank of 26 effects that all sound: every field varies from effect to
# effect, each attack rate is at least 1, the channels go round 0 to 8.
bank="$work/BENCH.SFX"
for n in $(seq 0 25); do
    printf '&H00&H%02X&H%02X&H%02X&H%02X&H%02X&H%02X&H%02X&H%02X&H%02X&HC0&H0%X&H0%X&H0%X&H%02X&H%X\r\n' \
        $(( (n % 4) << 6 | n % 16 )) $(( (n * 3 % 4) << 6 | n * 7 % 16 )) \
        $(( n * 5 % 40 )) $(( n * 3 % 20 )) \
        $(( (1 + n % 15) << 4 | n * 3 % 16 )) $(( (1 + n * 7 % 15) << 4 | n * 5 % 16 )) \
        $(( (n * 5 % 16) << 4 | (n * 3 + 1) % 16 )) $(( (n * 3 % 16) << 4 | (n * 7 + 2) % 16 )) \
        $(( (n * 97 + 200) % 256 )) $(( n * 3 % 16 )) $(( n % 4 )) $(( n / 4 % 4 )) \
        $(( 0x20 | (2 + n % 5) << 2 | n % 4 )) $(( n % 9 ))
done > "$bank"

dros=()
for n in $(seq 0 25); do
    f=$(printf '%s/fx%02d.dro' "$work" "$n")
    "$sfxtool" dro "$bank" "$n" "$f" --seconds 2
    dros+=("$f")
done

adplay_args=(-e nuked -f 49716 --stereo --16bit -o -O disk)
ours() { rm -rf "$work/ours"; "$sfxtool" wav "$bank" all "$work/ours" --seconds 2; }
adplay_once() { adplay "${adplay_args[@]}" -d "$work/adplay.wav" "${dros[@]}" >/dev/null 2>&1; }
adplay_each() {
    mkdir -p "$work/each"
    for f in "${dros[@]}"; do
        adplay "${adplay_args[@]}" -d "$work/each/$(basename "$f" .dro).wav" "$f" >/dev/null 2>&1
    done
}

# Times one command: "wall user+sys" in seconds.
measure() {
    local TIMEFORMAT='%R %U %S' t
    t=$( { time "$1" >/dev/null 2>&1; } 2>&1 )
    awk '{ printf "%.3f %.3f\n", $1, $2 + $3 }' <<< "$t"
}

declare -A best_wall best_cpu
for name in ours adplay_once adplay_each; do best_wall[$name]=999999; best_cpu[$name]=999999; done
for run in $(seq 1 "$runs"); do
    for name in ours adplay_once adplay_each; do
        read -r wall cpu < <(measure "$name")
        best_wall[$name]=$(awk -v a="$wall" -v b="${best_wall[$name]}" 'BEGIN { print (a < b) ? a : b }')
        best_cpu[$name]=$(awk -v a="$cpu" -v b="${best_cpu[$name]}" 'BEGIN { print (a < b) ? a : b }')
    done
done

# The audio each one made, in seconds (16-bit samples; adplay's are stereo).
audio_ours=$(find "$work/ours" -name '*.wav' -printf '%s\n' | awk '{ s += ($1 - 44) / 2 } END { printf "%.1f", s / 49716 }')
audio_once=$(stat -c %s "$work/adplay.wav" | awk '{ printf "%.1f", ($1 - 44) / 4 / 49716 }')
audio_each=$(find "$work/each" -name '*.wav' -printf '%s\n' | awk '{ s += ($1 - 44) / 4 } END { printf "%.1f", s / 49716 }')

printf '%-34s %9s %9s %11s\n' "26 effects x 2 s, Nuked, 49716 Hz" "wall (s)" "CPU (s)" "audio (s)"
printf '%-34s %9s %9s %11s\n' "sfxtool wav all" "${best_wall[ours]}" "${best_cpu[ours]}" "$audio_ours"
printf '%-34s %9s %9s %11s\n' "adplay, one run over 26 DRO files" "${best_wall[adplay_once]}" "${best_cpu[adplay_once]}" "$audio_once"
printf '%-34s %9s %9s %11s\n' "adplay, 26 runs" "${best_wall[adplay_each]}" "${best_cpu[adplay_each]}" "$audio_each"
faster=${best_wall[adplay_once]}
if awk -v a="${best_wall[adplay_each]}" -v b="$faster" 'BEGIN { exit !(a < b) }'; then faster=${best_wall[adplay_each]}; fi
awk -v o="${best_wall[ours]}" -v a="$faster" 'BEGIN { printf "wall time ratio sfxtool / faster adplay: %.2f\n", o / a }'
awk -v o="${best_cpu[ours]}" -v a="${best_cpu[adplay_once]}" 'BEGIN { printf "CPU time ratio sfxtool / adplay (one run): %.2f\n", o / a }'
