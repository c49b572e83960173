#pragma once
// The markup the stem-correction processor adds to a document, and the small
// readings it shares between its two ways through a document.
#include <string>
#include <string_view>

#include "common/xmlnames.h"
#include "platform/stemcorrectionestimate.h"

namespace quorvik::stemcorrection {

// New elements in the document's own namespace: unprefixed under a default
// namespace, with the root element's prefix ("sf:") otherwise.
class Markup {
 public:
  explicit Markup(std::string_view rootName);
  std::string text;
  // Whether a value written so far may be beyond any measurement, as the
  // stem reading looks for one.
  bool mayHoldImpossibleValue = false;

  void open(std::string_view name, std::string_view attributes = {});
  void close(std::string_view name);
  void empty(std::string_view name, std::string_view attributes = {});
  void value(std::string_view name, std::string_view v);

  // The KESTROM header: the quantities every StemInfo delivers, in their order
  // (TreeHeight, StemJoined, NoTop, DBHCorrected, the solid volume on bark).
  void header();
  // One stem's KESTROMResults in the header's order; multi-tree stems carry
  // neither StemJoined nor NoTop, and DBHCorrected is there only when corrected.
  void results(const StemEstimate& e, bool multiTree);

 private:
  std::string prefix_;
};

// A number in an element's text or an attribute, "." or "," as separator;
// 0 when the text is not a number.
double number(std::string_view text);

// Species class 1..5 of a species group's SpeciesGroupInfo code.
int speciesClassOfCode(std::string_view code);

}  // namespace quorvik::stemcorrection
