#!/usr/bin/env bash
# Loads o3save's bash completion as bash-completion would and checks what it offers for a few
# command lines. Usage: completion_test.sh COMPLETION_FILE O3SAVE_FOLDER
set -uo pipefail
source /usr/share/bash-completion/bash_completion
source "$1"
PATH=$2:$PATH
cd "$(mktemp -d)" && trap 'rm -rf "$PWD"' EXIT
touch rome.sav roma.sav

failures=0
# complete LINE: COMPREPLY for LINE, the last word being the one completed (may be "").
complete_line()
{
    # Words as bash hands them over: split at spaces, but not at spaces escaped with a backslash.
    local escaped=${1//\\ /$'\x01'}
    read -ra COMP_WORDS <<<"$escaped"
    COMP_WORDS=("${COMP_WORDS[@]//$'\x01'/\\ }")
    [[ $1 == *" " ]] && COMP_WORDS+=("")
    COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMP_LINE=$1
    COMP_POINT=${#1}
    COMPREPLY=()
    _o3save
}
# expect LINE WORD...: each WORD is among the completions of LINE.
expect()
{
    local line=$1 word
    shift
    complete_line "$line"
    for word; do
        # grep reads to the end (no -q): under pipefail, printf cut off by an early exit fails the line.
        if ! printf '%s\n' "${COMPREPLY[@]}" | grep -xF -- "$word" >/dev/null; then
            echo "FAIL: '$line' does not offer '$word'; it offers: ${COMPREPLY[*]}"
            failures=$((failures + 1))
        fi
    done
}
# expect_only LINE WORD...: the completions of LINE are exactly these WORDs, in any order.
expect_only()
{
    local line=$1
    shift
    complete_line "$line"
    local offered expected
    offered=$(printf '%s\n' "${COMPREPLY[@]}" | sort)
    expected=$(printf '%s\n' "$@" | sort)
    if [[ $offered != "$expected" ]]; then
        echo "FAIL: '$line' offers '${COMPREPLY[*]}', not '$*'"
        failures=$((failures + 1))
    fi
}

expect "o3save " info set advances backups restore diff history
expect_only "o3save --v" --version
expect_only "o3save re" restore
expect "o3save set rome.sav --" --turn --grant --city --culture --food-total --production-total --income --no-backup
expect_only "o3save set rome.sav --food-s" --food-store
expect_only "o3save set rome.sav --city-" --city-index --city-name
expect_only "o3save set rome.sav --city-name "
expect_only "o3save set --city-index 0 --city-name 3 ro" roma.sav rome.sav
expect_only "o3save backups rome.sav --" --json --help
expect_only "o3save set rom" roma.sav rome.sav
expect_only "o3save restore rome.sav ro" roma.sav rome.sav
expect_only "o3save diff rome.sav ro" roma.sav rome.sav
expect_only "o3save diff rome.sav roma.sav "
expect_only "o3save diff rome.sav roma.sav --" --json --all-players --help
expect_only "o3save hi" history
expect_only "o3save history rom" roma.sav rome.sav
expect_only "o3save history rome.sav "
expect_only "o3save history rome.sav --" --json --help
expect_only "o3save set rome.sav --grant Iron" "Iron Working"
expect_only "o3save set rome.sav --grant theory" "Theory of Gravity"
expect_only "o3save set rome.sav --grant Theory\\ of\\ G" "Theory of Gravity"
expect_only "o3save set rome.sav --grant \"Theory" "Theory of Gravity"
expect_only "o3save set rome.sav --withdraw 2,Bronze\\ W" "2,Bronze Working"
expect_only "o3save set rome.sav --grant 8" 8 80 81 82
expect "o3save set rome.sav --grant " all "Bronze Working" "Integrated Defense"
expect_only "o3save set rome.sav --player 3" 3 30 31
expect_only "o3save set rome.sav --turn "
expect "o3save set rome.sav --output r" roma.sav rome.sav

complete_line "o3save set rome.sav --grant "
if ((${#COMPREPLY[@]} != 83)); then
    echo "FAIL: --grant offers ${#COMPREPLY[@]} words, not all and the 82 captions"
    failures=$((failures + 1))
fi
exit $((failures > 0))
