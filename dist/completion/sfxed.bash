# bash completion of sfxtool and sfxed. The commands, their options and the
# values an option takes (the emulators, the finding kinds) are read from the
# program's own --help, and the categories of generate from
# `sfxtool generate --list`, so they are always those of the program that
# is run. Installed as completions/sfxtool and completions/sfxed.

# The entries of one section ("Subcommands", "Options") of a --help text,
# one a line, as the text lays them out: "  TERM  description".
_sfxed_help_section() {
    printf '%s\n' "$1" | awk -v section="$2:" '
        $0 == section { inside = 1; next }
        /^[^ ]/ || /^$/ { inside = 0 }
        inside && /^  [^ ]/ { sub(/^  /, ""); sub(/  .*/, ""); print }'
}

# The names of the options of a --help text ("-h,--help" gives -h and --help).
_sfxed_option_names() {
    _sfxed_help_section "$1" Options | awk '{ n = split($1, names, ","); for (i = 1; i <= n; i++) print names[i] }'
}

# The option's term in a --help text ("--emulator TEXT:{nuked,mame,woody}");
# empty when the command has no such option.
_sfxed_option_term() {
    _sfxed_help_section "$1" Options | awk -v name="$2" '
        { n = split($1, names, ","); for (i = 1; i <= n; i++) if (names[i] == name) { print; exit } }'
}

_sfxtool_complete() {
    local program=${COMP_WORDS[0]} cur=${COMP_WORDS[COMP_CWORD]}
    local help word term i positionals=0 ended=0 words=()
    COMPREPLY=()
    help=$("$program" --help 2>/dev/null) || return 0
    # The words before the one completed: the command words lead to the
    # command's own help; an option that takes a value takes the next word.
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if ((ended)); then
            ((positionals++))
        elif [[ $word == -- ]]; then
            ended=1
        elif [[ $word == -* ]]; then
            term=$(_sfxed_option_term "$help" "${word%%=*}")
            [[ $word != *=* && $term == *" "* ]] && ((i++))
        elif ((positionals == 0)) && _sfxed_help_section "$help" Subcommands | grep -qxF -- "$word"; then
            words+=("$word")
            help=$("$program" "${words[@]}" --help 2>/dev/null) || return 0
        else
            ((positionals++))
        fi
    done

    # The value of an option: one of its choices ({a,b,c}), or a file.
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    if ((COMP_CWORD > 1 && !ended)) && [[ $prev == -?* && $prev != *=* ]]; then
        term=$(_sfxed_option_term "$help" "$prev")
        if [[ $term == *" "* ]]; then
            if [[ $term =~ \{([^}]*)\} ]]; then
                local choices=${BASH_REMATCH[1]}
                # A list separated by commas (--ignore a,b): the next item.
                local done="" last=$cur
                if [[ $term == *"} ..."* && $cur == *,* ]]; then done=${cur%,*},; last=${cur##*,}; fi
                COMPREPLY=($(compgen -P "$done" -W "${choices//,/ }" -- "$last"))
            else
                COMPREPLY=($(compgen -f -- "$cur"))
            fi
            return 0
        fi
    fi
    if [[ $cur == -* ]] && ((!ended)); then
        COMPREPLY=($(compgen -W "$(_sfxed_option_names "$help")" -- "$cur"))
        return 0
    fi
    local commands
    commands=$(_sfxed_help_section "$help" Subcommands)
    if [[ -n $commands ]] && ((positionals == 0 && !ended)); then
        COMPREPLY=($(compgen -W "$commands" -- "$cur"))
        return 0
    fi
    if [[ ${words[*]} == generate ]] && ((positionals == 0)); then
        # --list prints each category with a description.
        COMPREPLY=($(compgen -W "$("$program" generate --list 2>/dev/null | awk '{ print $1 }')" -- "$cur"))
        return 0
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}

# sfxed: its options before the first word, then the banks of the current
# directory (the editor looks for nothing elsewhere).
_sfxed_complete() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    COMPREPLY=()
    if ((COMP_CWORD == 1)) && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "--help --version --" -- "$cur"))
        return 0
    fi
    if ((COMP_CWORD == 1)) || [[ ${COMP_WORDS[1]} == -- && COMP_CWORD -eq 2 ]]; then
        COMPREPLY=($(compgen -f -X '!*.[Ss][Ff][Xx]' -- "$cur"))
    fi
}

complete -o filenames -F _sfxtool_complete sfxtool
complete -o filenames -F _sfxed_complete sfxed
