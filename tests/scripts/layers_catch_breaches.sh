#!/bin/bash
# layers.sh fails on a breach of each kind: a copy of the source tree with
# one file added that breaks a rule must fail and name that file; the copy
# as it is must pass.
# Usage: layers_catch_breaches.sh BUILD_DIR SOURCE_DIR.
set -u
build=$1
source=$(cd "$2" && pwd)
check="$source/tests/scripts/layers.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
tree="$scratch/tree"
mkdir "$tree"
for dir in app sound files screen editor machine opl dos host hosts instruments; do cp -r "$source/$dir" "$tree/"; done

failures=0
expect() {  # expect pass|fail LABEL [FILE]
    local want=$1 label=$2 file=${3:-}
    local out status
    out=$(bash "$check" "$scratch/nobuild" "$tree" 2>&1)
    status=$?
    if [ "$want" = pass ] && [ $status -ne 0 ]; then
        echo "FAIL: $label: the check failed on a sound tree:"
        echo "$out"
        failures=$((failures + 1))
    elif [ "$want" = fail ] && { [ $status -eq 0 ] || ! grep -q "^$file:" <<<"$out"; }; then
        echo "FAIL: $label: the check did not name $file (status $status):"
        echo "$out"
        failures=$((failures + 1))
    else
        echo "ok: $label"
    fi
}

expect pass "the tree as it is"

# Each breach: the file added, its line.
breaches=(
    "editor/zz_breach.cpp|#include <unistd.h>|core includes an OS header"
    "sound/zz_breach.h|  #  include <sys/stat.h>|core includes a sys/ header, spaced"
    "screen/zz_breach.cpp|#include <SDL.h>|core includes SDL"
    "files/zz_breach.cpp|#include \"adplug/emuopl.h\"|core includes AdPlug"
    "app/zz_breach.cpp|#include <png.h>|core includes libpng"
    "app/main/zz_breach.cpp|#include <sndfile.h>|an entry point includes libsndfile"
    "files/zz_breach.cpp|#include <fstream>|core reaches the host's files"
    "editor/zz_breach.cpp|#include \"hosts/sdl/sdl_backend.h\"|core includes a backend"
    "editor/zz_breach.cpp|#include \"app/startup.h\"|the editor includes app/"
    "machine/zz_breach.cpp|#include \"app/startup.h\"|the machine includes app/"
    "hosts/headless/zz_breach.cpp|#include \"editor/main_screen.h\"|a host includes editor/"
    "hosts/sdl/zz_breach.h|#include \"files/bank_file.h\"|a host includes files/"
    "hosts/common/zz_breach.cpp|#include \"screen/graphics.h\"|a host includes screen/"
    "opl/zz_breach.cpp|#include \"sound/chip.h\"|opl includes sound/"
    "dos/zz_breach.cpp|#include \"files/bank_file.h\"|the drive includes files/"
    "host/zz_breach.cpp|#include \"app/menu.h\"|the host includes app/"
    "instruments/zz_breach.cpp|#include <fstream>|the instrument formats reach the host's files"
    "instruments/zz_breach.h|#include \"sound/chip.h\"|the instrument formats include the chip output"
    "instruments/zz_breach.cpp|#include \"host/host_file.h\"|the instrument formats include a host utility"
)
for entry in "${breaches[@]}"; do
    IFS='|' read -r file line label <<<"$entry"
    mkdir -p "$tree/$(dirname "$file")"
    printf '// a deliberate breach\n%s\n' "$line" > "$tree/$file"
    expect fail "$label" "$file"
    rm "$tree/$file"
done
expect pass "the tree again without them"

[ $failures -eq 0 ] || exit 1
