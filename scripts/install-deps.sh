#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only when some
# are missing. Idempotent and quiet when everything is already there.
set -euo pipefail

packages=(
  g++ cmake ninja-build pkg-config
  libpugixml-dev libxml2-dev libshp-dev rapidjson-dev
  qt6-base-dev libgtest-dev
  # Qt's own dialog texts (buttons, file dialog) in the program's languages
  qt6-translations-l10n
  # test-only: independent references and a headless display
  proj-bin gdal-bin xvfb libxml2-utils python3
  # test-only: the report page opened by a headless browser
  chromium
  # build-only, for fuzz/run.sh: clang and its libFuzzer runtime
  clang libclang-rt-14-dev
  # build-only, for scripts/package.sh: the package's dependencies read off the programs
  dpkg-dev
  # test-only, for scripts/package-check.sh: the package checked, installed and looked up
  lintian desktop-file-utils appstream xdg-utils shared-mime-info libglib2.0-bin man-db systemd
  # test-only, for tests/slurm and bench/bench_slurm.sh: a one-node Slurm cluster on
  # this machine (slurmctld, slurmd, sbatch, squeue, scancel) and its authentication
  slurm-wlm munge
  # test-only: the Kubernetes manifest of the batch parsed
  python3-yaml
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}" >&2
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
