#!/bin/sh
# Writes the PROJ reference tables the coordinate tests compare with: for
# each grid, forward points (geographic -> grid) over the country's box and
# inverse points (whole-metre grid positions -> geographic). Needs PROJ's
# `proj` command (Debian package proj-bin, installed by scripts/install-deps.sh).
# Run from anywhere: tests/data/proj/regenerate.sh
set -eu
cd "$(dirname "$0")"
export LC_ALL=C
version=$(proj 2>&1 | head -n 1)
steps=10

# name | PROJ parameters | latMin latMax lonMin lonMax
systems='SWEREF99|+lon_0=15 +k=0.9996 +x_0=500000 +y_0=0|55.3 69.1 11.0 24.2
RT90|+lon_0=15.806284529 +k=1.00000561024 +x_0=1500064.274 +y_0=-667.711|55.3 69.1 11.0 24.2
LKS92_Latvia|+lon_0=24 +k=0.9996 +x_0=500000 +y_0=-6000000|55.7 58.1 20.9 28.3
ETRS89_Finland|+lon_0=27 +k=0.9996 +x_0=500000 +y_0=0|59.7 70.1 20.5 31.6'

echo "$systems" | while IFS='|' read -r name params box; do
  tmerc="+proj=tmerc +ellps=GRS80 +lat_0=0 $params +units=m"
  points=$(echo "$box" | awk -v n="$steps" '{
    for (i = 0; i < n; ++i) for (j = 0; j < n; ++j)
      printf "%.10g %.10g\n", $1 + ($2 - $1) * i / (n - 1), $3 + ($4 - $3) * j / (n - 1) }')
  forward=$(echo "$points" | awk '{ print $2, $1 }' | proj $tmerc -f %.6f)
  grid=$(echo "$forward" | awk '{ printf "%d %d\n", $1 + 0.5, $2 + 0.5 }')
  inverse=$(echo "$grid" | proj -I $tmerc -f %.10f)
  {
    echo "# PROJ reference values for the $name grid (GRS 80 transverse Mercator)."
    echo "# PROJ: $version"
    echo "# forward <lat> <lon> <easting> <northing>: made with"
    echo "#   proj $tmerc -f %.6f   (input: lon lat)"
    echo "# inverse <easting> <northing> <lat> <lon>: whole-metre grid positions, made with"
    echo "#   proj -I $tmerc -f %.10f   (output: lon lat)"
    echo "# Made by tests/data/proj/regenerate.sh; do not edit by hand."
    printf '%s\n' "$points" > .points.tmp
    printf '%s\n' "$forward" > .forward.tmp
    printf '%s\n' "$grid" > .grid.tmp
    printf '%s\n' "$inverse" > .inverse.tmp
    awk 'NR == FNR { p[FNR] = $0; next } { print "forward", p[FNR], $1, $2 }' .points.tmp .forward.tmp
    awk 'NR == FNR { g[FNR] = $0; next } { print "inverse", g[FNR], $2, $1 }' .grid.tmp .inverse.tmp
    rm -f .points.tmp .forward.tmp .grid.tmp .inverse.tmp
  } > "$name.txt.tmp"
  mv "$name.txt.tmp" "$name.txt"
done
