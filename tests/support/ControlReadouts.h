// What the tests read off the controls and the windows around them: a graph's axis ranges and plot
// values, the pixel of a value, the centre of a grid cell, window sizes in twips and centring, a stand-in main window
// for the child dialogs, and the folder of the pictures of the screenshot tests.
#pragma once
#include <Graph.h>

#include <QPoint>
#include <QPointF>
#include <QSize>
#include <QString>

#include <utility>
#include <vector>

class QMdiArea;
class QWidget;

namespace qc {
class FlexGrid;
}

namespace qtest {

// The shown range of an axis, {minimum, maximum}.
using Range = std::pair<double, double>;
Range XRange(qc::Graph& graph);
Range YRange(qc::Graph& graph);

// The Y values of a plot in point order (whole numbers for T = int32_t).
template <class T = double> std::vector<T> PlotValues(const qc::GraphPlot& plot)
{
    std::vector<T> values;
    values.reserve(static_cast<size_t>(plot.PointCount()));
    for (int i = 0; i < plot.PointCount(); ++i)
        values.push_back(static_cast<T>(plot.Y(i)));
    return values;
}

// The canvas pixel of a point given in the axes' values.
QPointF Pixel(const qc::Graph& graph, double x, double y);

// The centre of a cell in the grid's client area as it lies with the grid's current top row and
// left column; row or col -1 lies beside the cells (below the last row, right of the last column).
QPoint CellCentre(const qc::FlexGrid& grid, int row, int col);

// The pixel size of a window given in twips, height first as the forms give it.
QSize TwipsSize(int heightTwips, int widthTwips);

// Where a child of the given outer size lies when centred on the main window's outer size: half
// of each difference in whole twips.
QPoint CentredOn(const QWidget& mainWindow, QSize child);

// Makes the widget a main window of 1000 x 900 pixels with an MDI area, registers both as the forms'
// main window and shows it active; the area, or null when the window did not become active.
QMdiArea* ShowAsMdiMainWindow(QWidget& main);

// The folder named by QUILO_SCREENSHOT_DIR, made when missing; empty (with a failure) when unset.
QString ScreenshotFolder();

} // namespace qtest
