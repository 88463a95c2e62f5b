#!/bin/bash
# make install and make uninstall (dist/install-tree) into a DESTDIR: every
# file in its place and nothing else; the installed programs run; the manual
# pages format without a warning and name every command and every option
# their --help names; the bash (and zsh) completion offers the commands,
# options, emulators, finding kinds and categories; uninstall leaves no file.
# Usage: install_tree.sh BUILD_DIR SOURCE_DIR. Exit 77 without man-db.
set -u
build=$(cd "$1" && pwd)
source=$(cd "$2" && pwd)
if ! command -v man >/dev/null; then
    echo "skipped: man (man-db) is not installed (scripts/install-deps)"
    exit 77
fi
failed=0
fail() { echo "FAIL: $*"; failed=1; }

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
dest=$scratch/dest
prefix=/usr
root=$dest$prefix
# A built web page as make web leaves it: its build tree is not installed.
web=$scratch/web
mkdir -p "$web/.build/CMakeFiles"
echo '<html></html>' >"$web/index.html"
echo 'var x;' >"$web/sfxed.js"
echo 'tree' >"$web/.build/build.ninja"

if ! DESTDIR=$dest sh "$source/dist/install-tree" install "$build" "$prefix" "$web" >"$scratch/log" 2>&1; then
    cat "$scratch/log"
    fail "install-tree install failed"
    exit 1
fi

# What must be there, and nothing else.
programs=sfxtool
[ -x "$build/sfxed" ] && programs="sfxed sfxtool"
{
    for p in $programs; do
        echo "bin/$p"
        echo "share/man/man1/$p.1"
        echo "share/bash-completion/completions/$p"
    done
    echo share/zsh/site-functions/_sfxtool
    echo share/doc/sfxed/README.md
    echo share/doc/sfxed/HACKING.md
    (cd "$source" && find docs -type f | sed 's|^|share/doc/sfxed/|')
    [ -d "$source/player" ] && (cd "$source/player" && find . -type f | sed 's|^\./|share/sfxed/player/|')
    echo share/sfxed/web/index.html
    echo share/sfxed/web/sfxed.js
} | sort >"$scratch/expected"
(cd "$root" && find . ! -type d | sed 's|^\./||' | sort) >"$scratch/installed"
if ! diff -u "$scratch/expected" "$scratch/installed"; then
    fail "the installed files are not the expected ones (- expected, + installed)"
