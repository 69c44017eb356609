#!/bin/sh
# zelkvon.sh NODE: the board starts this for a caller on node NODE, with the
# caller on standard input and output. The door works in its own directory
# and reads that node's configuration NODE<NODE>.CFG there.
case "${1:-}" in
  '' | *[!0-9]*)
    echo "usage: zelkvon.sh NODE" >&2
    echo "  runs Zelk Vondo for the caller on this script's standard input and output," >&2
    echo "  with the configuration NODE<NODE>.CFG in the script's directory" >&2
    exit 2
    ;;
esac
dir=$(cd "$(dirname "$0")" && pwd) || exit 1
cd "$dir" || exit 1
# The door beside the script, else the one on the PATH (a package's).
door=./zelkvon
[ -x "$door" ] || door=zelkvon
# Callers' terminals differ: ask each, unless zelkvon.ini or the board says.
[ -e zelkvon.ini ] || ZELKVON_CHARSET=${ZELKVON_CHARSET:-auto}
export ZELKVON_CHARSET
ZELKVON_COM1=stdio exec "$door" "$dir/NODE$1.CFG"
