/*
 * Fills the map tab's two key-figure charts from a workspace. For each chart it sets the axes,
 * builds a legend from the series that hold data, hands over the workspace's whole series
 * collection and fits the view. The template chart's visibility and its space when hidden follow
 * the workspace's template chart settings and map layers.
 */
#include "keycharts.h"

#include <QSizePolicy>
#include <string>

#include "analysis/panel/presentcalcarea.h"
#include "harvest/species.h"
#include "plotview.h"
#include "qtext.h"
#include "workspace/childform.h"

namespace quorvik {

namespace {

QColor qcolour(const RGB& c) { return QColor(c.r, c.g, c.b); }

// A series counts only when it exists, is active and has at least one nonzero y value. A series of
// zeros therefore gets no legend entry and, for the shares, no right axis.
bool hasValue(const TSeries* s) {
  if (!s || !s->active) return false;
  for (const TSeriesItem& it : s->items)
    if (it.y != 0) return true;
  return false;
}

void showDiameterChart(PlotView& chart, const TChildForm& w) {
  PlotView::ChartAxes axes;
  // The classes are 2 cm wide: class k is plotted at 2 k + 1 cm.
  axes.bottomTitle = qsel("Diameter (cm)", "Diameter (cm)", "Diameter (cm)", "", "Läpimitta (cm)");
  // The left axis title comes from the workspace's key panel. Both axes start at zero, and their
  // maxima are left to the fit.
  axes.leftTitle = qstr(w.keyFigures.keyPanel.dbhAxisTitle);
  axes.xMin = 0;
  axes.yMin = 0;
  // The removal shares of an area with a prognosis, in percent, on their own axis.
  const TSeries* shares = w.series.find(dbhRemovalShareSeries);
  // The right axis appears only when the share series has a value. It is fixed at 100 because the
  // shares are percentages.
  if (hasValue(shares)) {
    axes.rightSeries = dbhRemovalShareSeries;
    axes.rightTitle = qstr(shares->title);
    axes.rightMaximum = 100;
  }
  chart.setChartAxes(axes);
  // The species that have stems in the distribution, then the removal shares.
  std::vector<PlotView::LegendEntry> legend;
  // Species 1 to 5 are checked in order, so the legend lists them by species number. Each one with
  // a value gets a dot in its species colour.
  for (int s = 1; s <= 5; ++s) {
    const TSeries* series = w.series.find(dbhLayer(s));
    if (hasValue(series)) legend.push_back({PlotView::LegendEntry::Shape::Dot, qcolour(speciesColour(s)), qstr(series->title)});
  }
  // The share entry is black and comes after all species.
  if (hasValue(shares)) legend.push_back({PlotView::LegendEntry::Shape::Dot, Qt::black, qstr(shares->title)});
  chart.setLegend(legend);
  chart.setSeries(w.series);
  chart.fitToContents();
}

void showTemplateChart(PlotView& chart, const TChildForm& w) {
  const TTemplateChart& t = w.ChartGmall;
  QSizePolicy policy = chart.sizePolicy();
  // While the prognosis layers are enabled, the hidden chart keeps its space, so the map does not
  // move when the chart appears.
  policy.setRetainSizeWhenHidden(w.mapLayers.prognosisLayersEnabled);
  chart.setSizePolicy(policy);
  chart.setVisible(t.visible);
  // When the chart is hidden, its axes, legend and series are left as they were.
  if (!t.visible) return;
  PlotView::ChartAxes axes;
  axes.bottomTitle = qstr(t.bottomAxisTitle);
  axes.leftTitle = qstr(t.leftAxisTitle);
  axes.yMin = 0;
  // A left maximum of zero or less leaves the top of the axis to the fit. The bottom range is used
  // only when its maximum exceeds its minimum, so 0 and 0 also leave it to the fit.
  if (t.leftAxisMaximum > 0) axes.yMax = t.leftAxisMaximum;
  axes.yStep = t.leftAxisIncrement;
  if (t.bottomAxisMaximum > t.bottomAxisMinimum) {
    axes.xMin = t.bottomAxisMinimum;
    axes.xMax = t.bottomAxisMaximum;
  }
  QString title = qstr(t.title);
  // Carriage returns become line breaks, and whitespace at both ends is trimmed: "Title\r" becomes
  // "Title".
  title.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  axes.title = title.trimmed();
  axes.titleColour = qcolour(t.titleColour);
  if (t.titleOutline) axes.titleOutline = qcolour(t.titleOutlineColour);
  axes.titlePointSize = t.titleFontSize;
  chart.setChartAxes(axes);
  // What the points and the arrow stand for: the stand before the thinning
  // (silver), the remaining stand in its grade colour, and each area's arrow.
  std::vector<PlotView::LegendEntry> legend;
  const TSeries* points = w.series.find(Layer::ChartGmallPoints);
  // Both dots are added only when the points series is active and not empty. The remaining-stand
  // dot takes the colour of the first point.
  if (points && points->active && !points->items.empty()) {
    legend.push_back({PlotView::LegendEntry::Shape::Dot, qcolour(colours::silver),
                      qsel("före gallring", "before thinning", "før tynning", "", "F")});
    legend.push_back({PlotView::LegendEntry::Shape::Dot, qcolour(points->items.front().colour),
                      qsel("kvar efter gallring", "remaining after thinning", "gjenstående etter tynning", "", "F")});
  }
  const TSeries* arrows = w.series.find(Layer::ChartGmallArrows);
  // The arrow entry takes the colour of the first arrow item.
  if (arrows && arrows->active && !arrows->items.empty())
    legend.push_back({PlotView::LegendEntry::Shape::Arrow, qcolour(arrows->items.front().colour),
                      qsel("beräkningsyta", "calculation area", "beregningsflate", "", "F")});
  chart.setLegend(legend);
  chart.setSeries(w.series);
  chart.fitToContents();
}

}  // namespace

// The two charts are filled one after the other, with no dependence between them.
void showKeyFigureCharts(PlotView& diameterChart, PlotView& templateChart, const TChildForm& w) {
  showDiameterChart(diameterChart, w);
  showTemplateChart(templateChart, w);
}

}  // namespace quorvik
