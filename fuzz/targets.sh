# The fuzz targets and the seed corpus each starts from; sourced by run.sh and
# campaign.sh.
all=(hpr_open hpr_stem_by_stem stemcorrection hpr_roundtrip pri_convert classic_reader inventory settings_document forestand
     map_image boundaries watch_filing batch_summary)

seeds_of() {
  case $1 in
    hpr_open|hpr_stem_by_stem|stemcorrection|hpr_roundtrip|watch_filing) echo hpr ;;
    pri_convert|classic_reader|inventory) echo classic ;;
    settings_document) echo settings ;;
    batch_summary) echo reports ;;
    *) echo "$1" ;;
  esac
}

# The readers that take a path get each input as a scratch file, rewritten per
# input. Each run gives its fuzzer a folder of its own (TMPDIR) and removes it
# afterwards. The folders go to memory where the machine has a tmpfs: on a
# disk, rewriting a file per input makes the fuzzer wait on writeback for a
# good part of its time.
scratch_root=${TMPDIR:-/tmp}
[ -d /dev/shm ] && [ -w /dev/shm ] && scratch_root=/dev/shm
