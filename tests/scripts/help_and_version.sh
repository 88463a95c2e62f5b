#!/bin/bash
# sfxed and sfxtool answer --help and --version on standard output with
# status 0, without a display and before anything else; the version is the
# project's (CMakeLists.txt), with the git description in a clone, and
# names the emulators and the AdPlug version of the build; sfxed names an
# unknown option in one line with status 2; an output that cannot be written
# is a failure.
# Usage: help_and_version.sh BUILD_DIR SOURCE_DIR
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
failed=0
fail() { echo "FAIL: $*"; failed=1; }

version=$(sed -n 's/^project(sfxed VERSION \([^ )]*\).*/\1/p' "$source/CMakeLists.txt")
adplug=$(pkg-config --modversion adplug 2>/dev/null)
programs=sfxtool
[ -x "$build/sfxed" ] && programs="sfxed sfxtool" || echo "(this build has no sfxed: sfxtool alone)"

# Without a display, and in a directory of its own that must stay empty.
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
run() { (cd "$scratch" && env -u DISPLAY -u WAYLAND_DISPLAY SDL_AUDIODRIVER=dummy "$@"); }

for p in $programs; do
    out=$(run "$build/$p" --version 2>"$scratch.err"); status=$?
    err=$(cat "$scratch.err"); rm -f "$scratch.err"
    [ "$status" = 0 ] || fail "$p --version: status $status"
    [ -z "$err" ] || fail "$p --version wrote to stderr: $err"
    first=$(printf '%s\n' "$out" | head -n 1)
    case $first in
    "$p $version" | "$p $version (git "*")") ;;
    *) fail "$p --version: first line '$first', not '$p $version'" ;;
    esac
    if [ "$(git -C "$source" rev-parse --show-toplevel 2>/dev/null)" = "$source" ]; then
        case $first in *"(git "*) ;; *) fail "$p --version: built from a clone, but no git description: $first" ;; esac
    fi
    printf '%s\n' "$out" | grep -qx 'OPL2 emulators: nuked (default), mame, woody' ||
        fail "$p --version does not name the emulators: $out"
    if [ -n "$adplug" ]; then
        printf '%s\n' "$out" | grep -qx "Built with AdPlug $adplug" || fail "$p --version does not name AdPlug $adplug: $out"
    fi
    echo "ok: $p --version: $first"

    help=$(run "$build/$p" --help 2>&1); status=$?
    [ "$status" = 0 ] || fail "$p --help: status $status: $help"
    printf '%s\n' "$help" | grep -q "^Usage: $p " || fail "$p --help has no usage line: $help"
    printf '%s\n' "$help" | grep -q '^  --version ' || fail "$p --help does not list --version"
    echo "ok: $p --help"

    # A full disk: the text did not reach its file.
    if [ -w /dev/full ]; then
        for option in --help --version; do
            run "$build/$p" $option >/dev/full 2>/dev/null; status=$?
            [ "$status" = 1 ] || fail "$p $option >/dev/full: status $status, not 1"
        done
    fi
done

if [ -x "$build/sfxed" ]; then
    for option in --bogus --help=1 --versions; do
        out=$(run "$build/sfxed" $option boom 2>"$scratch.err"); status=$?
        err=$(cat "$scratch.err"); rm -f "$scratch.err"
        [ "$status" = 2 ] || fail "sfxed $option: status $status, not 2"
        [ -z "$out" ] || fail "sfxed $option wrote to stdout: $out"
        [ "$(printf '%s\n' "$err" | wc -l)" = 1 ] || fail "sfxed $option: not one line: $err"
        case $err in "sfxed: '$option' is not an option"*) echo "ok: $err" ;; *) fail "sfxed $option: $err" ;; esac
    done
    # After a lone --, a name of two dashes is a bank: without a display the
    # editor then says it cannot open a window.
    err=$(run "$build/sfxed" -- --boom 2>&1); status=$?
    [ "$status" = 1 ] || fail "sfxed -- --boom: status $status, not 1"
    case $err in "sfxed: cannot open a window"*) echo "ok: sfxed -- --boom goes on to open the window" ;;
    *) fail "sfxed -- --boom: $err" ;; esac
fi

# sfxtool takes --version before a command only.
err=$(run "$build/sfxtool" regs --version 2>&1); status=$?
[ "$status" = 2 ] || fail "sfxtool regs --version: status $status, not 2: $err"
[ -z "$(ls -A "$scratch")" ] || fail "the programs left files: $(ls -A "$scratch")"
exit $failed
