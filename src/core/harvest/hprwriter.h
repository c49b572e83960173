#pragma once
// The production file writer: a range of the stems of a THprData, with the
// machine, species group, product and object definitions they need, as a
// self-contained HarvestedProduction document. Used to cut aggregated files
// into chunks: with the stems' text kept, the file's own parts outside the
// stems are repeated as the file holds them; otherwise the document is of
// version 2.1 and what the reader did not keep is written with fixed
// default values.
#include <string>

#include "harvest/hprdata.h"

namespace quorvik {

struct HprWriteOptions {
  // ModificationDate and the species groups' modification date; empty: the
  // current local time as an XML Schema date-time.
  std::string modificationTime;
  int countryCode = 752;
  // Stems read with their text (the cutting) are copied as the file held
  // them: the root declares the namespaces in scope at them (the file's own
  // root and Machine start tags when its parts outside the stems are kept),
  // and the species group keys are the machine's own unless two machines'
  // keys would meet.
  bool stemsAsRead = false;
};

// Whether the document repeats the file's parts outside the stems as the
// file holds them (THprFrame; see appendDocumentHead) rather than writing
// them from the values read: with stems copied as read, for data of one
// document with one Machine.
bool keepsFileParts(const typedefsReadHpr::THprData& data, const HprWriteOptions& options);

// Whether the species group keys are written as the machine wrote them (no
// machine key number added): with stems copied as read, when no two species
// groups of the data would then share a key.
bool writesOwnSpeciesKeys(const typedefsReadHpr::THprData& data, const HprWriteOptions& options);

// The document of the stems first..last (counted from 1, both included,
// clipped to the stems held). Numbers with "."; log volumes with 4 decimals.
std::string writeStemRange(const typedefsReadHpr::THprData& data, std::size_t first, std::size_t last,
                           const HprWriteOptions& options = {});
// The same document appended to text (the cutting reuses one buffer for
// every chunk).
void appendStemRange(std::string& text, const typedefsReadHpr::THprData& data, std::size_t first, std::size_t last,
                     const HprWriteOptions& options = {});

// The same document in three pieces, for a writer that has the stems in
// hand one range at a time: everything before the first stem (declaration,
// header, machine and every definition), the stems, and the closing tags.
// With the file's parts kept (keepsFileParts), every element outside the
// stems is the file's, byte for byte, but for the header's ModificationDate
// and ApplicationVersionModified and a species group's SpeciesGroupInfo
// that the cut gave another code.
void appendDocumentHead(std::string& text, const typedefsReadHpr::THprData& data,
                        const HprWriteOptions& options = {});
// A stem read with its text is copied as read (its SpeciesGroupKey given the
// machine key number when ownKeys is false and that number is not 0).
void appendStems(std::string& text, const typedefsReadHpr::TStem* stems, std::size_t count, bool ownKeys = false);
void appendDocumentTail(std::string& text, const typedefsReadHpr::THprData& data,
                        const HprWriteOptions& options = {});

// The current local time as an XML Schema date-time with its offset.
std::string localDateTimeNow();

}  // namespace quorvik
