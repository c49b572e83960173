#!/usr/bin/env bash
# The desktop program as a user meets it, under Xvfb, driven by
# quorvik-gui-driver (the program with its scripting options): a simulated
# object is opened through the tool bar, the language and a setting are
# changed, the program is closed and started again, and the stored values and
# captions are checked. Pictures of the main window (with the object) and of the
# settings window in each of the five languages go to docs/screenshots/.
#
#   scripts/screenshots.sh            # checks and pictures
#   scripts/screenshots.sh --check    # the checks only, no pictures kept
#
# Run by hand (not part of ctest). The user's own settings are never touched:
# the program's settings store lives in a scratch configuration folder.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD:-$root/build/release}
gui=$build/src/app/quorvik-gui-driver
sim=$build/tools/standsim/standsim
out=$root/docs/screenshots
keep=1
[ "${1:-}" = "--check" ] && keep=0

[ -x "$gui" ] && [ -x "$sim" ] || { echo "build quorvik-gui-driver and standsim first" >&2; exit 1; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export XDG_CONFIG_HOME="$work/config"
export LC_ALL=C.UTF-8
conf="$XDG_CONFIG_HOME/Quillane/Quorvik.conf"

"$sim" --seed 7 --stems 1500 --overwrite --out "$work/object" >/dev/null
# The opening may rename the file (the stem-correction results): look it up each time.
object() { ls "$work"/object/*.hpr; }

gui() { xvfb-run -a -s "-screen 0 1400x900x24" "$gui" "$@" 2>"$work/stderr" || { cat "$work/stderr" >&2; return 1; }; }
fail() { echo "FAILED: $*" >&2; exit 1; }
stored() { sed -n "s/^$1=//p" "$conf"; }

# 1. A fresh user: Swedish. Open the object through the tool bar, choose
#    English, tick the height correction, close.
gui --print-captions --language 2 --click chkbxCorrectionTreeHeight "$(object)" >"$work/first"
grep -q '^caption: Quillane Quorvik v[0-9]*\.[0-9]*\.[0-9]*\.[0-9]*$' "$work/first" || fail "caption"
# The commands are relabelled at once; the open windows keep their texts.
grep -q '^command FileOpen1: Open hpr file directly$' "$work/first" || fail "commands relabelled"
grep -q '^command CloseAll: Close all files$' "$work/first" || fail "close-all shown with a window"
grep -q '^tab: Inställningar$' "$work/first" || fail "settings tab keeps its Swedish caption"
grep -q '^tab: VO[0-9]' "$work/first" || fail "the object's tab"
grep -q 'message: You selected language "English"! Restart application!' "$work/stderr" || fail "language message"
[ "$(stored LanguageCode)" = 2 ] || fail "LanguageCode stored"
[ "$(stored CorrectionTreeHeightFile)" = 1 ] || fail "CorrectionTreeHeightFile stored"
[ "$(stored TrackBar2)" = 2 ] || fail "the analysis window's close stored nothing"
[ "$(stored LblEdStickvagsBredd)" = 4.3 ] || fail "strip road width stored"

# 2. The restart: English, the setting kept.
gui --print-captions >"$work/second"
grep -q '^command FileOpen1: Open hpr file directly$' "$work/second" || fail "English after the restart"
grep -q '^command CloseAll: Close all files (hidden)$' "$work/second" || fail "close-all hidden without a window"
grep -q '^tab: Settings$' "$work/second" || fail "English settings tab"
[ "$(stored CorrectionTreeHeightFile)" = 1 ] || fail "setting kept"

# 3. Pictures in each language (the language is read at start); the check
#    takes Swedish only.
names=(sv en no lv fi)
codes=(1 2 3 4 5)
[ "$keep" = 1 ] || codes=(1)
for code in "${codes[@]}"; do
  sed -i "s/^LanguageCode=.*/LanguageCode=$code/" "$conf"
  name=${names[$((code - 1))]}
  gui --screenshot "$work/main_$name.png" --settings-screenshot "$work/settings_$name.png" "$(object)" >/dev/null
  grep "^message" "$work/stderr" >&2 || true
  [ -s "$work/main_$name.png" ] && [ -s "$work/settings_$name.png" ] || fail "pictures in $name"
done
# 4. The map tab of a 3 000-stem object, Swedish: both views, every layer
#    item, then the map image and the boundaries loaded, manually walked strip
#    roads on the strip road tab, and laser data under the calculation areas.
sed -i "s/^LanguageCode=.*/LanguageCode=1/" "$conf"
"$sim" --seed 7 --stems 3000 --overwrite --out "$work/map" >/dev/null
data=$root/scripts/screenshot-data
mkdir -p "$work/maptab"
# Laser data over the object: a Forestand document of 25 m cells whose basal
# area and height vary across the stand.
python3 - "$work/laser.xml" <<'PY'
import sys
cells = []
for i in range(16):
    for j in range(20):
        e, n = 499800 + 25 * i, 6400250 - 25 * j
        ring = " ".join("%.3f %.3f" % p for p in [(e, n), (e + 25, n), (e + 25, n - 25), (e, n - 25), (e, n)])
        cells.append(
            '<sis:encloses><sis:Place_Shape><sis:surface><gml:Polygon><gml:exterior><gml:LinearRing>'
            '<gml:posList>%s</gml:posList></gml:LinearRing></gml:exterior></gml:Polygon></sis:surface>'
            '<sis:object><sis:Object_Population>'
            '<sis:obs><sis:ObsP_StandBasalArea><sis:result uom="m2_per_ha">%d</sis:result></sis:ObsP_StandBasalArea></sis:obs>'
            '<sis:obs><sis:ObsP_WeightedHeight><sis:result uom="m">%d</sis:result></sis:ObsP_WeightedHeight></sis:obs>'
            '</sis:Object_Population></sis:object></sis:Place_Shape></sis:encloses>' % (ring, 18 + (i + j) % 9, 14 + (i * j) % 6))
open(sys.argv[1], "w").write(
    '<?xml version="1.0" encoding="UTF-8"?>'
    '<sf:ForestandData xmlns:gml="http://www.opengis.net/gml/3.2" '
    'xmlns:sis="https://quorvik.quillane.se/forestand/ss637009" xmlns:sf="https://quorvik.quillane.se/forestand/quorvik">'
    '<gml:boundedBy><gml:Envelope srsName="EPSG:3006"><gml:lowerCorner>499800 6399750</gml:lowerCorner>'
    '<gml:upperCorner>500200 6400250</gml:upperCorner></gml:Envelope></gml:boundedBy>'
    '<sf:activityInventory><sis:Activity_Inventory><sis:place><sis:Place_Shape>' + "".join(cells) +
    '</sis:Place_Shape></sis:place></sis:Activity_Inventory></sf:activityInventory></sf:ForestandData>')
PY
gui --map-shots "$work/maptab" --map-image "$data/kartbild.jpg" --boundaries "$data/objektsgrans.shp" \
  --manual-roads "$data/stickvagar.shp" --laser "$work/laser.xml" "$(ls "$work"/map/*.hpr)" >/dev/null
if grep "^message" "$work/stderr" | grep -v "Inställnings" >&2; then fail "messages while loading the map layers"; fi
for f in map_uttag map_kvar map_layer0 map_layer1 map_layer2 map_layer3 map_layer4 map_kartbild_granser \
  map_stickvagar_manuella map_laser; do
  [ -s "$work/maptab/$f.png" ] || fail "map tab picture $f"
done

if [ "$keep" = 1 ]; then
  mkdir -p "$out"
  cp "$work"/main_*.png "$work"/settings_*.png "$work"/maptab/*.png "$out"/
fi
echo "1 passed, 0 failed"

# The analysis window's tabs beyond the map, in Swedish and English.
if [ "$keep" = 1 ]; then BUILD="$build" "$root/scripts/screenshots-tabs.sh"; fi
