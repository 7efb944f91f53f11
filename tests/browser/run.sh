#!/usr/bin/env bash
# Installs the test's npm packages from package-lock.json when they are missing or older than
# the lock, then runs the console's browser test with node's test runner.
set -euo pipefail
cd "$(dirname "$0")"
if ! command -v chromium >/dev/null; then
  echo "console browser test: chromium is not installed (scripts/setup installs it)" >&2
  exit 1
fi
if [ ! -d node_modules/puppeteer-core ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --no-audit --no-fund --loglevel=error
fi
exec node --test --test-reporter=spec console.test.mjs
