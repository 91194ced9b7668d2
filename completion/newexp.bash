# Bash completion for newexp: its options, the names of the classes and races, and the formats. Names
# complete in any case, as the program takes them ("rang" gives Ranger). Installed as
# share/bash-completion/completions/newexp, where bash-completion loads it on the first Tab after newexp.

_newexp() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # bash splits --class=rang at the '=': "--class" "=" "rang", or "--class" "=" just after the '='.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  local choices
  case $prev in
    --class) choices="Warrior Witchunter Paladin Cleric Priest Missionary Ninja Thief Bard Gypsy Warlock Mage
                      Druid Ranger Mystic" ;;
    --race) choices="Human Dwarf Gnome Halfling Elf Half-Elf Dark-Elf Half-Orc Goblin Half-Ogre Kang" ;;
    --format) choices="text csv json markdown" ;;
    --levels) choices= ;;
    *) choices="--chart --all --class --race --levels --format --help --version" ;;
  esac
  COMPREPLY=()
  local choice
  for choice in $choices; do
    [[ ${choice,,} == "${cur,,}"* ]] && COMPREPLY+=("$choice")
  done
  return 0
}
complete -F _newexp newexp
