# Bash completion for arcsift: option words, then the archive (files of the
# ZIP family and directories), then the archive's member names written as
# filespecs, one path level at a time.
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

# Adds the candidates (whole words, unquoted) to COMPREPLY, each as the text
# that replaces readline's piece of the word: quoted for the quote open
# there, or for no quote at all. Whole arrays at a time where the quoting
# allows it, since one level of a large archive may hold thousands of names.
_arcsift_reply() {
    local text escaped
    [[ -n $before ]] && set -- "${@#"$before"}"
    case $quote in
    "'")
        COMPREPLY+=("${@//"'"/"'\\''"}")
        ;;
    '"')
        local -a texts=("${@//\\/\\\\}")
        texts=("${texts[@]//\"/\\\"}")
        texts=("${texts[@]//\$/\\\$}")
        COMPREPLY+=("${texts[@]//\`/\\\`}")
        ;;
    "\$'")
        for text in "$@"; do
            printf -v escaped %q "$text"
            if [[ $escaped == "\$'"*"'" ]]; then
                text=${escaped:2:${#escaped}-3}
            else
                text=${text//\\/\\\\}
                text=${text//"'"/"\\'"}
            fi
            COMPREPLY+=("$text")
        done
        ;;
    *)
        # %q writes a line feed as $'\n', so each line is one word. The
        # empty text (the word is whole already) stays empty.
        mapfile -t -O "${#COMPREPLY[@]}" COMPREPLY < <(printf '%q\n' "$@" | sed "s/^''\$//")
        ;;
    esac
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
    if [[ $cur =~ ^-[-1smlvhtjrc]*$ ]]; then
        [[ ${#cur} -gt 1 && $cur != *- ]] && _arcsift_reply "$cur"
        for letter in 1 s m l v h t j r c; do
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

# Archive names: files with a suffix of the ZIP family, whatever its case,
# and directories to descend into; only when the word matches none of
# those, any regular file that begins with a ZIP signature (a local header
# or an empty archive's end record). Readline quotes them (-o filenames).
_arcsift_archives() {
    local cur=$1 name path magic
    local -a others=()
    compopt -o filenames 2>/dev/null
    while IFS= read -r name; do
        _arcsift_home "$name"
        case ${name,,} in
        *.zip | *.jar | *.war | *.ear | *.apk | *.whl | *.nupkg | *.xpi | *.epub | *.docx | \
            *.xlsx | *.pptx | *.odt | *.ods | *.odp)
            COMPREPLY+=("${name:${#before}}")
            ;;
        *)
            if [[ -d $path ]]; then
                COMPREPLY+=("${name:${#before}}")
            elif [[ -f $path ]]; then
                others+=("$name")
            fi
            ;;
        esac
    done < <(compgen -f -- "$cur")
    ((${#COMPREPLY[@]} == 0)) || return
    for name in "${others[@]}"; do
        _arcsift_home "$name"
        # Reading stops at a NUL byte, which no signature holds.
        magic=""
        IFS= read -r -d '' -n 4 magic <"$path" 2>/dev/null
        [[ $magic == $'PK\3\4' || $magic == $'PK\5\6' ]] && COMPREPLY+=("${name:${#before}}")
    done
}

# Member names of ARCHIVE as read by PROGRAM, each written as a filespec
# that matches that name alone ('[', '*' and '?' become the one-byte sets
# [[], [*] and [?]), one path level at a time: of the names that begin with
# the word, each gives the word up to the next '/' after it, or the whole
# name. The word up to its first '[', '*' or '?' goes to the program as a
# filespec, so that a huge archive lists only what can still match, and
# the levels are found in one awk pass. A name holding a line feed spans
# several lines of the -1 listing: a second run lists those names alone in
# JSON, which writes each as one string. An archive that cannot be read
# gives nothing: its messages are dropped and its exit status is ignored.
# ARCSIFT is emptied so that it adds no header or totals line to the names.
_arcsift_members() {
    local program archive cur=$3 literal split path
    local -a levels
    _arcsift_home "$1"
    program=$path
    _arcsift_home "$2"
    archive=$path
    literal=${cur%%[][*?]*}
    split="$literal*"$'\n*'
    [[ $literal == *$'\n'* ]] && split="$literal*"
    mapfile -d '' -t levels < <(_arcsift_levels "$cur" \
        <(ARCSIFT="" command "$program" -j "$archive" "$split" 2>/dev/null) \
        <(ARCSIFT="" command "$program" -1 "$archive" "$literal*" 2>/dev/null))
    ((${#levels[@]})) || return
    # Directories come first. A directory takes no space after it, so that
    # Tab goes on into it.
    [[ ${levels[0]} == */ ]] && compopt -o nospace 2>/dev/null
    _arcsift_reply "${levels[@]}"
}

# The levels of the names that begin with TYPED, as NUL-ended filespecs,
# directories first, from the JSON listing NAMES_WITH_LINE_FEEDS and the -1
# listing NAMES. Bytes are bytes (LC_ALL=C), for every awk.
_arcsift_levels() {
    LC_ALL=C typed=$1 command awk '
    function hex_digit(c) {
        return (index("0123456789abcdef0123456789ABCDEF", c) - 1) % 16
    }
    # The JSON writer escapes only code points below U+00A0.
    function code_point_text(v) {
        if (v < 128)
            return sprintf("%c", v)
        return sprintf("%c%c", 192 + int(v / 64), 128 + v % 64)
    }
    # The member name of a JSON record: its exact bytes from name_hex where
    # the name is not UTF-8, else the JSON string decoded. A name ends at a
    # NUL byte, as the filespecs and the -1 listing take it.
    function json_name(record,   at, c, text, cut, i, v) {
        at = index(record, "\"name\":\"") + 8
        for (text = ""; (c = substr(record, at, 1)) != "\"" && c != ""; at++) {
            if (c == "\\") {
                c = substr(record, ++at, 1)
                if (c == "u") {
                    v = 0
                    for (i = 1; i <= 4; i++)
                        v = v * 16 + hex_digit(substr(record, at + i, 1))
                    if (v == 0)
                        cut = 1
                    c = code_point_text(v)
                    at += 4
                } else if (c == "n") c = "\n"
                else if (c == "t") c = "\t"
                else if (c == "r") c = "\r"
                else if (c == "b") c = "\b"
                else if (c == "f") c = "\f"
            }
            if (!cut)
                text = text c
        }
        if (substr(record, at, 14) != "\",\"name_hex\":\"")
            return text
        text = ""
        for (at += 14; (c = substr(record, at, 2)) ~ /^[0-9a-f][0-9a-f]$/ && c != "00"; at += 2)
            text = text sprintf("%c", hex_digit(substr(c, 1, 1)) * 16 + hex_digit(substr(c, 2, 1)))
        return text
    }
    function offer(name,   pattern, slash) {
        pattern = name
        if (pattern ~ /[][*?]/) {
            gsub(/\[/, "[[]", pattern)
            gsub(/\*/, "[*]", pattern)
            gsub(/\?/, "[?]", pattern)
        }
        if (substr(pattern, 1, typed_length) != typed)
            return
        slash = index(substr(pattern, typed_length + 1), "/")
        if (slash)
            pattern = substr(pattern, 1, typed_length + slash)
        # The directory the word names already: Tab lists what it holds,
        # as file-name completion does.
        else if (pattern == typed && typed ~ /\/$/)
            return
        if (pattern in offered)
            return
        offered[pattern]
        if (pattern ~ /\/$/)
            directories[++directory_count] = pattern
        else
            files[++file_count] = pattern
    }
    BEGIN {
        typed = ENVIRON["typed"]
        typed_length = length(typed)
    }
    FILENAME == ARGV[1] {
        if (substr($0, 1, 17) != "{\"type\":\"member\",")
            next
        name = json_name($0)
        # Its lines in the -1 listing are no names of their own. Which of
        # several equal lines are taken does not change the names left.
        line_count = split(name, lines, "\n")
        for (i = 1; i <= line_count; i++)
            spanned[lines[i]]++
        offer(name)
        next
    }
    $0 in spanned {
        if (--spanned[$0] == 0)
            delete spanned[$0]
        next
    }
    {
        offer($0)
    }
    END {
        for (i = 1; i <= directory_count; i++)
            printf "%s%c", directories[i], 0
        for (i = 1; i <= file_count; i++)
            printf "%s%c", files[i], 0
    }' "$2" "$3"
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
