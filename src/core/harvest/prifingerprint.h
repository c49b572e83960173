#pragma once
// Which pri file a converted document was made from: the converter writes
// the fingerprint of the pri file's bytes in a comment at the start of the
// document, and the opening reuses an earlier conversion only while the pri
// file's bytes give the same fingerprint.
#include <filesystem>
#include <string>
#include <string_view>

namespace quorvik {

// The fingerprint of a pri file's bytes ("quorvik pri source: <size> bytes,
// sha256 <digest>"), which the converter writes in a comment at the start of
// the converted document.
std::string priSourceFingerprint(std::string_view priBytes);

// The fingerprint a converted document carries; empty when it carries none
// (a document this converter did not write).
std::string convertedFrom(const std::filesystem::path& hpr);

}  // namespace quorvik
