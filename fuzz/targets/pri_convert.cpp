// The pri converter: a classic production file read from text, its harvest
// records made, and the converted document written and read back.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "common.h"
#include "harvest/classicfile.h"
#include "harvest/hprreader.h"
#include "harvest/hprwriter.h"
#include "platform/priconverter.h"

using namespace quorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  tStanfordFile file;
  file.readFromText(fuzzing::textOf(data, size));
  typedefsReadHpr::THprData hpr;
  if (const FileResult converted = priToHprData(file, hpr); !converted) {
    // a failure always says why, as a malformed file
    if (converted.reason.empty() || converted.status != FileStatus::Malformed) std::abort();
    return 0;
  }
  HprWriteOptions options;
  options.modificationTime = "2024-01-01T00:00:00+00:00";
  const std::string text = writeStemRange(hpr, 1, hpr.stem.size(), options);
  typedefsReadHpr::THprData back;
  if (const FileResult read = readHprText(back, text); !read) {
    std::fprintf(stderr, "the converted document does not read: %s\n", read.reason.c_str());
    std::abort();
  }
  return 0;
}
