#!/bin/bash
# SFXPLAY.COM, the player's DOS demo built by bcc, and ASMPLAY.COM, a few
# lines around the routines of sfxtool asm, run in Debian's DOSBox with its
# OPL2: what the chip played (DOSBox's wave and raw OPL captures) against
# sfxtool's renders and DRO captures of the same effects, run by run
# (tests/scripts/dosbox_player.py compares them).
#
# Usage: dosbox_player.sh BUILD_DIR SOURCE_DIR. Exit 77 when DOSBox, Xvfb,
# xdotool, nasm, numpy or bcc is missing. DOSBox runs in an Xvfb of its own, since
# its captures start only from a key; every wait is for an event (a file
# DOSBox writes, its window, its end), with a generous limit. DOSBox's OPL2
# is its compat core (oplemu=compat), the one AdPlug ships as Woody, so that
# what differs is the program's doing, not the emulators'. With
# SFXED_KEEP_DOSBOX=DIR the captures and renders are kept in DIR.
set -eu
build=$(cd "$1" && pwd)
src=$(cd "$2" && pwd)
here="$src/tests/scripts"

skip() {
    echo "dosbox_player: skipped: $1 (scripts/install-deps installs it)"
    exit 77
}
command -v dosbox >/dev/null || skip "dosbox is not installed"
command -v Xvfb >/dev/null || skip "Xvfb is not installed"
command -v xdotool >/dev/null || skip "xdotool is not installed"
command -v nasm >/dev/null || skip "nasm is not installed"
# Debian's Python, with Debian's numpy (another python3 may come first).
python=/usr/bin/python3
[ -x "$python" ] || python=python3
"$python" -c 'import numpy' 2>/dev/null || skip "python3-numpy is not installed"

work=$(mktemp -d /tmp/sfxed-dosbox-XXXXXX)
xvfb_pid=""
dosbox_pid=""
cleanup() {
    [ -n "$dosbox_pid" ] && kill "$dosbox_pid" 2>/dev/null || true
    # Xvfb gone before the script ends: its display is free for the next.
    if [ -n "$xvfb_pid" ]; then
        kill "$xvfb_pid" 2>/dev/null || true
        wait "$xvfb_pid" 2>/dev/null || true
    fi
    [ -n "${SFXED_KEEP_DOSBOX:-}" ] && cp -r "$work" "$SFXED_KEEP_DOSBOX"
    rm -rf "$work"
}
trap cleanup EXIT

# The demo as make dos builds it, or built here when there is none.
com="$src/build-dos/SFXPLAY.COM"
mkdir -p "$work/c" "$work/captures"
if [ ! -f "$com" ]; then
    command -v bcc >/dev/null || skip "bcc is not installed and build-dos/SFXPLAY.COM is not built"
    (cd "$src" && bcc -ansi -Md -O -o "$work/SFXPLAY.COM" player/sfxdemo.c player/sfxplay.c player/sfxbccio.s)
    com="$work/SFXPLAY.COM"
fi
cp "$com" "$work/c/SFXPLAY.COM"
cp "$here/dosbox_player.SFX" "$work/c/TEST.SFX"
# ASMPLAY.COM: the routines of sfxtool asm, in a program of a few lines.
"$build/sfxtool" asm "$work/c/TEST.SFX" "$work/TEST.INC" --name test
nasm -f bin -DEFFECT=6 -i "$work/" -o "$work/c/ASMPLAY.COM" "$here/dosbox_player.asm"

# F11 starts the wave capture, F12 the raw OPL capture (from the first
# note), space ends the pause; nothing else is bound.
printf 'hand_recwave "key 292" \nhand_caprawopl "key 293" \nkey_space "key 32" \n' > "$work/keys.map"

