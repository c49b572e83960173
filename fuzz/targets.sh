# The fuzz targets and the seed corpus each starts from; sourced by run.sh and
# campaign.sh.
all=(hpr_open stemcorrection hpr_roundtrip pri_convert classic_reader inventory settings_document forestand
     map_image boundaries)

seeds_of() {
  case $1 in
    hpr_open|stemcorrection|hpr_roundtrip) echo hpr ;;
    pri_convert|classic_reader|inventory) echo classic ;;
    settings_document) echo settings ;;
    *) echo "$1" ;;
  esac
}
