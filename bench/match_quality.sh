#!/bin/bash
# What sfxtool match writes for recordings it did not make: for each target
# the distance found, and the result's peak and length against the
# target's.
#   bash bench/match_quality.sh BUILD_DIR [MATCH OPTIONS...]
# (default options: --seconds 10 --seed 1). The targets come from sox and
# espeak-ng: a rising tone, a falling square sweep, a noise burst, three
# noise bursts, a plucked string (and the same 30 dB quieter), a ringing
# sine, a sine sweep and two spoken words. A target's peak is its loudest
# sample in dBFS, its length runs to its last sample within 60 dB of that;
# a result's length is the render's until the chip is silent (as sfxtool
# info gives it), with the length within 60 dB of its own peak beside it.
set -eu
build=$1
shift
options=("$@")
[ ${#options[@]} -gt 0 ] || options=(--seconds 10 --seed 1)
tool=$build/sfxtool
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

rate=44100
sox -n -r $rate -b 16 "$work/rising-tone.wav" synth 0.3 sine 400-800 fade q 0.005 0.3 0.05 gain -3
sox -n -r $rate -b 16 "$work/falling-square.wav" synth 0.25 square 1500-200 fade q 0.002 0.25 0.08 gain -8
sox -n -r $rate -b 16 "$work/noise-burst.wav" synth 0.15 whitenoise fade q 0.002 0.15 0.12 gain -3
sox -n -r $rate -b 16 "$work/noise-bursts.wav" synth 0.12 whitenoise fade 0 0.12 0.1 pad 0 0.13 repeat 2 gain -6
sox -n -r $rate -b 16 "$work/pluck.wav" synth 1.2 pluck A3 fade q 0 1.2 0.3 gain -1
sox "$work/pluck.wav" "$work/quiet-pluck.wav" gain -30
sox -n -r $rate -b 16 "$work/ringing-sine.wav" synth 1.5 sine 880 fade l 0.002 1.5 1.45 gain -2
sox -n -r $rate -b 16 "$work/sine-sweep.wav" synth 0.8 sine 300-1500 fade 0 0.8 0.2 gain -6
espeak-ng -w "$work/word-laser.wav" laser
espeak-ng -w "$work/word-jump.wav" jump

# peak dBFS and length (s) to the last sample within 60 dB of the peak;
# with a second argument, the length to the last sample louder than 2.
measure() {
    python3 - "$@" <<'EOF'
import array, math, sys, wave
w = wave.open(sys.argv[1])
a = array.array('h', w.readframes(w.getnframes()))
ch = w.getnchannels()
if ch > 1:
    a = [sum(a[i:i + ch]) / ch for i in range(0, len(a), ch)]
peak = max(abs(s) for s in a) or 1
last = max(i for i, s in enumerate(a) if abs(s) >= peak / 1000)
out = "%6.1f %6.2f" % (20 * math.log10(peak / 32767), (last + 1) / w.getframerate())
if len(sys.argv) > 2:
    loud = [i for i, s in enumerate(a) if abs(s) > 2]
    out += " %6.2f" % ((loud[-1] + 1) / w.getframerate() if loud else 0)
print(out)
EOF
}

printf '%-16s %9s %8s %8s | %9s %9s %9s %9s\n' target "distance" "peak" "length" "peak" "length" "to -60dB" "wave form"
for f in rising-tone falling-square noise-burst noise-bursts pluck quiet-pluck ringing-sine sine-sweep word-laser word-jump; do
    out=$("$tool" match "$work/$f.wav" "$work/R.SFX" 1 "${options[@]}" 2>/dev/null)
    distance=$(printf '%s\n' "$out" | sed -n 's/.*distance \([0-9.]*\) dB.*/\1/p' | head -n 1)
    "$tool" wav "$work/R.SFX" 1 "$work/r.wav" 2>/dev/null
    read -r tpeak tlength <<<"$(measure "$work/$f.wav")"
    read -r rpeak r60 rlength <<<"$(measure "$work/r.wav" silence)"
    waves=$(printf '%s\n' "$out" | awk '$1 == "modWaveForm" || $1 == "carWaveForm" { printf "%s", $2 }')
    printf '%-16s %9s %8s %8s | %9s %9s %9s %9s\n' "$f" "$distance" "$tpeak" "$tlength" "$rpeak" "$rlength" "$r60" "$waves"
done
