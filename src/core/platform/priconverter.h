#pragma once
// Our pri-to-hpr converter: the classic variable records of a harvester's
// production file (.pri) become a HarvestedProduction document beside it,
// written by the chunk writer and read like any hpr file.
#include <filesystem>
#include <string>
#include <string_view>

#include "common/fileresult.h"
#include "harvest/hprdata.h"
#include "harvest/outsidecomponents.h"

namespace quorvik {

class tStanfordFile;

// The harvest records of a classic production file. Malformed with the
// reason (the variable and what is wrong with it) when the file is not a
// production file or is truncated.
FileResult priToHprData(tStanfordFile& file, typedefsReadHpr::THprData& data);

// The species code the analysis understands ("1" pine, "2" spruce, "4"
// birch, "M" contorta, "3" anything else) of a classic species name.
std::string speciesCodeOfName(const std::string& name);

class ClassicPriConverter : public PriConverter {
 public:
  // Writes p.hpr beside p.pri (never over an existing file); nothing is
  // written when the conversion fails.
  ConvertResult Convert(const std::filesystem::path& priPath) override;
  // From the pri file's bytes, read by the caller: the file is not read again.
  ConvertResult ConvertBytes(const std::filesystem::path& priPath, std::string_view bytes) override;
};

}  // namespace quorvik
