#!/bin/sh
# Makes the Windows ZIP's README.txt from the README as the build does, and
# checks that it names every option of the usage text, each in a row of its
# own, and that no Markdown is left for Notepad to show.
# Arguments: GENERATOR README SCRATCH-DIR PROGRAM [EMULATOR...]
set -u
generator=$1 readme=$2 scratch=$3
shift 3
mkdir -p "$scratch"
text=$scratch/README.txt
awk -f "$generator" "$readme" >"$text" || { echo "awk failed"; exit 1; }
options=$("$@" -h 2>&1 | sed -n 's/^  -\([a-z-]*\).*/\1/p')
[ -n "$options" ] || { echo "no options in the usage text"; exit 1; }
failed=0
for option in $options; do
  grep -q "^  -$option  " "$text" || grep -q "^  -$option [A-Z]" "$text" ||
    { echo "README.txt has no row for -$option"; failed=1; }
done
if grep -n -e '`' -e '](' -e '\*\*' -e '^ *|' -e '^#' "$text"; then
  echo "README.txt keeps the Markdown above"
  failed=1
fi
exit $failed
