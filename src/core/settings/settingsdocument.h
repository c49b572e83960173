#pragma once
// The settings document "Inställningsdokument för Quorvik.xml": the logging
// forms, species and product classes and thinning templates, in the format
// shared with Brenvo. It lies in the program folder (or, where that cannot
// be written, in the user's configuration folder); a missing document is
// created from the built-in defaults. The analysis reads a subset of it into
// TypeDefs::TInst.
#include <pugixml.hpp>

#include <filesystem>
#include <string>

#include "common/messagesink.h"
#include "settings/tinst.h"

namespace quorvik {

// The document's file name (UTF-8).
inline constexpr const char8_t* settingsDocumentFileName = u8"Inställningsdokument för Quorvik.xml";

// The user's configuration folder for Quorvik: $XDG_CONFIG_HOME (or
// ~/.config) followed by "Quillane/Quorvik". Empty when neither is known.
std::filesystem::path userConfigFolder();

// The document as it is written: UTF-8 without byte-order mark, no XML
// declaration, two-space indentation.
std::string settingsDocumentText(const pugi::xml_document& doc);

// TInst filled from the built-in default document (no file involved).
const TypeDefs::TInst& defaultInst();

class TSettingsDocument {
 public:
  // programFolder: the folder of the program file.
  TSettingsDocument(MessageSink& sink, std::filesystem::path programFolder);

  // Where the document is looked for and written when no path is given: the
  // program folder's document when it exists, else the configuration
  // folder's when that exists, else the program folder's.
  std::filesystem::path defaultPath() const;

  // Loads path (empty: the default path) as the current document. When the
  // file does not exist, or useDefaults is set, the default document becomes
  // the current one and is written to the default path; an existing document
  // there is replaced only when useDefaults asks for it. When the program
  // folder cannot be written the document goes to the configuration folder
  // and the user is told where. A document that cannot be used (not XML, or
  // a value that does not parse) is reported, left untouched, and the
  // defaults are used.
  void LoadSettingsDocument(const std::filesystem::path& path = {}, bool useDefaults = false);

  // Loads path as the current document when the file exists; otherwise the
  // current document stays. Returns false when the file was missing or could
  // not be used (reported; the defaults are then current).
  bool LoadSettingsFile(const std::filesystem::path& path);

  // Writes the current document (default path when empty), atomically.
  // A failure is reported and gives false.
  bool SaveSettingsDocument(const std::filesystem::path& path = {});

  // Makes the default document the current one (nothing is written).
  void BuildDefaultSettings();

  // Program start: loads the document from the default path and fills TInst.
  TypeDefs::TInst ReadSettings();

  // TInst filled in full from the current document.
  TypeDefs::TInst InstFromDocument();

  // The thinning-template part of TInst (gMallID, gMallGy, gStyrkaGy,
  // gMallArr) from the current document; the other fields are not touched.
  void ReadThinningSchedules(TypeDefs::TInst& inst);

  const pugi::xml_document& document() const { return doc_; }
  // The file the current document was read from or written to; empty when
  // the built-in defaults are in use without a file.
  const std::filesystem::path& documentPath() const { return path_; }
  // The reason the last document could not be used or written ("" if none).
  const std::string& lastError() const { return lastError_; }

 private:
  bool loadExisting(const std::filesystem::path& path);
  void createDefaultFile(const std::filesystem::path& target);
  void useDefaults();
  void reportUnusable(const std::filesystem::path& path, const std::string& reason);

  MessageSink& sink_;
  std::filesystem::path programFolder_;
  pugi::xml_document doc_;
  std::filesystem::path path_;
  std::string lastError_;
};

}  // namespace quorvik
