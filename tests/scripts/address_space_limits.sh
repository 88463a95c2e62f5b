#!/bin/bash
# Every sfxtool command under a limit of address space (prlimit --as) of
# 100, 200 and 400 MB: none ends by a signal (an uncaught std::bad_alloc or
# std::system_error, a crash in PLplot or GLib); a failure is one line on
# stderr with status 1, and every other line a note; what it writes is what
# the command writes without a limit, byte for byte, or not there at all,
# and no temporary file is left. Where it can, a command takes fewer jobs
# and finishes.
# Usage: address_space_limits.sh BUILD_DIR SOURCE_DIR. Exit 77 (skipped) in
# a sanitizer build, whose shadow memory alone is larger than any such
# limit, or without prlimit.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
if grep -q '^SFXED_SANITIZE:BOOL=ON' "$build/CMakeCache.txt" 2>/dev/null; then
    echo "skipped: AddressSanitizer reserves more address space than the limits"
    exit 77
fi
command -v prlimit >/dev/null || { echo "skipped: no prlimit"; exit 77; }
sfxtool="$build/sfxtool"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cd "$scratch" || exit 1
mkdir in dir
cp "$source/tests/golden/banks/VARIED.SFX" in/B.SFX
"$sfxtool" sbi export in/B.SFX 2 in/i.sbi || exit 1
"$sfxtool" wav in/B.SFX 2 in/t.wav --seconds 0.3 || exit 1

# The commands, OUT their output directory and COPY.SFX a bank of their own.
commands=(
    "run --dir dir --screenshot OUT/r.png"
    "regs in/B.SFX"
    "show in/B.SFX --json"
    "check in/B.SFX --ignore wave-form,rhythm-register,cannot-sound,never-ends,out-of-range,shared-channel"
    "info in/B.SFX"
    "wav in/B.SFX 1 OUT/w.wav"
    "wav in/B.SFX all OUT/all --jobs 8 --seconds 30"
    "wav in/B.SFX all OUT/allm --emulator mame --jobs 8 --seconds 20"
    "dro in/B.SFX 1 OUT/d.dro"
    "vgm in/B.SFX 1 OUT/v.vgm"
    "sbi export in/B.SFX 1 OUT/i.sbi"
    "sbi import in/i.sbi COPY.SFX 2"
    "header in/B.SFX OUT/h.h"
    "generate pickup COPY.SFX 4 --seed 1 --wav OUT/g.wav"
    "mutate COPY.SFX 3 --seed 1"
    "random COPY.SFX 5 --seed 1"
    "match in/t.wav COPY.SFX 6 --seconds 1 --seed 1"
    "plot in/B.SFX 1 OUT/p.png"
    "sheet in/B.SFX OUT/s.png"
)

failures=0
fail() {
    echo "FAIL: $*"
    failures=$((failures + 1))
}

# Runs command i into directory D (with D/COPY.SFX), under the limit in MB
# (0: none); its status in D.status, its stderr in D.err.
run() {
    local i=$1 d=$2 mb=$3
    rm -rf "$d" && mkdir -p "$d/out"
    cp in/B.SFX "$d/COPY.SFX"
    local line=${commands[$i]//OUT/$d/out}
    line=${line//COPY.SFX/$d/COPY.SFX}
    local limit=()
    [ "$mb" -gt 0 ] && limit=(prlimit --as=$((mb * 1000000)) --)
    # shellcheck disable=SC2086
    timeout -k 5 300 "${limit[@]}" "$sfxtool" $line > "$d.out" 2> "$d.err"
    echo $? > "$d.status"
}

for i in "${!commands[@]}"; do
    run "$i" "ref$i" 0
    [ "$(cat "ref$i.status")" = 0 ] || fail "${commands[$i]} without a limit: status $(cat "ref$i.status")"
    for mb in 100 200 400; do
        d="as$mb-$i"
        run "$i" "$d" "$mb"
        status=$(cat "$d.status")
        what="${commands[$i]} in $mb MB"
        case $status in
        0) ;;
        1) [ "$(grep -vc '^sfxtool: note: ' "$d.err")" = 1 ] ||
            fail "$what: status 1 and not one line besides notes: $(head -c 400 "$d.err")" ;;
        *) fail "$what: status $status: $(head -c 400 "$d.err")"; continue ;;
        esac
        grep -v '^sfxtool' "$d.err" | head -3 | while read -r l; do fail "$what: a line not of sfxtool: $l"; done
        if find "$d" -name '.sfxed-save-*' | grep -q .; then fail "$what: a temporary file is left"; fi
        # Every file written is the one written without a limit; with
        # status 0, all of them are there.
        (cd "$d/out" && find . -type f) | while read -r f; do
            cmp -s "$d/out/$f" "ref$i/out/$f" || echo "FAIL: $what: $f is not what the command writes"
        done | grep . && failures=$((failures + 1))
        if [ "$status" = 0 ]; then
            [ "$(cd "$d/out" && find . -type f | sort)" = "$(cd "ref$i/out" && find . -type f | sort)" ] ||
                fail "$what: status 0 without all of its files"
            case ${commands[$i]} in
            match*) ;;  # a search within a time: its result is its own
            *) cmp -s "$d/COPY.SFX" "ref$i/COPY.SFX" || fail "$what: the bank is not what the command writes" ;;
            esac
            cmp -s "$d.out" "ref$i.out" || case ${commands[$i]} in match* | generate* | mutate* | random*) ;; *) fail "$what: its output differs" ;; esac
        elif ! cmp -s "$d/COPY.SFX" in/B.SFX; then
            fail "$what: failed, and the bank was changed"
        fi
        [ "$mb" = 400 ] && [ "$status" != 0 ] && fail "$what: $(cat "$d.err")"
    done
done
[ "$failures" = 0 ] || exit 1
echo "ok: ${#commands[@]} commands in 100, 200 and 400 MB of address space"
