#!/bin/bash
# Every piece of state the program's libraries keep from one call to the
# next belongs to a file that registers its reset (machine/module_reset.h),
# so that the tests' reset point puts it back and no test sees what another
# left: a new global in a file without one fails here. What is not state is
# left out: constants (named kName, or the program's fixed tables), the
# command line's own storage, caches that give the same answer whatever was
# asked before them, and the registry of the resets itself.
# Usage: module_state.sh BUILD_DIR SOURCE_DIR.
set -u
build=$1
source=$(cd "$2" && pwd)
command -v nm >/dev/null || { echo "nm is not installed"; exit 77; }
cd "$build" || exit 1

# Kept without a reset, each with the reason.
allowed='^(zeroRegisterString|fileBox|playFxButton|stopFxButton)$'  # constants of the program (main_screen: the geometry drawMainScreen fixes, the same every time)
cachesAndTables='(::kNames$|oplEmulatorNames|filledChannelRegisterMap|planFor\(int\)::plans|plannerLock|registry\(\)::modules|actions\(\)::a$|interruptFlag)'
# The host sits below the modules' resets: the table of the temporary files
# being written is empty whenever no writer lives, and the tests' seams of
# the save are put back by the tests' reset point (tests/support).
hostState='^(\(anonymous namespace\)::liveTemps|hostSaveBeforeReplace|hostSaveWithoutExchange)$'

failed=0
# The libraries this build makes (an older build may have left others); not
# the DOS player of player/, C that a game links, whose state is the game's
# and is put back by sfxInit (its tests call it before each test).
libraries=$(sed -nE 's/^build (lib[A-Za-z0-9_]+\.a):.*/\1/p' build.ninja | grep -v '^libsfxtest' |
    grep -v '^libsfxplayer\.a$' | sort -u)
found=$(for library in $libraries; do nm -C -A --defined-only "$library" 2>/dev/null; done |
    awk '$2 ~ /^[bBdD]$/ || $3 ~ /^[bBdD]$/' |
    sed -E 's/^[^:]+:([^:]+):[0-9a-f]+ [bBdD] /\1 /' |
    grep -vE ' (CLI::|std::|guard variable|typeinfo|vtable|__PRETTY|__odr_asan|__asan|__sancov)' |
    grep -vE ' (k[A-Z]|.*::k[A-Z][A-Za-z0-9_]*$|\(anonymous namespace\)::reset$)' |
    grep -vE ' [A-Za-z]+Commands?\(CLI::App&\)::' | sort -u)

while read -r object symbol; do
    [ -n "$object" ] || continue
    name=${symbol%%\[*}
    if [[ $name =~ $allowed || $symbol =~ $cachesAndTables || $name =~ $hostState ]]; then continue; fi
    file=${object%.o}
    sources=$(cd "$source" && find app sound files screen editor bank instruments opl machine dos host hosts tools \
        -name "$file" 2>/dev/null)
    if [ -z "$sources" ]; then
        echo "$symbol: no source $file found"
        failed=1
        continue
    fi
    ok=0
    for s in $sources; do grep -q 'ModuleReset' "$source/$s" && ok=1; done
    if [ $ok -eq 0 ]; then
        echo "$sources: $symbol is state kept from call to call, and the file registers no reset of it"
        failed=1
    fi
done <<<"$found"

if [ $failed -eq 0 ]; then
    echo "every module's state is reset"
fi
exit $failed
