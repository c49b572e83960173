#!/usr/bin/env bash
# Builds the release build, then runs the main job: `quorvik analyse` on the
# files given, or without arguments on the bundled demo object.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
cmake --preset release >/dev/null
cmake --build --preset release --target quorvik standsim >/dev/null

bin=build/release/src/cli/quorvik
if [ $# -gt 0 ]; then
  exec "$bin" analyse "$@"
fi

# The demo object: a simulated thinning when the simulator can write one,
# otherwise the bundled real production file.
demo=build/release/demo
rm -rf "$demo"
mkdir -p "$demo"
if build/release/tools/standsim/standsim --seed 1 --stems 3000 --overwrite --out "$demo" >/dev/null 2>&1; then
  exec "$bin" analyse --json "$demo/report.json" "$demo"/*.hpr
fi
cp examples/*.hpr "$demo"/
exec "$bin" analyse --json "$demo/report.json" "$demo"/*.hpr
