#!/usr/bin/env bash
# Regenerates the expected outputs (*.out) of the conformance programs by compiling
# each with Free Pascal (Delphi mode) and running it. Only needed when a program
# changes; the tests use the committed .out files and do not need fpc.
set -euo pipefail
cd "$(dirname "$0")/conformance"
work=$(mktemp -d)
failed=0
trap 'rm -rf "$work"' EXIT
for src in *.pas; do
  name=${src%.pas}
  cp "$src" *.inc "$work"/ 2>/dev/null || cp "$src" "$work"/
  if ! fpc -Mdelphi -O1 -FE"$work" "$work/$src" >"$work/$name.log" 2>&1; then
    echo "fpc failed on $src:" >&2
    grep -E "Error|Fatal" "$work/$name.log" >&2 || true
    failed=1
    continue
  fi
  "$work/$name" >"$name.out"
done
[ "$failed" = 0 ] || exit 1
echo "regenerated $(ls *.out | wc -l) expected outputs"
