#include "lab/LabPlot.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

LabPlot::LabPlot(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
}

// A fractional scale is rounded as the main window rounds it, so that no line comes out
// uneven.
int LabPlot::Ratio() const { return std::max(1, int(std::lround(devicePixelRatioF()))); }

void LabPlot::paintEvent(QPaintEvent* /*event*/)
{
    ++paints_;
    const int ratio = Ratio();
    const int width = std::max(1, this->width()) * ratio;
    const int height = std::max(1, this->height()) * ratio;
    if (picture_.width() != width || picture_.height() != height)
        picture_ = QImage(width, height, QImage::Format_RGB32);
    // The canvas draws the device's pixels one to one; the picture is then shown at the ratio.
    picture_.setDevicePixelRatio(1.0);
    picture_.fill(Qt::black);
    report_ = LabViewReport{};
    {
        TCanvas canvas(&picture_);
        if (Paint)
            Paint(canvas, width, height, ratio, report_);
    }
    picture_.setDevicePixelRatio(ratio);
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), picture_);
}

void LabPlot::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !LegendClicked)
        return;
    const QPoint at = event->position().toPoint();
    for (const LabLegendEntry& entry : report_.Legend)
        if (entry.Rect.Contains(at.x(), at.y())) {
            LegendClicked(entry.Trace);
            return;
        }
}

void LabPlot::mouseMoveEvent(QMouseEvent* event)
{
    if (Hovered) {
        const QPoint at = event->position().toPoint();
        Hovered(TPoint{at.x(), at.y()});
    }
}

void LabPlot::leaveEvent(QEvent* /*event*/)
{
    if (Hovered)
        Hovered(std::nullopt);
}
