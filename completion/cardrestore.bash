# bash completion for cardrestore, cardrestore-plain and cardrestore-onepass:
# their options, a directory after -C and --directory, and a file after
# --apply. The programs take no other arguments.

_cardrestore() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local IFS=$'\n'
  # Bash splits "--directory=DIR" into "--directory", "=" and "DIR" where
  # "=" breaks words (COMP_WORDBREAKS), as it does by default.
  if [[ $cur == = && ($prev == --directory || $prev == --apply) ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)) && [[ ${COMP_WORDS[COMP_CWORD - 2]} == --directory || ${COMP_WORDS[COMP_CWORD - 2]} == --apply ]]; then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  case $prev in
    --apply)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "$cur"))
      return
      ;;
    -C | --directory)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "$cur"))
      return
      ;;
  esac
  case $cur in
    --apply=*)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -f -- "${cur#--apply=}"))
      return
      ;;
    --directory=*)
      compopt -o filenames 2>/dev/null
      COMPREPLY=($(compgen -d -- "${cur#--directory=}"))
      return
      ;;
    -C?*)
      # Readline marks a directory with "/" only where the whole word names
      # one, which "-CDIR" does not: the slash is added here, the space not.
      compopt -o filenames -o nospace 2>/dev/null
      COMPREPLY=($(compgen -d -P -C -S / -- "${cur#-C}"))
      return
      ;;
  esac
  local word
  for word in "${COMP_WORDS[@]:1:COMP_CWORD-1}"; do
    [[ $word == -- ]] && { COMPREPLY=(); return; }
  done
  COMPREPLY=($(compgen -W $'--apply=\n--changes\n--directory=\n--dry-run\n--help\n--version\n-C\n-n\n-h\n--' -- "$cur"))
  # --directory= and --apply= take their argument in the same word.
  [[ ${#COMPREPLY[@]} == 1 && ${COMPREPLY[0]} == *= ]] && compopt -o nospace 2>/dev/null
}
complete -F _cardrestore cardrestore cardrestore-plain cardrestore-onepass
