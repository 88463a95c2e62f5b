#!/bin/bash
# The desktop program on a virtual X display: start it, click Stop Fx, wait,
# click Play Fx, press Esc. The sound it played (SDL's disk driver records
# it) must hold, after the silence of Stop Fx, the tone of the default
# effect: F-number 768, block 5, multiplier 0 on both operators, 583 Hz;
# and end quiet, the tone faded out at Esc.
# Usage: sdl_smoke.sh BUILD_DIR SOURCE_DIR. Exit 77 (skipped) without
# xvfb-run.
set -u
. "$2/tests/scripts/desktop_session.bash"

# Runs on the virtual display.
cat > session.sh <<'SESSION'
set -u
sfxed=$1
. ./session-lib.sh
start
sleep 1.5                 # the start-up sound of effect 0
click 220 155             # Stop Fx
sleep 1.0
click 110 155             # Play Fx
sleep 0.6                 # Esc while the tone still sounds
xdotool key Escape
if ! ended_within 50; then
    echo "sfxed did not end at Esc" >&2
    stop
fi
echo "$status" > status.txt
SESSION

export SDL_AUDIODRIVER=disk
export SDL_DISKAUDIOFILE="$scratch/sound.raw"
timeout 60 xvfb-run -a -s "-screen 0 1280x1024x24" bash session.sh "$build/sfxed"

status=$(cat status.txt 2>/dev/null || echo none)
if [ "$status" != 0 ]; then
    echo "FAIL: sfxed ended with status $status"
    cat stderr.txt 2>/dev/null
    exit 1
fi
if [ ! -s sound.raw ]; then
    echo "FAIL: no sound was recorded"
    cat stderr.txt
    exit 1
fi

# The recording: 16-bit little-endian stereo frames at 49716 Hz, the format
# the program opens the device with. The left channel, in windows of 20 ms.
od -An -v -t d2 -w4 sound.raw | awk -v rate=49716 '
    { s[n++] = $1 }
    END {
        win = int(rate / 50)
        windows = int(n / win)
        for (w = 0; w < windows; w++) {
            peak = 0
            for (i = w * win; i < (w + 1) * win; i++) { a = s[i] < 0 ? -s[i] : s[i]; if (a > peak) peak = a }
            loud[w] = peak > 64
        }
        # The start-up sound, a silence of at least 0.4 s, then the tone.
        heard = 0; quiet = 0; onset = -1
        for (w = 0; w < windows; w++) {
            if (loud[w]) {
                if (heard && quiet >= 20) { onset = w; break }
                heard = 1; quiet = 0
            } else quiet++
        }
        if (!heard) { print "FAIL: the start-up sound is not in the recording"; exit 1 }
        if (onset < 0) { print "FAIL: no tone after a silence (Stop Fx, then Play Fx)"; exit 1 }
        # Zero crossings over 0.3 s, from 20 ms after the onset.
        from = (onset + 1) * win; to = from + int(0.3 * rate)
        if (to > n) { print "FAIL: the recording ends too early after Play Fx"; exit 1 }
        sign = 0; crossings = 0
        for (i = from; i < to; i++) {
            if (s[i] > 16 && sign <= 0) { if (sign < 0) crossings++; sign = 1 }
            else if (s[i] < -16 && sign >= 0) { if (sign > 0) crossings++; sign = -1 }
        }
        hz = crossings / 2 / 0.3
        printf "tone after %.2f s: %.0f Hz\n", onset * win / rate, hz
        if (hz < 570 || hz > 596) { print "FAIL: the tone is not near 583 Hz"; exit 1 }
        # Esc while the tone sounds: the device fades it out before it
        # closes, so the recording ends quiet, not in the middle of a wave
        # (a click the DOS program never made). Its last buffer, 128
        # frames, counted from the end.
        end = 0
        for (i = n - 128; i < n; i++) { a = s[i] < 0 ? -s[i] : s[i]; if (a > end) end = a }
        if (end > 8) { printf "FAIL: at Esc the recording ends at a level of %d (mid-waveform)\n", end; exit 1 }
        print "Esc: the recording ends quiet"
    }'
