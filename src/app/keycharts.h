#pragma once
// The two charts of the map tab's key-figure panel, drawn from the
// workspace: the diameter distribution (ChartDbhFordeln) and the thinning
// template chart (ChartGmall), each with its axis titles and a legend.
namespace quorvik {

class PlotView;
class TChildForm;

// Draws both charts. The template chart shows only for a calculation area
// with a prognosis; while an area of the object can have one, its place
// beside the map is kept when it is hidden, so that the map keeps its size
// and position when the chart comes and goes.
void showKeyFigureCharts(PlotView& diameterChart, PlotView& templateChart, const TChildForm& w);

}  // namespace quorvik
