# bash completion for kpath: commands, options, directories and files where
# an option takes one, and the names on the path for which and class (asked
# of "kpath complete" with the path options already on the line).

# COMP_WORDS with the pieces bash splits at ':' and '=' joined again, so that
# "--path=lib:ba" is one word; the words up to the cursor land in _kpath_words.
_kpath_join_words() {
  _kpath_words=()
  local i w n
  for ((i = 0; i <= COMP_CWORD; i++)); do
    w=${COMP_WORDS[i]}
    n=${#_kpath_words[@]}
    if ((n > 0)) && [[ $w == [:=] || ${_kpath_words[n - 1]} == *[:=] ]]; then
      _kpath_words[n - 1]+=$w
    else
      _kpath_words+=("$w")
    fi
  done
}

# Sets COMPREPLY from candidates for the whole word cur, cut to the part
# after its last ':' or '=', which is what bash replaces.
_kpath_reply() {
  local cur=$1 keep c
  shift
  keep=${cur%"${cur##*[:=]}"}
  COMPREPLY=()
  for c in "$@"; do
    [[ $c == "$keep"* ]] && COMPREPLY+=("${c#"$keep"}")
  done
}

# The same for candidates read one per line, each put after prefix ($2).
_kpath_reply_lines() {
  local cur=$1 prefix=$2 line list=()
  while IFS= read -r line; do list+=("$prefix$line"); done
  _kpath_reply "$cur" "${list[@]}"
}

_kpath() {
  local _kpath_words
  _kpath_join_words
  local nwords=${#_kpath_words[@]}
  local cur=${_kpath_words[nwords - 1]}
  local prev=''
  ((nwords > 1)) && prev=${_kpath_words[nwords - 2]}
  local program=${_kpath_words[0]}

  local commands="which path shadows class ls cache watch serve lsp help complete"
  local globals="--path --cwd --ext --cache --root --case-sensitive --ignore-case --json --help
    --version"

  # The command, the cache subcommand, the operands so far and the options
  # that choose the path (handed on to kpath complete).
  local cmd='' sub='' operands=0 i w
  local pathOptions=()
  for ((i = 1; i < nwords - 1; i++)); do
    w=${_kpath_words[i]}
    case $w in
      --path | --cwd | --ext | --cache | --root)
        pathOptions+=("$w" "${_kpath_words[i + 1]}")
        ((i++))
        ;;
      --path=* | --cwd=* | --ext=* | --cache=* | --root=*) pathOptions+=("$w") ;;
      --from | --interval) ((i++)) ;;
      -*) ;;
      *)
        if [[ -z $cmd ]]; then
          cmd=$w
        elif [[ $cmd == cache && -z $sub ]]; then
          sub=$w
        else
          ((operands++))
        fi
        ;;
    esac
  done

  compopt +o filenames 2>/dev/null
  case $prev in
    --path)
      # A colon-separated list: complete its last directory.
      local head='' tail=$cur
      [[ $cur == *:* ]] && head=${cur%:*}: tail=${cur##*:}
      _kpath_reply_lines "$cur" "$head" < <(compgen -d -- "$tail")
      compopt -o filenames 2>/dev/null
      return
      ;;
    --cwd | --root | --from)
      _kpath_reply_lines "$cur" "" < <(compgen -d -- "$cur")
      compopt -o filenames 2>/dev/null
      return
      ;;
    --cache)
      _kpath_reply_lines "$cur" "" < <(compgen -f -- "$cur")
      compopt -o filenames 2>/dev/null
      return
      ;;
    --ext | --interval)
      COMPREPLY=()
      return
      ;;
  esac
  case $cur in
    --path=* | --cwd=* | --root=*)
      local value=${cur#*=} head='' tail
      tail=$value
      [[ ${cur%%=*} == --path && $value == *:* ]] && head=${value%:*}: tail=${value##*:}
      _kpath_reply_lines "$cur" "${cur%%=*}=$head" < <(compgen -d -- "$tail")
      compopt -o filenames 2>/dev/null
      return
      ;;
    --cache=*)
      _kpath_reply_lines "$cur" "--cache=" < <(compgen -f -- "${cur#*=}")
      compopt -o filenames 2>/dev/null
      return
      ;;
    -*)
      local own=
      case $cmd in
        which) own="--from --all --long --quiet" ;;
        ls) own="--methods --private" ;;
        watch) own="--interval --files --poll" ;;
        serve | lsp) own="--poll" ;;
      esac
      _kpath_reply_lines "$cur" "" < <(compgen -W "$globals $own" -- "$cur")
      return
      ;;
  esac

  case $cmd in
    "") _kpath_reply_lines "$cur" "" < <(compgen -W "$commands" -- "$cur") ;;
    help) ((operands == 0)) && _kpath_reply_lines "$cur" "" < <(compgen -W "$commands" -- "$cur") ;;
    which | class)
      # which takes any number of names, class one.
      if [[ $cmd == which ]] || ((operands == 0)); then
        _kpath_reply_lines "$cur" "" < <("$program" "${pathOptions[@]}" complete -- "$cur" 2>/dev/null)
      fi
      ;;
    ls)
      if ((operands == 0)); then
        _kpath_reply_lines "$cur" "" < <(compgen -d -- "$cur")
        compopt -o filenames 2>/dev/null
      fi
      ;;
    cache)
      if [[ -z $sub ]]; then
        _kpath_reply_lines "$cur" "" < <(compgen -W "write check" -- "$cur")
      elif ((operands == 0)); then
        _kpath_reply_lines "$cur" "" < <(compgen -f -- "$cur")
        compopt -o filenames 2>/dev/null
      fi
      ;;
    *) COMPREPLY=() ;;
  esac
}

complete -F _kpath kpath
