#!/bin/bash
# The layers of the source tree, as the build keeps them:
# - the system's own code (app, sound, files, screen, editor) includes no
#   header of the operating system, SDL, AdPlug, libpng, libsndfile or any
#   other interface to the host, and of the folders below it only the
#   facade (machine/platform.h, machine/backend.h, opl/opl_write.h,
#   dos/dosfs.h); the programs' entry
#   points in app/main, which put a backend under the editor, may include
#   a backend's header but no host header either;
# - below app/, nothing includes app/ (the editor is drawn from what it is
#   given, not from the application's start-up);
# - nothing under machine/, opl/, dos/, host/ or hosts/ includes the
#   system's own code;
# - instruments/ (bytes in, plain values out) includes no host interface,
#   and of the system's own code only the effect record and its encoder;
# - the desktop program links neither libpng nor libsndfile.
# Usage: layers.sh BUILD_DIR SOURCE_DIR. Prints each breach as FILE:LINE: why.
set -u
build=$1
source=$(cd "$2" && pwd)
cd "$source" || exit 1

core="app sound files screen editor"
# Host interfaces: the system headers of the OS, the outside libraries, and
# the standard headers that reach files, threads or signals of the host.
host='^(unistd\.h|fcntl\.h|sys/.*|dirent\.h|poll\.h|sched\.h|signal\.h|csignal|pthread\.h|termios\.h|dlfcn\.h|grp\.h|pwd\.h|spawn\.h|glob\.h|fnmatch\.h|utime\.h|netdb\.h|netinet/.*|arpa/.*|linux/.*|windows\.h|emscripten.*|SDL.*|adplug/.*|png\.h|pngconf\.h|zlib\.h|sndfile\.h|sndfile\.hh|fstream|filesystem|iostream|thread|future)$'
facade='^(machine/platform\.h|machine/backend\.h|opl/opl_write\.h|dos/dosfs\.h)$'
below='^(machine|opl|dos|host|hosts)/'

failed=0
breach() {
    echo "$1: $2"
    failed=1
}

# Every include of the C++ files under the given folders: FILE:LINE:HEADER.
includes() {
    for dir in "$@"; do
        [ -d "$dir" ] || continue
        find "$dir" -type f \( -name '*.cpp' -o -name '*.h' -o -name '*.hpp' -o -name '*.inc' \) -print0 |
            xargs -0 -r grep -HnE '^[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]' |
            sed -E 's/^([^:]*):([0-9]+):[[:space:]]*#[[:space:]]*include[[:space:]]*[<"]([^>"]*)[>"].*/\1:\2:\3/'
    done
}

# shellcheck disable=SC2086
while IFS=: read -r file line header; do
    if [[ $header =~ $host ]]; then
        breach "$file:$line" "the system's own code includes the host interface <$header>"
    elif [[ $header =~ $below && ! $header =~ $facade && $file != app/main/* ]]; then
        breach "$file:$line" "the system's own code includes $header; only the facade (platform.h, backend.h, opl_write.h, dosfs.h) is its"
    elif [[ $header == app/* && $file != app/* ]]; then
        breach "$file:$line" "$header is the application above it"
    fi
done < <(includes $core)

while IFS=: read -r file line header; do
    case $header in
    app/* | sound/* | files/* | screen/* | editor/*)
        breach "$file:$line" "${file%%/*}/ includes the system's own $header" ;;
    esac
done < <(includes machine opl dos host hosts)

while IFS=: read -r file line header; do
    if [[ $header =~ $host ]]; then
        breach "$file:$line" "instruments/ includes the host interface <$header>"
    elif [[ $header =~ ^(app|files|screen|editor|sound|machine|opl|dos|host|hosts|tools)/ &&
        ! $header =~ ^sound/(effect_table|register_string)\.h$ ]]; then
        breach "$file:$line" "instruments/ includes $header; of the system's own code only sound/effect_table.h and sound/register_string.h"
    fi
done < <(includes instruments)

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
