#!/bin/sh
# Makes an image with the mkimage line the README gives image makers, word for
# word, and checks that the program finds its product and its checksums.
# Arguments: README SCRATCH-DIR PROGRAM
set -eu
readme=$1 scratch=$2
shift 2
recipe=$(grep -m1 '^mkimage ' "$readme") || { echo "no mkimage line in $readme"; exit 1; }
rm -rf "$scratch"
mkdir -p "$scratch"
cd "$scratch"
head -c 100000 /dev/urandom >firmware.bin
sh -c "$recipe" >/dev/null
echo '[{"ProductId":"DEMO-1","FlashSize":"1000000"}]' >products.json
status=0
"$@" -verify -c products.json -f fw.trx >out.txt || status=$?
if [ $status -ne 0 ] || ! grep -qx 'PID          : DEMO-1       ' out.txt; then
  echo "the README's image, made by: $recipe"
  cat out.txt
  echo "exit status $status"
  exit 1
fi
