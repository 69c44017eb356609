#!/bin/sh
# zelkvon.sh NODE: the board starts this for a caller on node NODE, with the
# caller on standard input and output. The door works in its own directory
# and reads that node's configuration NODE<NODE>.CFG there.
dir=$(cd "$(dirname "$0")" && pwd) || exit 1
cd "$dir" || exit 1
ZELKVON_COM1=stdio exec ./zelkvon "$dir/NODE$1.CFG"
