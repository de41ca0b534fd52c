#!/usr/bin/env bash
# Runs make targets one after another, says how long each took, and stops at the first that fails.
# The summary at the end shows where a long run spent its time.
#
# Targets joined with a plus (test-e2e+lint-native) run at the same time: the first in the
# foreground, its output as it comes; the others beside it at a lower priority, so the first keeps
# its pace, each with its output shown whole when it ends. The group fails if any of them failed.
set -uo pipefail

summary=()
failed=""
total_start=$SECONDS
logs=$(mktemp -d)
trap 'rm -rf "$logs"' EXIT

# Notes a stage's time and whether it failed.
finish() {
  local stage=$1 status=$2 seconds=$3
  summary+=("$(printf '%-14s %5d s' "$stage" "$seconds")")
  echo "== $stage: $seconds s"
  ((status == 0)) || failed=${failed:-$stage}
}

for group in "$@"; do
  IFS=+ read -ra stages <<<"$group"
  start=$SECONDS
  pids=()
  for stage in "${stages[@]:1}"; do
    (
      begun=$SECONDS
      nice -n 10 make --no-print-directory "$stage" >"$logs/$stage" 2>&1
      status=$?
      echo "$status $((SECONDS - begun))" >"$logs/$stage.status"
      exit "$status"
    ) &
    pids+=($!)
  done
  make --no-print-directory "${stages[0]}"
  finish "${stages[0]}" $? $((SECONDS - start))
  for i in "${!pids[@]}"; do
    stage=${stages[i + 1]}
    wait "${pids[i]}"
    echo "== output of $stage, which ran beside ${stages[0]}"
    cat "$logs/$stage"
    read -r status seconds <"$logs/$stage.status"
    finish "$stage" "$status" "$seconds"
  done
  if [ -n "$failed" ]; then
    printf '%s\n' "== stage times (stopped at $failed)" "${summary[@]}"
    exit 1
  fi
done
printf '%s\n' "== stage times" "${summary[@]}" "$(printf '%-14s %5d s' total $((SECONDS - total_start)))"
