#include "qttranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QPointer>
#include <cstring>
#include <vector>

#include "common/language.h"

namespace quorvik {

namespace {

struct CommonText {
  const char* context;
  const char* source;
  const char* sv;
  const char* no;
  const char* fi;
};

// The standard buttons (Qt 6 names them in the context QPlatformTheme; older
// catalogues in QDialogButtonBox and QMessageBox) and the file dialog.
constexpr CommonText commonTexts[] = {
    {"QPlatformTheme", "OK", "OK", "OK", "OK"},
    {"QPlatformTheme", "Save", "Spara", "Lagre", "Tallenna"},
    {"QPlatformTheme", "Save All", "Spara alla", "Lagre alle", "Tallenna kaikki"},
    {"QPlatformTheme", "Open", "Öppna", "Åpne", "Avaa"},
    {"QPlatformTheme", "&Yes", "&Ja", "&Ja", "&Kyllä"},
    {"QPlatformTheme", "Yes to &All", "Ja till &alla", "Ja til &alle", "Kyllä k&aikkiin"},
    {"QPlatformTheme", "&No", "&Nej", "&Nei", "&Ei"},
    {"QPlatformTheme", "N&o to All", "N&ej till alla", "N&ei til alle", "E&i kaikkiin"},
    {"QPlatformTheme", "Abort", "Avbryt", "Avbryt", "Keskeytä"},
    {"QPlatformTheme", "Retry", "Försök igen", "Prøv igjen", "Yritä uudelleen"},
    {"QPlatformTheme", "Ignore", "Ignorera", "Ignorer", "Ohita"},
    {"QPlatformTheme", "Close", "Stäng", "Lukk", "Sulje"},
    {"QPlatformTheme", "Cancel", "Avbryt", "Avbryt", "Peruuta"},
    {"QPlatformTheme", "Discard", "Förkasta", "Forkast", "Hylkää"},
    {"QPlatformTheme", "Help", "Hjälp", "Hjelp", "Ohje"},
    {"QPlatformTheme", "Apply", "Verkställ", "Bruk", "Käytä"},
    {"QPlatformTheme", "Reset", "Återställ", "Tilbakestill", "Palauta"},
    {"QPlatformTheme", "Restore Defaults", "Återställ standardvärden", "Gjenopprett standardverdier",
     "Palauta oletukset"},
    {"QMessageBox", "Show Details...", "Visa detaljer...", "Vis detaljer...", "Näytä tiedot..."},
    {"QMessageBox", "Hide Details...", "Dölj detaljer...", "Skjul detaljer...", "Piilota tiedot..."},
    {"QFileDialog", "Look in:", "Leta i:", "Søk i:", "Etsi kohteesta:"},
    {"QFileDialog", "File &name:", "Fil&namn:", "Fil&navn:", "Tiedoston &nimi:"},
    {"QFileDialog", "Files of type:", "Filtyp:", "Filtype:", "Tiedostotyyppi:"},
    {"QFileDialog", "&Open", "&Öppna", "&Åpne", "&Avaa"},
    {"QFileDialog", "&Save", "&Spara", "&Lagre", "&Tallenna"},
    {"QFileDialog", "&Choose", "&Välj", "&Velg", "&Valitse"},
    {"QFileDialog", "Open", "Öppna", "Åpne", "Avaa"},
    {"QFileDialog", "Save As", "Spara som", "Lagre som", "Tallenna nimellä"},
    {"QFileDialog", "Back", "Bakåt", "Tilbake", "Takaisin"},
    {"QFileDialog", "Forward", "Framåt", "Fremover", "Eteenpäin"},
    {"QFileDialog", "Parent Directory", "Överliggande mapp", "Overordnet mappe", "Yläkansio"},
    {"QFileDialog", "Create New Folder", "Skapa ny mapp", "Opprett ny mappe", "Luo uusi kansio"},
    {"QFileDialog", "New Folder", "Ny mapp", "Ny mappe", "Uusi kansio"},
    {"QFileDialog", "List View", "Listvy", "Listevisning", "Luettelonäkymä"},
    {"QFileDialog", "Detail View", "Detaljvy", "Detaljvisning", "Yksityiskohtainen näkymä"},
    {"QFileDialog", "All Files (*)", "Alla filer (*)", "Alle filer (*)", "Kaikki tiedostot (*)"},
    {"QFileDialog", "Directory:", "Mapp:", "Mappe:", "Kansio:"},
    {"QFileSystemModel", "Computer", "Dator", "Datamaskin", "Tietokone"},
    {"QFileSystemModel", "My Computer", "Den här datorn", "Min datamaskin", "Oma tietokone"},
    {"QFileSystemModel", "Name", "Namn", "Navn", "Nimi"},
    {"QFileSystemModel", "Size", "Storlek", "Størrelse", "Koko"},
    {"QFileSystemModel", "Type", "Typ", "Type", "Tyyppi"},
    {"QFileSystemModel", "Date Modified", "Ändrad", "Endret", "Muokattu"},
};

// The language names of Qt's catalogues for a language code, in the order to
// try them. The program's Norwegian is Bokmål: where Qt has no Bokmål
// catalogue (Debian's has only Nynorsk) the common texts stand alone rather
// than mixing the two written forms. English and Latvian (which shows
// English) need none.
std::vector<QString> catalogueLanguages(int code) {
  switch (code) {
    case langSwedish: return {QStringLiteral("sv")};
    case langNorwegian: return {QStringLiteral("nb"), QStringLiteral("no")};
    case langFinnish: return {QStringLiteral("fi")};
    default: return {};
  }
}

// The older catalogues name the standard buttons in these contexts as well.
bool sameButtonContext(const char* asked, const char* listed) {
  if (std::strcmp(asked, listed) == 0) return true;
  return std::strcmp(listed, "QPlatformTheme") == 0 &&
         (std::strcmp(asked, "QDialogButtonBox") == 0 || std::strcmp(asked, "QMessageBox") == 0);
}

}  // namespace

QtCommonTextsTranslator::QtCommonTextsTranslator(int languageCode, QObject* parent)
    : QTranslator(parent), languageCode_(languageCode) {}

QString QtCommonTextsTranslator::translate(const char* context, const char* sourceText, const char*, int) const {
  if (!context || !sourceText) return {};
  for (const CommonText& t : commonTexts) {
    if (std::strcmp(sourceText, t.source) != 0 || !sameButtonContext(context, t.context)) continue;
    switch (languageCode_) {
      case langSwedish: return QString::fromUtf8(t.sv);
      case langNorwegian: return QString::fromUtf8(t.no);
      case langFinnish: return QString::fromUtf8(t.fi);
      default: return {};
    }
  }
  return {};
}

bool QtCommonTextsTranslator::isEmpty() const {
  return languageCode_ != langSwedish && languageCode_ != langNorwegian && languageCode_ != langFinnish;
}

void installQtTranslations(int languageCode) {
  // The translators of the previous language, owned by the application.
  static QPointer<QTranslator> qtCatalogue, commonTable;
  for (QPointer<QTranslator>* t : {&qtCatalogue, &commonTable})
    if (*t) {
      QCoreApplication::removeTranslator(*t);
      delete t->data();
    }
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  const std::vector<QString> names = catalogueLanguages(languageCode);
  if (names.empty()) return;
  // Qt searches the translator installed last first: the common texts go in
  // first, so that Qt's own catalogue answers wherever it has the text.
  commonTable = new QtCommonTextsTranslator(languageCode, app);
  QCoreApplication::installTranslator(commonTable);
  const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
  auto* catalogue = new QTranslator(app);
  for (const QString& name : names)
    for (const char* prefix : {"qtbase_", "qt_"})
      if (catalogue->load(QString::fromLatin1(prefix) + name, folder)) {
        qtCatalogue = catalogue;
        QCoreApplication::installTranslator(catalogue);
        return;
      }
  delete catalogue;
}

}  // namespace quorvik
