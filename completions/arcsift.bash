# Bash completion for arcsift: option words, then the archive (*.zip files
# and directories), then the archive's member names written as filespecs.
# It reads only COMP_LINE and COMP_POINT and needs nothing of bash-completion,
# so it also works when sourced into a plain bash.
# shellcheck shell=bash

# Splits LINE (the command line up to the cursor) as the shell would: blanks
# outside quotes part words; '...', "...", $'...' and backslashes are
# removed. Fills the caller's words (the dequoted words, the last one being
# the word under completion, possibly empty), quote (the quote still open at
# the cursor: empty, ', " or $') and before (the dequoted text of the last
# word ahead of the piece readline replaces: the piece starts after an open
# quote, else after the last unquoted COMP_WORDBREAKS character).
_arcsift_split() {
    local line=$1 length=${#1} i c word="" started=0 ansi="" quote_start="" break_start=""
    local breaks=${COMP_WORDBREAKS-$' \t\n"\'><=;|&(:'}
    breaks=${breaks//[[:space:]\"\']/}
    words=()
    quote=""
    for ((i = 0; i < length; i++)); do
        c=${line:i:1}
        case $quote in
        "'")
            if [[ $c == "'" ]]; then quote=""; else word+=$c; fi
            ;;
        '"')
            if [[ $c == '"' ]]; then
                quote=""
            elif [[ $c == "\\" && ${line:i+1:1} == [\"\\\$\`] ]]; then
                word+=${line:i+1:1}
                ((i++))
            else
                word+=$c
            fi
            ;;
        "\$'")
            if [[ $c == "'" ]]; then
                _arcsift_ansi "$ansi"
                ansi=""
                quote=""
            elif [[ $c == "\\" ]]; then
                ((i + 1 < length)) && ansi+=$c${line:i+1:1}
                ((i++))
            else
                ansi+=$c
            fi
            ;;
        *)
            if [[ $c == [[:space:]] ]]; then
                if ((started)); then
                    words+=("$word")
                    word=""
                    started=0
                    break_start=""
                fi
                continue
            fi
            started=1
            if [[ $c == "\\" ]]; then
                word+=${line:i+1:1}
                ((i++))
            elif [[ $c == "'" || $c == '"' ]]; then
                quote=$c
                quote_start=$word
            elif [[ $c == '$' && ${line:i+1:1} == "'" ]]; then
                quote="\$'"
                quote_start=$word
                ((i++))
            else
                word+=$c
                [[ $breaks == *"$c"* ]] && break_start=$word
            fi
            ;;
        esac
    done
    [[ $quote == "\$'" ]] && _arcsift_ansi "$ansi"
    words+=("$word")
    if [[ -n $quote ]]; then before=$quote_start; else before=$break_start; fi
}

# Appends the value of the $'...' body TEXT to the caller's word. TEXT holds
# no unescaped quote and no lone trailing backslash, so the eval expands
# nothing but the escapes.
_arcsift_ansi() {
    local value
    eval "value=\$'$1'"
    word+=$value
}

# Adds the candidate TEXT (the whole word, unquoted) to COMPREPLY, as the
# text that replaces readline's piece of the word: quoted for the quote open
# there, or for no quote at all.
_arcsift_reply() {
    local text=${1:${#before}} escaped
    case $quote in
    "'")
        text=${text//"'"/"'\\''"}
        ;;
    '"')
        text=${text//\\/\\\\}
        text=${text//\"/\\\"}
        text=${text//\$/\\\$}
        text=${text//\`/\\\`}
        ;;
    "\$'")
        printf -v escaped %q "$text"
        if [[ $escaped == "\$'"*"'" ]]; then
            text=${escaped:2:${#escaped}-3}
        else
            text=${text//\\/\\\\}
            text=${text//"'"/"\\'"}
        fi
        ;;
    *)
        [[ -n $text ]] && printf -v text %q "$text"
        ;;
    esac
    COMPREPLY+=("$text")
}

# Sets the caller's path to PATH with a leading ~/ made the home directory,
# as the shell does.
_arcsift_home() {
    path=$1
    [[ $path == \~/* ]] && path=$HOME/${path:2}
}

# Option words: each letter not yet in the word, the negating hyphen, and
# --help and --version where they would be the only argument.
_arcsift_options() {
    local cur=$1 only=$2 letter candidate
    if [[ $cur =~ ^-[-1smlvhtj]*$ ]]; then
        [[ ${#cur} -gt 1 && $cur != *- ]] && _arcsift_reply "$cur"
        for letter in 1 s m l v h t j; do
            [[ ${cur:1} == *"$letter"* ]] || _arcsift_reply "$cur$letter"
        done
        [[ $cur == - || $cur != *- ]] && _arcsift_reply "$cur-"
    fi
    if ((only)); then
        for candidate in --help --version; do
            [[ $candidate == "$cur"* ]] && _arcsift_reply "$candidate"
        done
    fi
}

# Archive names: *.zip files, whatever the case of the suffix, and
# directories to descend into. Readline quotes them (-o filenames).
_arcsift_archives() {
    local cur=$1 name path
    compopt -o filenames 2>/dev/null
    while IFS= read -r name; do
        _arcsift_home "$name"
        if [[ -d $path || ${name,,} == *.zip ]]; then
            COMPREPLY+=("${name:${#before}}")
        fi
    done < <(compgen -f -- "$cur")
}

# Member names of ARCHIVE as read by PROGRAM, each written as a filespec
# that matches that name alone: '[', '*' and '?' become the one-byte sets
# [[], [*] and [?]. A prefix free of those is handed to the program as a
# filespec, so that a huge archive lists only what can still match. An
# archive that cannot be read gives nothing: its messages are dropped and
# its exit status is ignored. ARCSIFT is emptied so that it adds no header
# or totals line to the names.
_arcsift_members() {
    local program archive cur=$3 name pattern path
    local -a filter=()
    _arcsift_home "$1"
    program=$path
    _arcsift_home "$2"
    archive=$path
    [[ -n $cur && $cur != *[][*?]* ]] && filter=("$cur*")
    while IFS= read -r name; do
        pattern=${name//"["/"[[]"}
        pattern=${pattern//"*"/"[*]"}
        pattern=${pattern//"?"/"[?]"}
        [[ $pattern == "$cur"* ]] && _arcsift_reply "$pattern"
    done < <(ARCSIFT="" command "$program" -1 "$archive" "${filter[@]}" 2>/dev/null)
}

_arcsift() {
    local -a words
    local quote before
    COMPREPLY=()
    _arcsift_split "${COMP_LINE:0:COMP_POINT}"
    local last=$((${#words[@]} - 1)) first=0 archive=0 i
    # Assignments in front of the command (ARCSIFT=-l arcsift ...).
    while ((first < last)) && [[ ${words[first]} =~ ^[A-Za-z_][A-Za-z0-9_]*= ]]; do
        ((first++))
    done
    ((first < last)) || return 0
    # The first word that is not an option word is the archive; every word
    # after it is a filespec, whatever it starts with.
    for ((i = first + 1; i < last; i++)); do
        if [[ ${words[i]} != -* ]]; then
            archive=$i
            break
        fi
    done
    local cur=${words[last]}
    if ((archive > 0)); then
        # The program typed is the one asked, so ./build/arcsift lists with itself.
        _arcsift_members "${words[first]}" "${words[archive]}" "$cur"
    elif [[ $cur == -* ]]; then
        # What follows the cursor, less the rest of the word under it.
        local rest=${COMP_LINE:COMP_POINT} only=0
        rest=${rest#"${rest%%[[:space:]]*}"}
        [[ $last -eq $((first + 1)) && $rest != *[![:space:]]* ]] && only=1
        _arcsift_options "$cur" "$only"
    else
        _arcsift_archives "$cur"
    fi
    return 0
}

complete -F _arcsift arcsift
