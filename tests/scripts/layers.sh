#!/bin/bash
# The layers of the source tree, as the build keeps them. Each folder may
# include only the folders its row names (its own always), and only the
# folders that touch the host may include a header of the operating system
# or of an outside library:
#
#   app sound files screen editor   the program: the program's folders, bank/, and of
#                                   the rest only the facade (machine/platform.h,
#                                   machine/backend.h, machine/module_reset.h,
#                                   opl/opl_write.h); no host header. Below app/,
#                                   nothing includes app/; the entry points in
#                                   app/main may also include a host's header
#   bank/                           the bank as a value: opl/opl_write.h; no host header
#   instruments/                    other tools' instrument formats: bank/; no host header
#   opl/                            the chip: AdPlug, and the serial ports of the boards
#   machine/                        the PC: dos/, opl/, bank/
#   dos/                            the DOS drive: host/, bank/, machine/platform.h
#   host/                           the host's services: machine/platform.h
#   hosts/                          the machines' host sides: machine/, dos/, opl/, host/, bank/
#   tools/                          bank/, instruments/, opl/, machine/, dos/, host/,
#                                   hosts/ and the one runner app/run_editor.h; never
#                                   the program's folders, and never its EffectTable
#   player/                         the game's side, in C: nothing of the project
#
# and the desktop program links neither libpng nor libsndfile.
# Usage: layers.sh BUILD_DIR SOURCE_DIR. Prints each breach as FILE:LINE: why.
set -u
build=$1
source=$(cd "$2" && pwd)
cd "$source" || exit 1

core="app sound files screen editor"
# Host interfaces: the system headers of the OS, the outside libraries, and
# the standard headers that reach files, threads or signals of the host.
host='^(unistd\.h|fcntl\.h|sys/.*|dirent\.h|poll\.h|sched\.h|signal\.h|csignal|pthread\.h|termios\.h|dlfcn\.h|grp\.h|pwd\.h|spawn\.h|glob\.h|fnmatch\.h|utime\.h|netdb\.h|netinet/.*|arpa/.*|linux/.*|pty\.h|windows\.h|emscripten.*|SDL.*|adplug/.*|png\.h|pngconf\.h|zlib\.h|sndfile\.h|sndfile\.hh|ebur128\.h|fftw3\.h|kissfft/.*|plplot/.*|CLI/.*|nlohmann/.*|fstream|filesystem|iostream|thread|future|mutex|condition_variable)$'

failed=0
breach() {
    echo "$1: $2"
    failed=1
}

# Every include of the C and C++ files under the given folders:
# FILE:LINE:HEADER.
includes() {
    for dir in "$@"; do
        [ -d "$dir" ] || continue
        find "$dir" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' -o -name '*.c' \) -print0 |
            xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
            sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1:\2:\3/'
    done
}

# A header of one of the project's folders.
ours='^(app|sound|files|screen|editor|bank|instruments|opl|machine|dos|host|hosts|tools|player)/'

# check FOLDERS ALLOWED HOST_OK: each include of FOLDERS must be of a folder
# (or a header) in ALLOWED, a regular expression over the header's path;
# with HOST_OK "no", no host header either.
check() {
    local folders=$1 allowed=$2 hostOk=$3
    # shellcheck disable=SC2086
    while IFS=: read -r file line header; do
        if ! [[ $header =~ $ours ]]; then
            if [ "$hostOk" = no ] && [[ $header =~ $host ]]; then
                breach "$file:$line" "${file%%/*}/ includes the host interface <$header>"
            fi
        elif ! [[ $header =~ $allowed ]]; then
            breach "$file:$line" "${file%%/*}/ may not include $header"
        fi
    done < <(includes $folders)
}

program='(app|sound|files|screen|editor)/'
facade='machine/(platform|backend|module_reset)\.h|opl/opl_write\.h'

# The program, but for its entry points, which put a backend under it.
while IFS=: read -r file line header; do
    [[ $file == app/main/* ]] && continue
    if [[ $header =~ $host ]]; then
        breach "$file:$line" "the system's own code includes the host interface <$header>"
    elif [[ $header == app/* && $file != app/* ]]; then
        breach "$file:$line" "$header is the application above it"
    elif [[ $header =~ $ours ]] && ! [[ $header =~ ^($program|bank/|$facade) ]]; then
        breach "$file:$line" "the system's own code includes $header; of the folders below it only bank/ and the facade (platform.h, backend.h, module_reset.h, opl_write.h) are its"
    fi
done < <(includes $core)
while IFS=: read -r file line header; do
    if [[ $header =~ $host && ! $header =~ ^SDL ]]; then
        breach "$file:$line" "an entry point includes the host interface <$header>"
    elif [[ $header =~ $ours ]] && ! [[ $header =~ ^($program|bank/|hosts/|$facade) ]]; then
        breach "$file:$line" "an entry point includes $header"
    fi
done < <(includes app/main)

check bank '^(bank/|opl/(opl_write|chip_facts|voice|envelope)\.h$)' no
check instruments '^(instruments/|bank/|opl/opl_write\.h$)' no
check opl '^opl/' yes
check machine '^(machine|dos|opl|bank)/' no
check dos '^(dos|host|bank)/|^machine/platform\.h$' yes
check host '^host/|^machine/platform\.h$' yes
check hosts '^(hosts|machine|dos|opl|host|bank)/' yes
check tools '^(tools|bank|instruments|opl|machine|dos|host|hosts)/|^app/run_editor\.h$' yes
check player '^player/' yes

# The tools hold banks as values of their own: the editor's table is not
# theirs.
while IFS= read -r hit; do
    breach "${hit%%:*}:$(cut -d: -f2 <<<"$hit")" "tools/ names the editor's EffectTable"
done < <(grep -rnw --include='*.cpp' --include='*.h' EffectTable tools 2>/dev/null)

# A test program links the libraries of what it includes, and nothing
# more: the ones with outside libraries behind them (SDL, PLplot, FFTW)
# only when the test includes from their folders.
if [ -f "$build/build.ninja" ]; then
    for src in tests/*_test.cpp; do
        name=$(basename "$src" .cpp)
        deps=$(grep -m1 "^build cmake_object_order_depends_target_$name:" "$build/build.ninja")
        [ -n "$deps" ] || continue
        for pair in "sfxsdl:hosts/sdl/|tools/sfxtool/listen/" "sfxtool_picture:tools/sfxtool/picture/" \
            "sfxtool_design:tools/sfxtool/(design|picture)/"; do
            target=${pair%%:*}
            folders=${pair#*:}
            if grep -q "cmake_object_order_depends_target_$target\b" <<<"$deps" &&
                ! grep -qE "^#include \"($folders)" "$src"; then
                breach "$src" "links $target, whose folder it does not include from"
            fi
        done
    done
fi

if [ -x "$build/sfxed" ] && command -v readelf >/dev/null; then
    for library in libpng libsndfile; do
        if readelf -d "$build/sfxed" | grep -q "NEEDED.*\[$library"; then
            breach "$build/sfxed" "links $library, which the desktop program does not use"
        fi
    done
fi

if [ "$failed" -eq 0 ]; then
    echo "the layers hold"
fi
exit "$failed"
