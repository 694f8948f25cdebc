#!/bin/sh
# Every option the usage text lists has its entry in the manual page and a row
# in the README's table, so an option added without them fails here.
# Arguments: MANUAL README PROGRAM [EMULATOR...]
set -u
manual=$1 readme=$2
shift 2
options=$("$@" -h 2>&1 | sed -n 's/^  -\([a-z-]*\).*/\1/p')
[ -n "$options" ] || { echo "no options in the usage text"; exit 1; }
missing=0
for option in $options; do
  grep -q "^\.It Fl $option\( \|$\)" "$manual" || { echo "the manual lacks -$option"; missing=1; }
  grep -q "^| \`-$option[\` ]" "$readme" || { echo "the README's table lacks -$option"; missing=1; }
done
exit $missing
