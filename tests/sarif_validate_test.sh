#!/bin/sh
# The SARIF logs of a run over a catalogue with mistakes and of a run over a
# tree that fails every way, as the SARIF Multitool's validate reads them,
# with GitHub's rules beside the SARIF ones: no error and no warning. The
# multitool comes from npm, installed into NPM_DIR on the first run.
# Arguments: PROGRAM MAKE_EXAMPLE_TREE NPM NPM_DIR WORK_DIR
set -eu
program=$1 make_tree=$2 npm=$3 npm_dir=$4 work=$5
multitool=$npm_dir/node_modules/@microsoft/sarif-multitool-linux/Sarif.Multitool
if [ ! -e "$multitool" ]; then
  "$npm" install --prefix "$npm_dir" --no-audit --no-fund --loglevel=error \
    @microsoft/sarif-multitool-linux@5.7.0
fi
# Its own install script, which would make it executable, may not have run.
chmod u+x "$multitool"

rm -rf "$work"
mkdir -p "$work"
cd "$work"

expect_error() {  # ARGS...: the run ends in "Error"
  status=0
  "$program" "$@" >/dev/null || status=$?
  if [ $status -ne 255 ]; then
    echo "status $status, not 255, for: $*"
    exit 1
  fi
}

# A misspelt key, a product given twice and a size that is no size.
printf '[{"ProductId":"DEMO-1","FlashSize":"1000000",\n "Configs":"10000"},\n' >faulty.json
printf ' {"ProductId":"DEMO-1","FlashSize":"-5"}]\n' >>faulty.json
expect_error -lint -c faulty.json -sarif lint.sarif

# Against a baseline: one image gone, one grown, one that is no image, one
# cut short, one whose product the catalogue does not know, and too large.
printf '[{"ProductId":"DEMO-1","FlashSize":"1000000"},\n' >products.json
printf ' {"ProductId":"DEMO-2","FlashSize":"1000000"}]\n' >>products.json
"$make_tree" tree >/dev/null
expect_error -c products.json -d tree -json baseline.json
rm tree/demo-1/fw-1.1.trx
truncate -s +100000 tree/demo-1/fw-1.0.trx
printf 'no image' >tree/junk.trx
mkdir tree/short
head -c 100 tree/demo-1/fw-1.0.trx >tree/short/fw.trx
expect_error -gate -c products.json -d tree -baseline baseline.json -max-growth 1K \
  -min-free 50% -sarif tree.sarif

status=0
for log in lint.sarif tree.sarif; do
  "$multitool" validate --level "Error;Warning" --rule-kind "Sarif;Gh" \
    -o "$log.validation" "$log" >"$log.out" 2>&1 || status=$?
  if [ $status -ne 0 ] || grep -E ': (error|warning) ' "$log.out"; then
    echo "$log does not validate:"
    cat "$log.out"
    exit 1
  fi
done
echo "both logs validate"
