// A control changed in the open window gives what opening the object with
// that control already set gives: the recomputation leaves nothing of the
// earlier computation behind.
#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

#include "common/numtext.h"
#include "opened.h"

namespace standsim::test {
namespace {

// The figures a forester reads: the area, every calculation area's area,
// dominant height, thinning grade, quotient and verdict, the strip roads.
std::string figures(const quorvik::TChildForm& w) {
  // The figures are gathered into one text, so a single string comparison covers every value and a
  // mismatch shows both texts in full.
  std::ostringstream s;
  s << "area " << quorvik::numText(w.totAreal) << "\n";
  for (std::size_t c = 0; c < w.clusters.size(); ++c)
    for (std::size_t a = 0; a < w.clusters[c].subClusters.size(); ++a) {
      // Each calculation area is labelled by its cluster and sub-cluster index, for example "1.0".
      // An area that lands in another cluster after recomputation then shows as a difference even
      // when its figures are the same.
      const auto& sc = w.clusters[c].subClusters[a];
      s << c << "." << a << " area " << quorvik::numText(sc.area) << " OH " << quorvik::numText(sc.OH) << " grade "
        << quorvik::numText(sc.gStyrka) << " quotient " << quorvik::numText(sc.gKvot) << " made " << sc.successful
        << "\n";
    }
  s << "strip roads " << quorvik::numText(w.stripRoads.stickvagslangd) << "\n";
  // the key-figure panel as it stands
  const auto& panel = w.keyFigures.keyPanel;
  // The panel texts are joined with "|", so a text that moves from one label to the next is not
  // hidden when the strings run together.
  s << panel.GBValdPrognos << "|" << panel.LblPrognosBeskr << "|" << panel.LblPrognosBeskr2 << "|"
    << panel.LblPrognosBeskr3 << "|" << panel.LblPrognosText << "\n";
  // Every cell ends with ";", so empty cells still count and a shift between cells shows.
  for (const auto& column : w.keyFigures.SGNyckeltalTrsl)
    for (const auto& cell : column) s << cell << ";";
  s << "\n";
  // every layer of the map and the charts: its items' labels, colours and places
  for (const quorvik::TSeries* ser : w.series.inOrder()) {
    // The layer name, item count and active flag come first. A layer left stale, or one switched
    // on or off, therefore differs even when it has no items.
    s << ser->name << " " << ser->items.size() << " active " << ser->active << ":";
    // Colour channels are cast to int so they print as numbers, not as characters.
    for (const auto& item : ser->items)
      s << " [" << item.label << " " << int(item.colour.r) << "," << int(item.colour.g) << "," << int(item.colour.b)
        << " " << quorvik::numText(item.x) << "," << quorvik::numText(item.y) << "]";
    s << "\n";
  }
  return s.str();
}

// For each case, one window opens the simulated files with default controls and then has the
// control changed through its handler. The other window opens the same files with the control
// already set. Both must give the same figures.
TEST(Recompute, AControlChangedInTheWindowGivesWhatAFreshOpeningGives) {
  struct Case {
    const char* name;
    const char* value;
    std::function<void(quorvik::TChildForm&)> change;  // as the window does it
    // This is for a change whose handler depends on a second control. For example, LblEdEgenGy
    // only takes effect with CBAnvandEgenGy ticked, so the fresh opening sets both.
    const char* alsoName = nullptr;  // a second control the change sets
    const char* alsoValue = nullptr;
  } cases[] = {
      {"TrackBar2", "3", [](quorvik::TChildForm& w) { w.TrackBar2Change(3); }},
      {"TrackBar2", "2", [](quorvik::TChildForm& w) { w.TrackBar2Change(2); }},
      {"TrackBar2", "4", [](quorvik::TChildForm& w) { w.TrackBar2Change(4); }},
      {"TrackBar2", "0", [](quorvik::TChildForm& w) { w.TrackBar2Change(0); }},
      {"TrackBar2", "5", [](quorvik::TChildForm& w) { w.TrackBar2Change(5); }},
      {"edKvadratstorlek", "20", [](quorvik::TChildForm& w) { w.edKvadratstorlekKeyPress("20"); }},
      {"cbFyllTomma", "false",
       [](quorvik::TChildForm& w) {
         // The field is set before the handler runs, as the window would have it when the box is
         // clicked.
         w.controls.cbFyllTomma = false;
         w.cbFyllTommaClick();
       }},
      {"CBHallIhop", "true",
       [](quorvik::TChildForm& w) {
         // Here the field is set and then CBAnvLaserClick is called; that is the handler this case
         // uses for CBHallIhop.
         w.controls.CBHallIhop = true;
         w.CBAnvLaserClick();
       }},
      {"lblEdMinNeighbours", "6", [](quorvik::TChildForm& w) { w.lblEdMinNeighboursChange("6"); }},
      {"lblEdRaknaHela", "7", [](quorvik::TChildForm& w) { w.lblEdRaknaHelaChange("7"); }},
      {"LblEdTallAndel", "0.7", [](quorvik::TChildForm& w) { w.LblEdTallAndelKeyPress("0.7"); }},
      {"LblEdStamAvst", "9", [](quorvik::TChildForm& w) { w.LblEdStamAvstKeyPress("9"); }},
      {"edKranvinkelStickvagar", "20", [](quorvik::TChildForm& w) { w.edKranvinkelStickvagarKeyPress("20"); }},
      {"lblEdStickvagsbredd", "5", [](quorvik::TChildForm& w) { w.lblEdStickvagsbreddKeyPress("5"); }},
      {"LblEdEgenGy", "25",
       [](quorvik::TChildForm& w) {
         w.LblEdEgenGyKeyPress("25");
         w.controls.CBAnvandEgenGy = true;
         w.CBAnvandEgenGyClick();
       },
       "CBAnvandEgenGy", "true"},
  };
  // Every case runs on two simulated objects of about 3000 stems each.
  for (std::uint64_t seed : {11, 5}) {
    for (const auto& c : cases) {
    SimOptions o = smallRun(seed, 3000);
    SCOPED_TRACE(std::string(c.name) + "=" + c.value + " seed " + std::to_string(seed));
    // Each side gets its own folder, so the two openings never share written files.
    TempDir changedDir("changed"), freshDir("fresh");
    Opened changed, fresh;
    openSimulated(o, changedDir, &changed);
    // Without clusters there would be no calculation areas, and the comparison would prove little.
    ASSERT_FALSE(changed.w->clusters.empty());
    c.change(*changed.w);

    // The fresh side writes its files from the same options that the changed side opened.
    writeAndRead(o, freshDir, &fresh.written);
    quorvik::TChildControls controls;
    std::string message;
    // set takes the control's name and text as they appear in the case, and reports a failure in
    // message.
    ASSERT_TRUE(controls.set(c.name, c.value, message)) << message;
    if (c.alsoName) {
      ASSERT_TRUE(controls.set(c.alsoName, c.alsoValue, message)) << message;
    }
    std::vector<std::filesystem::path> files;
    // Only the .hpr files are opened; truth.json is among the written names and is left out.
    for (const auto& n : fresh.written.names)
      if (n.size() > 4 && n.substr(n.size() - 4) == ".hpr") files.push_back(freshDir.path() / n);
    // The fixture is pointed at this side's processor and folder before workspace() builds the
    // window.
    fresh.fixture.env.processor = &fresh.processor;
    fresh.fixture.env.programFolder = freshDir.path();
    fresh.w = fresh.fixture.workspace(controls);
    fresh.w->OpenFiles(files);
    EXPECT_EQ(figures(*changed.w), figures(*fresh.w));
    }
  }
}

}  // namespace
}  // namespace standsim::test
