#pragma once
// LabPlot: one of the lab's two views, a widget that shows a picture that the model paints
// (the time view or the spectrum) at the screen's own pixels, as corvelle-render paints it
// at that size: on a 2x screen the picture is worked out at twice the size, its traces one
// screen pixel thin and its texts as large as at 1x. It grows with the window. A click on
// an entry of the picture's legend asks for that trace to be switched; the mouse over the
// picture is told as it moves.

#include "gfx/Canvas.h"
#include "model/LabLabels.h"

#include <QImage>
#include <QWidget>

#include <functional>
#include <optional>

class LabPlot : public QWidget {
public:
    explicit LabPlot(QWidget* parent = nullptr);

    // Paints the picture from scratch on a canvas of width x height pixels, ratio of them to
    // one of the window's, and says where its plot and legend went.
    std::function<void(TCanvas& canvas, int width, int height, int ratio, LabViewReport& report)> Paint;
    // A click on a legend's entry.
    std::function<void(LabTrace trace)> LegendClicked;
    // The mouse at (x, y) of the window's pixels over the view, or gone from it (nothing).
    std::function<void(std::optional<TPoint> at)> Hovered;

    // The picture last painted, at the screen's pixels, and where its parts went.
    const QImage& Picture() const { return picture_; }
    const LabViewReport& Report() const { return report_; }
    // How many times it has painted.
    int Paints() const { return paints_; }
    // The pixels of the screen to one of the window's: the screen's ratio, made whole.
    int Ratio() const;

    QSize sizeHint() const override { return QSize(480, 240); }
    QSize minimumSizeHint() const override { return QSize(160, 80); }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QImage picture_;
    LabViewReport report_;
    int paints_ = 0;
};
