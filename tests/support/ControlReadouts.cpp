/*
 * Implements the readouts by asking the controls themselves. Graph ranges come from the graph's
 * axes and pixels from the canvas's own axes. Cell centres add up row and column sizes converted
 * from twips to pixels. Window sizes and centring convert between pixels and twips.
 * ShowAsMdiMainWindow registers the widget as the forms' main window, and ScreenshotFolder reads
 * an environment variable and makes the folder it names.
 */
#include "ControlReadouts.h"

#include <FlexGrid.h>
#include <Forms.h>
#include <Twips.h>

#include <QDir>
#include <QMdiArea>
#include <QTest>
#include <QWidget>

#include <gtest/gtest.h>

#include <qcustomplot.h>

#include <cmath>

namespace qtest {

// XRange reads Axes(1) and YRange reads Axes(2), each as {Minimum, Maximum}.
Range XRange(qc::Graph& graph) { return {graph.Axes(1).Minimum(), graph.Axes(1).Maximum()}; }

Range YRange(qc::Graph& graph) { return {graph.Axes(2).Minimum(), graph.Axes(2).Maximum()}; }

QPointF Pixel(const qc::Graph& graph, double x, double y)
{
    return {graph.Canvas()->xAxis->coordToPixel(x), graph.Canvas()->yAxis->coordToPixel(y)};
}

QPoint CellCentre(const qc::FlexGrid& grid, int row, int col)
{
    // Along one direction: the fixed cells, then the scrolled ones from the first shown.
    auto centre = [](int index, int count, int fixed, int first, auto size) {
        int pos = 0;
        // Adds the fixed cells that lie before the target; with index -1 it adds every fixed cell.
        for (int i = 0; i < fixed && i < (index < 0 ? count : index); ++i)
            pos += size(i);
        if (index >= 0 && index < fixed)
            return pos + size(index) / 2;
        // Cells from the first fixed one up to first are scrolled out and skipped. Example: one
        // fixed column, left column 3, col 5 gives size(0)+size(3)+size(4), plus size(5)/2.
        for (int i = first; i < (index < 0 ? count : index); ++i)
            pos += size(i);
        // For -1, the point lies 4 pixels past the edge of the last cell.
        return index < 0 ? pos + 4 : pos + size(index) / 2;
    };
    const int x = centre(col, grid.Cols(), grid.FixedCols(), grid.LeftCol(),
                         [&](int c) { return qc::TwipsToPixels(grid.ColWidth(c)); });
    const int y = centre(row, grid.Rows(), grid.FixedRows(), grid.TopRow(),
                         [&](int r) { return qc::TwipsToPixels(grid.RowHeight(r)); });
    return {x, y};
}

QMdiArea* ShowAsMdiMainWindow(QWidget& main)
{
    main.setObjectName("TestMainWindow");
    auto* area = new QMdiArea(&main);
    main.resize(1000, 900);
    area->resize(main.size());
    qc::Forms::SetMainWindow(&main, area);
    main.show();
    main.activateWindow();
    // Null when the window is not active by the end of QTest's wait.
    return QTest::qWaitForWindowActive(&main) ? area : nullptr;
}

QSize TwipsSize(int heightTwips, int widthTwips)
{
    return {qc::TwipsToPixels(widthTwips), qc::TwipsToPixels(heightTwips)};
}

QPoint CentredOn(const QWidget& mainWindow, QSize child)
{
    const auto half = [](int mainPx, int childPx) {
        // The difference is rounded to whole twips before halving, and the integer division drops
        // an odd twip: 1001 twips gives 500.
        const long long diff = std::llround(qc::PixelsToTwips(mainPx) - qc::PixelsToTwips(childPx));
        return qc::TwipsToPixels(static_cast<double>(diff / 2));
    };
    const QSize outer = mainWindow.frameGeometry().size();
    return {half(outer.width(), child.width()), half(outer.height(), child.height())};
}

QString ScreenshotFolder()
{
    const QString folder = qEnvironmentVariable("QUILO_SCREENSHOT_DIR");
    if (folder.isEmpty())
        ADD_FAILURE() << "QUILO_SCREENSHOT_DIR names the folder of the pictures";
    else
        QDir().mkpath(folder);
    return folder;
}

} // namespace qtest
