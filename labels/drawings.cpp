/*
 * Paints the fixed pictures of the label settings: a gray sheet with four silver labels and six
 * double-headed measure arrows, a silver rounded outline for the sample label, and a caption
 * turned to read downward. The shapes sit at fixed pixel positions taken from labelRect, so boxes
 * placed elsewhere at matching pixels line up with the arrows.
 */
#include "labels/drawings.h"

#include <QPainter>
#include <QPainterPath>

namespace labels {

namespace {

const QColor kSilver(192, 192, 192);
const QColor kGray(128, 128, 128);

// Each head is two 7-pixel strokes from the tip, turned 25 degrees to either side of the line back
// toward from.
void arrowHead(QPainter& p, QPointF tip, QPointF from) {
    const QLineF back(tip, from);
    QLineF a = back;
    a.setLength(7);
    QLineF b = a;
    a.setAngle(back.angle() + 25);
    b.setAngle(back.angle() - 25);
    p.drawLine(a);
    p.drawLine(b);
}

// A measure arrow with a head at both ends.
void arrow(QPainter& p, QPointF a, QPointF b) {
    p.drawLine(a, b);
    arrowHead(p, a, b);
    arrowHead(p, b, a);
}

void silverLabel(QPainter& p, const QRectF& r) {
    p.setPen(QPen(Qt::black, 1));
    p.setBrush(kSilver);
    p.drawRoundedRect(r, 10, 10);
}

}  // namespace

SheetDrawing::SheetDrawing(QWidget* parent) : QWidget(parent) {
    setAutoFillBackground(false);
}

QRect SheetDrawing::labelRect(int i) {
    // Odd indices go right and indices 2 and 3 go down: 0 gives (70,50), 1 (300,50), 2 (70,190), 3
    // (300,190), each 180 by 95.
    const int x = (i % 2) ? 300 : 70;
    const int y = (i / 2) ? 190 : 50;
    return QRect(x, y, 180, 95);
}

void SheetDrawing::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(rect(), kGray);
    // the sheet's top-left corner
    p.setPen(QPen(Qt::white, 2));
    p.drawLine(QPointF(10, 10), QPointF(490, 10));
    p.drawLine(QPointF(10, 10), QPointF(10, height() - 10));
    for (int i = 0; i < 4; ++i) silverLabel(p, labelRect(i));
    const QRect l1 = labelRect(0), l2 = labelRect(1), l4 = labelRect(3);
    p.setPen(QPen(Qt::black, 1.5));
    // left margin, top margin, width, horizontal gap, height, vertical gap
    arrow(p, QPointF(10, l1.center().y()), QPointF(l1.left(), l1.center().y()));
    arrow(p, QPointF(l1.center().x(), 10), QPointF(l1.center().x(), l1.top()));
    // With labelRect(0) this arrow runs at y 126, the label's bottom of 144 less 18.
    arrow(p, QPointF(l1.left(), l1.bottom() - 18), QPointF(l1.right(), l1.bottom() - 18));
    arrow(p, QPointF(l1.right(), l1.center().y()), QPointF(l2.left(), l1.center().y()));
    arrow(p, QPointF(l2.center().x(), l2.top()), QPointF(l2.center().x(), l2.bottom()));
    // Placed 25 pixels in from the right label's right edge, it spans the gap from 144 down to 190
    // between the top-right and bottom-right labels.
    arrow(p, QPointF(l2.right() - 25, l2.bottom()), QPointF(l2.right() - 25, l4.top()));
}

SampleOutline::SampleOutline(QWidget* parent) : QWidget(parent) {}

void SampleOutline::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    silverLabel(p, QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5));
}

VerticalCaption::VerticalCaption(QWidget* parent) : QWidget(parent) {}

void VerticalCaption::setText(const QString& t) {
    text_ = t;
    setAccessibleName(t);
    update();
}

void VerticalCaption::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // Moving the origin to the right edge and turning 90 degrees clockwise makes x run downward,
    // so the text rectangle takes height() as its width and width() as its height.
    p.translate(width(), 0);
    p.rotate(90);
    p.setPen(palette().color(QPalette::WindowText));
    p.drawText(QRect(0, 0, height(), width()), Qt::AlignLeft | Qt::AlignVCenter, text_);
}

}  // namespace labels
