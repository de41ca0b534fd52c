#!/usr/bin/env bash
# Runs make targets one after another, says how long each took, and stops at the first that fails.
# The summary at the end shows where a long run spent its time.
set -uo pipefail

summary=()
total_start=$SECONDS
for stage in "$@"; do
  start=$SECONDS
  make --no-print-directory "$stage"
  status=$?
  summary+=("$(printf '%-14s %5d s' "$stage" $((SECONDS - start)))")
  echo "== $stage: $((SECONDS - start)) s"
  if ((status != 0)); then
    printf '%s\n' "== stage times (stopped at $stage)" "${summary[@]}"
    exit "$status"
  fi
done
printf '%s\n' "== stage times" "${summary[@]}" "$(printf '%-14s %5d s' total $((SECONDS - total_start)))"
