# bash completion for o3save(1): commands, options, advance names and files.

# The 82 advance captions, one a line, from o3save itself: "NN  Caption  Age" without the
# number and the age.
_o3save_advance_names()
{
    "$1" advances 2>/dev/null | sed -e 's/^ *[0-9]*  //' -e 's/  .*//'
}

# Completes the last item of a comma-separated list of advances: numbers, captions or all.
_o3save_advances()
{
    local program=$1 word=$cur
    # Quotes and backslashes as typed: the captions hold nothing else that needs them.
    word=${word#[\"\']}
    word=${word//\\/}
    local before=""
    [[ $word == *,* ]] && before=${word%,*},
    local item=${word##*,}

    local -a names
    if [[ $item == [0-9]* ]]; then
        names=({1..82})
    else
        names=(all)
        mapfile -t -O 1 names < <(_o3save_advance_names "$program")
    fi
    local name
    COMPREPLY=()
    for name in "${names[@]}"; do
        [[ ${name,,} == "${item,,}"* ]] && COMPREPLY+=("$before$name")
    done
    # Readline then quotes the spaces of a caption as it quotes those of a file name.
    compopt -o filenames 2>/dev/null
}

_o3save()
{
    local cur prev words cword
    _init_completion || return

    local command="" i
    local -i arguments=0
    for ((i = 1; i < cword; i++)); do
        if [[ -z $command ]]; then
            case ${words[i]} in
                info | set | advances | backups | restore | diff | history) command=${words[i]} ;;
            esac
        elif [[ ${words[i]} != -* && ${words[i - 1]} != --@(turn|player|city|city-index|city-name|grant|withdraw|output|culture|food-*|production-*|commerce-total|corruption|happiness|research|income) ]]; then
            arguments+=1
        fi
    done

    case $prev in
        --grant | --withdraw)
            _o3save_advances "${words[0]}"
            return
            ;;
        --player)
            COMPREPLY=($(compgen -W "{0..31}" -- "$cur"))
            return
            ;;
        --output)
            _filedir
            return
            ;;
        --turn | --city | --city-index | --city-name | --culture | --food-total | --production-total | \
            --commerce-total | --food-use | --food-store | --production-waste | --production-eff | --corruption | \
            --happiness | --research | --income)
            return
            ;;
    esac

    local options
    case $command in
        "") options="--help --version" ;;
        info) options="--json --player --help" ;;
        set) options="--turn --reset-date --grant --withdraw --player --city --city-index --city-name
                      --culture --food-total --production-total --commerce-total --food-use --food-store
                      --production-waste --production-eff --corruption --happiness --research --income
                      --dry-run --output --replace-any-file --no-backup --help" ;;
        backups | history) options="--json --help" ;;
        diff) options="--json --all-players --help" ;;
        *) options="--help" ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$options" -- "$cur"))
        return
    fi

    case $command in
        "") COMPREPLY=($(compgen -W "info set advances backups restore diff history" -- "$cur")) ;;
        advances) ;;
        info) _filedir ;;
        set | backups | history) ((arguments == 0)) && _filedir ;;
        restore | diff) ((arguments < 2)) && _filedir ;;
    esac
}
complete -F _o3save o3save