fi
[ -z "$(cd "$dest" && find . -mindepth 1 -maxdepth 1 ! -name "${prefix#/}")" ] || fail "files outside the prefix"
for p in $programs; do
    [ -x "$root/bin/$p" ] || fail "bin/$p is not executable"
    [ "$(cd "$scratch" && env -u DISPLAY "$root/bin/$p" --version)" = "$(cd "$scratch" && "$build/$p" --version)" ] ||
        fail "the installed $p is not the built one"
done
cmp -s "$root/share/doc/sfxed/README.md" "$source/README.md" || fail "README.md is not the source's"
echo "ok: $(wc -l <"$scratch/installed") files in their places"

# The manual pages: no warning from groff, and every command and option.
for p in $programs; do
    page=$root/share/man/man1/$p.1
    text=$(MANWIDTH=250 man --nh --nj --warnings -l "$page" 2>"$scratch/warnings" | col -b)
    [ -s "$scratch/warnings" ] && fail "$p.1: $(cat "$scratch/warnings")"
    printf '%s\n' "$text" | grep -q "^NAME" || fail "$p.1 has no NAME section"
done
# The command paths of sfxtool, from its help ("run", "sbi export" ...).
subcommands() { "$build/sfxtool" "$@" --help | awk '/^Subcommands:/{s=1;next} /^[^ ]/||/^$/{s=0} s&&/^  [^ ]/{print $1}'; }
paths() {
    local c
    for c in $(subcommands "$@"); do
        echo "$* $c" | sed 's/^ //'
        paths "$@" "$c"
    done
}
page=$(MANWIDTH=250 man --nh --nj -l "$root/share/man/man1/sfxtool.1" 2>/dev/null | col -b)
count=0
while read -r -a path; do
    printf '%s\n' "$page" | grep -q "^   sfxtool ${path[*]} " || fail "sfxtool.1 has no part for 'sfxtool ${path[*]}'"
    for option in $("$build/sfxtool" "${path[@]}" --help | awk '/^Options:/{s=1;next} /^[^ ]/||/^$/{s=0} s&&/^  -/{print $1}' | tr , ' '); do
        printf '%s\n' "$page" | grep -qE -- "^ *([^ ]*,)?$option\b" || fail "sfxtool.1 does not list $option of 'sfxtool ${path[*]}'"
        count=$((count + 1))
    done
done < <(paths)
echo "ok: sfxtool.1 has every command and its $count options"
if [ -x "$build/sfxed" ]; then
    page=$(MANWIDTH=250 man --nh --nj -l "$root/share/man/man1/sfxed.1" 2>/dev/null | col -b)
    for option in --help --version -- SFXED_OPL; do
        printf '%s\n' "$page" | grep -qe "^ *$option\( \|$\)" || fail "sfxed.1 does not list $option"
    done
    echo "ok: sfxed.1 lists its options"
fi

# The bash completion, as bash-completion loads it, driving the installed
# programs. complete WORD... prints what completing the last word offers.
printf 'x\r\n' >"$scratch/BOOM.SFX"
: >"$scratch/notes.txt"
complete_line() {
    (cd "$scratch" && bash --norc --noprofile -c '
        source "$1"; shift
        COMP_WORDS=("$@"); COMP_CWORD=$(($# - 1))
        case ${1##*/} in sfxed) _sfxed_complete ;; *) _sfxtool_complete ;; esac
        ((${#COMPREPLY[@]})) && printf "%s\n" "${COMPREPLY[@]}" | LC_ALL=C sort | tr "\n" " "' \
        complete "$root/share/bash-completion/completions/sfxtool" "$@")
}
expect() {  # the offers (sorted, each followed by a blank), then the words
    local want=$1 got
    shift
    got=$(complete_line "$@")
    [ "$got" = "$want" ] || fail "completing '$*': '$got', not '$want'"
}
tool=$root/bin/sfxtool
categories=$("$tool" generate --list | awk '{print $1}' | LC_ALL=C sort | tr '\n' ' ')
expect "wav " "$tool" w
expect "sbi sheet show " "$tool" s
expect "export import " "$tool" sbi ""
expect "mame nuked woody " "$tool" wav B.SFX 0 out.wav --emulator ""
expect "mame " "$tool" wav --seconds 1 B.SFX 0 out.wav --emulator m
expect "wave-form,rhythm-register " "$tool" check B.SFX --ignore wave-form,r
expect "$categories" "$tool" generate ""
expect "--version " "$tool" --v
expect "--help --help-all " "$tool" regs --h
expect "BOOM.SFX " "$tool" regs B
expect "notes.txt " "$tool" wav BOOM.SFX 0 n
expect "BOOM.SFX " "$tool" generate pickup B
[ "$(complete_line "$tool" "")" = "$("$tool" --help | awk '/^Subcommands:/{s=1;next} s&&/^  [^ ]/{print $1}' | LC_ALL=C sort | tr '\n' ' ')" ] ||
    fail "completing 'sfxtool ' does not offer every command"
if [ -x "$build/sfxed" ]; then
    expect "-- --help --version " "$root/bin/sfxed" --
    expect "BOOM.SFX " "$root/bin/sfxed" ""
    expect "BOOM.SFX " "$root/bin/sfxed" -- ""
    expect "" "$root/bin/sfxed" boom ""
fi
for p in $programs; do
    registered=$(bash --norc --noprofile -c "source '$root/share/bash-completion/completions/$p' && complete -p $p")
    case $registered in "complete "*" $p") ;; *) fail "completions/$p does not register $p: $registered" ;; esac
done
echo "ok: the bash completion"

# zsh's completion, with compadd standing in for zsh's own.
if command -v zsh >/dev/null; then
    zsh_offers() {
        (cd "$scratch" && zsh -f -c '
            compadd() { print -r -- ${(P)${@[-1]}} }
            file=$1; shift
            words=("$@"); CURRENT=$#
            source $file' zsh "$root/share/zsh/site-functions/_sfxtool" "$@")
    }
    got=$(zsh_offers "$tool" wav B.SFX 0 out.wav --emulator "")
    [ "$got" = "nuked mame woody" ] || fail "zsh completing '--emulator ': '$got'"
    got=$(zsh_offers "$tool" sb)
    [ "$got" = "sbi" ] || fail "zsh completing 'sb': '$got'"
    echo "ok: the zsh completion"
else
    echo "(zsh is not installed: its completion is not tried)"
fi

# Uninstall: no file left, and sfxed's own folders gone.
if ! DESTDIR=$dest sh "$source/dist/install-tree" uninstall "$build" "$prefix" "$web" >"$scratch/log" 2>&1; then
    cat "$scratch/log"
    fail "install-tree uninstall failed"
fi
left=$(cd "$dest" && find . ! -type d)
[ -z "$left" ] || fail "uninstall left: $left"
[ ! -e "$root/share/sfxed" ] && [ ! -e "$root/share/doc/sfxed" ] || fail "uninstall left sfxed's folders"
echo "ok: uninstall leaves no file"

# A prefix that is not a path is wrong usage.
DESTDIR=$dest sh "$source/dist/install-tree" install "$build" usr/local >/dev/null 2>&1
[ $? = 2 ] || fail "a relative prefix is not refused with status 2"
exit $failed
