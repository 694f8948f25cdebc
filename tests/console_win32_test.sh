#!/usr/bin/env bash
# Runs the Windows program with a console as its output. On a pseudo-terminal
# wine gives it one whose code page, 437, is not UTF-8: names show as they
# are only when written to the console as UTF-16 ("ß" as UTF-8 bytes would
# show as "├ƒ"). The console trims trailing blanks and draws with control
# sequences, so what is compared is the text it shows.
# Usage: console_win32_test.sh SCRATCH-DIR PROGRAM EMULATOR...
set -euo pipefail
scratch=$1 program=$2
shift 2
emulator=("$@")

on_console() {  # ARGS...: what the console shows of a run, then its exit status
  local status=0
  script -qec "$(printf '%q ' "${emulator[@]}" "$program" "$@")" /dev/null \
    </dev/null >"$scratch/shown" || status=$?
  sed -e 's/\x1b\[[0-9;?]*[A-Za-z]//g' -e 's/\r//g' -e 's/ *$//' "$scratch/shown"
  echo "status $status"
}

block() {  # ROM
  printf '%s\n' '|--------------------------------->' "ROM          : $1" \
    'PID          : DEMO-1' 'MaxRomSize   : 16000 KiB' 'Actual Size  : 14336 KiB' \
    'Free Size    : 1664  KiB' '----------------------------------|' ''
}

rm -rf "$scratch"
"$(dirname "$0")/../scripts/make-example-tree" "$scratch/tree"
mkdir "$scratch/Prüfung"
for name in € ő ß; do cp "$scratch/tree/demo-1/fw-1.0.trx" "$scratch/Prüfung/$name.trx"; done
echo "not an image" >"$scratch/kaputt-ü.trx"
cd "$scratch"

diff <(on_console -d Prüfung) <(block ß.trx && block ő.trx && block €.trx && echo OK && echo status 0)

shown=$(on_console -f kaputt-ü.trx)
timestamp='[0-9]{4}/[0-9]{2}/[0-9]{2} [0-9]{2}:[0-9]{2}:[0-9]{2}'
if ! grep -Eqx "$timestamp file \[kaputt-ü\.trx\] is not a valid ostrel firmware\." <<<"$shown" ||
  [ "$(tail -n 1 <<<"$shown")" != "status 1" ]; then
  printf 'the fatal report is not shown as it should be:\n%s\n' "$shown"
  exit 1
fi
