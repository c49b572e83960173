#pragma once
// Qt's own texts in the program's language: the buttons of message boxes and
// dialog button boxes ("OK", "Cancel", "Open", "Save" ...) and the labels of
// Qt's file dialog. Qt's translation catalogues are loaded for the chosen
// language; where a catalogue lacks the common texts (Swedish has no
// standard-button texts in Debian's Qt 6, Norwegian Bokmål has no catalogue
// at all) our own small table stands in.
#include <QTranslator>

namespace quorvik {

// The table of the common texts Qt's catalogues may lack, for Swedish,
// Norwegian and Finnish (language codes 1, 3, 5); other languages get no
// text from it, so Qt's English stays.
class QtCommonTextsTranslator : public QTranslator {
 public:
  explicit QtCommonTextsTranslator(int languageCode, QObject* parent = nullptr);
  QString translate(const char* context, const char* sourceText, const char* disambiguation = nullptr,
                    int n = -1) const override;
  bool isEmpty() const override;

 private:
  int languageCode_;
};

// Installs Qt's texts for the language code, replacing those installed by an
// earlier call: Qt's own catalogue, searched first, and the common texts
// beneath it for what the catalogue lacks. English (and Latvian, which shows
// English) installs none.
void installQtTranslations(int languageCode);

}  // namespace quorvik
