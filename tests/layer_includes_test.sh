#!/bin/sh
# Each layer under src/ includes only its own headers and those of the layers
# below it. A call back up fails the link; this catches the include that
# calls nothing, a record or an inline function taken from above.
# Arguments: SRC_DIR LAYER... (lowest first)
set -u
cd "$1" || exit 1
shift
allowed= status=0
for layer in "$@"; do
  allowed="${allowed:+$allowed|}$layer"
  if grep -Hn '^#include "' "$layer"/* | grep -Ev "^[^:]*:[0-9]*:#include \"($allowed)/"; then
    echo "the lines above include from outside $layer and the layers below it"
    status=1
  fi
done
exit $status
