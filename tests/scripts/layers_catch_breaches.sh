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
for dir in app sound files screen editor bank instruments opl machine dos host hosts tools player; do
    if [ -d "$source/$dir" ]; then cp -r "$source/$dir" "$tree/"; fi
done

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
    "sound/zz_breach.cpp|#include \"dos/dos_drive.h\"|core includes the drive itself"
    "editor/zz_breach.cpp|#include \"app/startup.h\"|the editor includes app/"
    "bank/zz_breach.cpp|#include \"sound/chip.h\"|bank/ includes the program"
    "bank/zz_breach.h|#include <cstdio>\n#include <fcntl.h>|bank/ includes a host header"
    "bank/zz_breach.cpp|#include \"host/host_file.h\"|bank/ includes the host"
    "instruments/zz_breach.cpp|#include \"tools/sfxtool/cli/output.h\"|instruments/ includes a tool"
    "opl/zz_breach.cpp|#include \"sound/chip.h\"|opl/ includes the program"
    "opl/zz_breach.cpp|#include \"hosts/sdl/sdl_sound.h\"|opl/ includes a host"
    "machine/zz_breach.cpp|#include \"app/startup.h\"|the machine includes app/"
    "machine/zz_breach.cpp|#include \"hosts/headless/headless.h\"|the machine includes a host side"
    "machine/zz_breach.cpp|#include <sys/socket.h>|the machine includes a host header"
    "dos/zz_breach.cpp|#include \"files/bank_file.h\"|the drive includes files/"
    "dos/zz_breach.cpp|#include \"machine/pc.h\"|the drive includes the PC"
    "host/zz_breach.cpp|#include \"app/menu.h\"|the host includes app/"
    "host/zz_breach.cpp|#include \"dos/dos_drive.h\"|the host includes the drive"
    "hosts/headless/zz_breach.cpp|#include \"editor/main_screen.h\"|a host includes editor/"
    "hosts/sdl/zz_breach.h|#include \"files/bank_file.h\"|a host includes files/"
    "hosts/common/zz_breach.cpp|#include \"screen/graphics.h\"|a host includes screen/"
    "hosts/web/zz_breach.cpp|#include \"tools/sfxtool/cli/output.h\"|a host includes a tool"
    "tools/sfxtool/zz_breach.cpp|#include \"editor/controls.h\"|a tool includes editor/"
    "tools/sfxtool/export/zz_breach.cpp|#include \"app/copy_to.h\"|a tool includes app/ beside the runner"
    "tools/sfxtool/cli/zz_breach.cpp|#include \"files/bank_file.h\"|a tool includes files/"
    "tools/sfxtool/render/zz_breach.cpp|#include \"sound/effect_table.h\"|a tool includes sound/"
    "tools/sfxtool/design/zz_breach.cpp|int n = EffectTable[0].channel;|a tool names EffectTable"
    "player/zz_breach.c|#include \"bank/bank.h\"|the player includes the project"
)
for entry in "${breaches[@]}"; do
    IFS='|' read -r file line label <<<"$entry"
    mkdir -p "$tree/$(dirname "$file")"
    printf '// a deliberate breach\n%b\n' "$line" > "$tree/$file"
    expect fail "$label" "$file"
    rm "$tree/$file"
done
expect pass "the tree again without them"

[ $failures -eq 0 ] || exit 1
