#!/usr/bin/env bash
# Installs what is missing, builds the release build and the
# AddressSanitizer + UndefinedBehaviorSanitizer build, and runs every test in both.
set -euo pipefail
cd "$(dirname "$0")"
./scripts/install-deps.sh
jobs=$(nproc)
for preset in release asan; do
  echo "== $preset build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "== $preset tests"
  ctest --preset "$preset" -j "$jobs"
done
# The Debian package: built, checked with lintian, installed into this
# machine, run from the installed paths and removed again (needs root, as CI has).
if [ "$(id -u)" -eq 0 ]; then
  echo "== package check"
  ./scripts/package-check.sh
else
  echo "== package check skipped: it installs the package and needs root"
fi
# The batch as a Slurm job array on a one-node cluster started on this machine
# (installed by scripts/install-deps.sh; its daemons need root, as CI has).
if [ "$(id -u)" -eq 0 ] && command -v slurmctld >/dev/null && command -v slurmd >/dev/null &&
  command -v munged >/dev/null && command -v sbatch >/dev/null; then
  echo "== slurm batch check"
  tests/slurm/check_slurm_batch.sh build/release/src/cli/quorvik build/release/tools/standsim/standsim
else
  echo "== slurm batch check skipped: it needs root and slurmctld, slurmd, munged and sbatch"
fi
# One pass of the desktop program under Xvfb (release build): the stored
# settings, the captions and the map tab's pictures are checked, none kept.
echo "== screenshots check (release)"
./scripts/screenshots.sh --check
# Short fuzzing runs of every reader on its corpus (clang, libFuzzer, ASan,
# UBSan); QUORVIK_FUZZ_SECONDS=0 leaves them out.
if [ "${QUORVIK_FUZZ_SECONDS:-30}" != 0 ]; then
  echo "== fuzz (${QUORVIK_FUZZ_SECONDS:-30} s per reader)"
  ./fuzz/run.sh "${QUORVIK_FUZZ_SECONDS:-30}"
fi
