#!/usr/bin/env bash
# The opening under ThreadSanitizer: an object's files are processed and
# loaded on worker threads while the opening reads them in order, and the
# stems of a file read stem by stem are parsed ahead on a thread of their
# own. Runs the workspace, processor, reading and monitored-folder tests with
# eight reading threads, then the command on a simulated object of 25 files
# (as whole trees and stem by stem) and on the real hpr files of tests/data. Any data race, lock-order inversion or
# thread leak ThreadSanitizer reports fails the script.
#
#   bench/tsan-opening.sh            (about ten minutes on two cores, most of it the build)
set -euo pipefail
cd "$(dirname "$0")/.."
cmake --preset tsan >/dev/null
cmake --build --preset tsan -j "$(nproc)" --target quorvik_core_tests quorvik standsim
export TSAN_OPTIONS="halt_on_error=1:exitcode=66:second_deadlock_stack=1"
export QUORVIK_READING_THREADS=8
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/config" XDG_CACHE_HOME="$work/home/cache"
mkdir -p "$HOME"

echo "== tests with eight reading threads"
build/tsan/tests/quorvik_core_tests --gtest_brief=1 \
  --gtest_filter='OrderedWork*:WorkspaceOpen*:StemCorrection*:*RealFileTest*:KestromSettings*:ReadStems*:*PositionGaps*:MonitoredFolder*:MonitoredObject*:HostileFil*:SizeLimit*:StemByStem*'

echo "== a simulated object of 25 files, processed and opened with every stage"
build/tsan/tools/standsim/standsim --seed 3 --stems 25000 --files 25 --quiet --out "$work/object"
cp -r "$work/object" "$work/object2"
build/tsan/src/cli/quorvik analyse --quiet --json "$work/object.json" "$work"/object/*.hpr
echo "== the same object read stem by stem"
QUORVIK_STEM_BY_STEM_FROM=0 build/tsan/src/cli/quorvik analyse --quiet --json "$work/object2.json" "$work"/object2/*.hpr

echo "== the real hpr files, one object"
mkdir "$work/real"
cp tests/data/hpr/*.hpr "$work/real/"
chmod u+w "$work"/real/*.hpr
build/tsan/src/cli/quorvik analyse --quiet --json "$work/real.json" "$work"/real/*.hpr || status=$?
# The real files lie far apart: the command says so (exit 1), which is no race.
[ "${status:-0}" -le 1 ] || exit "$status"
echo "ThreadSanitizer reported nothing"
