// The classic variable reader: records parsed, every data list made, every
// entry read, and the texts converted to UTF-8.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common.h"
#include "harvest/classicfile.h"

using namespace quorvik;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > fuzzing::maxInput) return -1;
  const std::string_view text = fuzzing::textOf(data, size);
  tStanfordFile file;
  file.readFromText(text);
  for (auto& v : file.vars) {
    v->makeDataList();
    const std::size_t n = v->GetcountData();
    for (std::size_t i = 0; i <= n; ++i) {
      (void)v->getListInt(i);
      if (!isValidUtf8(classicTextToUtf8(v->getListStr(i)))) std::abort();
    }
    (void)v->makeIntList();
    if (file.getVar(v->nr, v->typ) == nullptr) std::abort();
  }
  if (!isValidUtf8(classicTextToUtf8(text))) std::abort();
  return 0;
}
