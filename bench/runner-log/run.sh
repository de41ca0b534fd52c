#!/usr/bin/env bash
# How fast a runner image build's output reaches the page's runner-log listener, beside `cat`
# reading the same fake build to /dev/null, and how the program's peak memory grows with the
# line count. Prints figures; it is not a test.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
fake="$here/../../tests/runner/fixtures/fake-engine"
build=${MARN_BUILD_DIR:-$here/../../build}

cmake --build "$build" --target runner_log_bench >/dev/null

now() { date +%s.%N; }

for lines in 10000 100000; do
  work=$(mktemp -d)
  trap 'rm -rf "$work"' EXIT
  mkdir -p "$work/bin" "$work/ctl/docker/version" "$work/ctl/docker/image" "$work/ctl/docker/build" \
    "$work/resources/runner"
  ln -s "$fake" "$work/bin/docker"
  echo 24.0.7 >"$work/ctl/docker/version/stdout"
  echo 1 >"$work/ctl/docker/image/exit"  # no image yet: every run builds
  printf 'FROM node:22-alpine\n' >"$work/resources/runner/Dockerfile"
  printf 'console.log("runner")\n' >"$work/resources/runner/runner.mjs"
  # Lines shaped like a plain-progress image build.
  awk -v n="$lines" 'BEGIN { for (i = 1; i <= n; i++)
    printf "#%d [%d/9] RUN npm ci --omit=dev && node build.mjs step %d of the fake build   %d.%03ds\n",
      i % 40 + 1, i % 9 + 1, i, i % 60, i % 1000 }' >"$work/ctl/docker/build/stdout"

  t0=$(now)
  FAKE_ENGINE_CTL="$work/ctl" "$work/bin/docker" build | cat >/dev/null
  t1=$(now)
  cat_lps=$(awk -v n="$lines" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.0f", n / (b - a) }')

  result=$("$build/bench/runner-log/runner_log_bench" "$work" || true)
  app_lps=$(sed -E 's/.* lines_per_s=([0-9]+).*/\1/' <<<"$result")
  echo "$lines lines: cat ${cat_lps} lines/s | runner_build -> listener: $result"
  awk -v a="$app_lps" -v c="$cat_lps" 'BEGIN { printf "  whole command rate / cat rate = %.2f\n", a / c }'
  rm -rf "$work"
  trap - EXIT
done