# An X server of our own; -displayfd says its display once it is ready, and
# -noreset keeps it from starting anew (refusing connections meanwhile)
# each time its last client has gone, as SDL's probe of it does.
exec 3> "$work/display"
Xvfb -displayfd 3 -noreset -screen 0 800x600x24 -nolisten tcp > "$work/xvfb.log" 2>&1 &
xvfb_pid=$!
exec 3>&-
for _ in $(seq 600); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "dosbox_player: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
export DISPLAY=":$(head -n 1 "$work/display")"

# Each run in a DOSBox of its own: its chip, and the LFOs of vibrato and
# tremolo, start at its first write as on the fresh chip of sfxtool's
# renders, so that the two meet in phase.
"$python" "$here/dosbox_player.py" runs > "$work/runs.txt"
n=0
while read -r command; do
    rm -rf "$work/captures" "$work/c/READY.TXT" "$work/c/RUN.TXT"
    mkdir -p "$work/captures"
    {
        printf '[sdl]\nusescancodes=false\nmapperfile=%s\n' "$work/keys.map"
        printf '[dosbox]\ncaptures=%s\n' "$work/captures"
        printf '[cpu]\ncore=normal\ncycles=fixed 10000\n'
        printf '[mixer]\nrate=49716\n'
        printf '[sblaster]\noplmode=opl2\noplemu=compat\noplrate=49716\n'
        printf '[speaker]\npcspeaker=false\n[midi]\nmpu401=none\n'
        printf '[autoexec]\nmount c "%s"\nc:\necho ready > READY.TXT\npause\n' "$work/c"
        # (DOSBox's shell makes the file of a redirection even when the
        # condition is false: a failed run is a RUN.TXT that is not empty.)
        printf '%s\nif errorlevel 1 echo failed > RUN.TXT\nexit\n' "$command"
    } > "$work/dosbox.conf"
    SDL_AUDIODRIVER=dummy dosbox -conf "$work/dosbox.conf" -noconsole > "$work/dosbox.log" 2>&1 < /dev/null &
    dosbox_pid=$!
    for _ in $(seq 600); do
        [ -f "$work/c/READY.TXT" ] && break
        kill -0 "$dosbox_pid" 2>/dev/null || break
        sleep 0.1
    done
    [ -f "$work/c/READY.TXT" ] || {
        echo "dosbox_player: DOSBox did not start the batch of '$command'" >&2
        cat "$work/dosbox.log" >&2
        exit 1
    }
    window=$(timeout 60 xdotool search --sync --pid "$dosbox_pid" --class dosbox | head -n 1)
    xdotool windowfocus --sync "$window"
    xdotool key --delay 50 F11 F12 space
    # DOSBox closes its captures when it exits at the end of the batch.
    for _ in $(seq 1200); do kill -0 "$dosbox_pid" 2>/dev/null || break; sleep 0.1; done
    if kill -0 "$dosbox_pid" 2>/dev/null; then
        echo "dosbox_player: DOSBox did not end '$command' within 120 s" >&2
        cat "$work/dosbox.log" >&2
        exit 1
    fi
    status=0
    wait "$dosbox_pid" || status=$?
    dosbox_pid=""
    [ "$status" -eq 0 ] || { echo "dosbox_player: DOSBox exited with $status" >&2; cat "$work/dosbox.log" >&2; exit 1; }
    [ ! -s "$work/c/RUN.TXT" ] || { echo "dosbox_player: '$command' exited with a status other than 0" >&2; exit 1; }
    wav=$(ls "$work/captures"/*.wav 2>/dev/null | head -n 1)
    dro=$(ls "$work/captures"/*.dro 2>/dev/null | head -n 1)
    [ -n "$wav" ] && [ -n "$dro" ] || {
        echo "dosbox_player: DOSBox made no capture of '$command'" >&2
        ls -la "$work/captures" >&2
        cat "$work/dosbox.log" >&2
        exit 1
    }
    mv "$wav" "$work/run$n.wav"
    mv "$dro" "$work/run$n.dro"
    n=$((n + 1))
done < "$work/runs.txt"
"$python" "$here/dosbox_player.py" compare "$build/sfxtool" "$work/c/TEST.SFX" "$work"
