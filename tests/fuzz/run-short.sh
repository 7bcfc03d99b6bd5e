#!/usr/bin/env bash
# The suite's short fuzz run: each target over its seed corpus, then a fixed number of new inputs
# from a fixed seed (a few seconds each). Fails on a crash, a leak, a sanitizer report or a time-out.
# Usage: tests/fuzz/run-short.sh <fuzz build dir>
set -uo pipefail
build=${1:?usage: run-short.sh <fuzz build dir>}
here=$(cd "$(dirname "$0")" && pwd)

# target  new inputs  per-input time-out (s)
targets=(
  "netpack    20000  10"
  "transport  20000  10"
  "records    15000  10"
  "config       500  10"
  "content     8000  10"
  "privacy    20000   2"
  "richtext    1500   2"
  "filesync     600  10"
  "redaction  20000  10"
)
# New inputs are left out for a target that can still find a known fault by chance, until it is
# mended (README.md); its corpus still runs.
corpus_only=" "

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
status=0
for line in "${targets[@]}"; do
  read -r name runs timeout <<<"$line"
  exe="$build/tests/fuzz/fuzz_$name"
  [[ "$corpus_only" == *" $name "* ]] && runs=0
  mkdir -p "$scratch/$name"
  start=$SECONDS
  if "$exe" -seed=1 -runs="$runs" -timeout="$timeout" -max_total_time=20 -print_final_stats=1 \
       -artifact_prefix="$scratch/$name-" "$scratch/$name" "$here/corpus/$name" >"$scratch/$name.log" 2>&1; then
    echo "fuzz_$name: $(grep -o 'stat::number_of_executed_units: [0-9]*' "$scratch/$name.log" | grep -o '[0-9]*$') inputs, $((SECONDS - start)) s"
  else
    status=1
    echo "fuzz_$name FAILED:"
    tail -n 40 "$scratch/$name.log"
    for artifact in "$scratch/$name-"*; do [ -e "$artifact" ] && echo "input: $(base64 -w0 "$artifact")"; done
  fi
done
exit $status
