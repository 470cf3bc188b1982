/*
 * Paints a 24 × 24 icon for one of five fixed button kinds with QPainter on a transparent pixmap,
 * then wraps the pixmap in a QIcon. A kind that matches none of the branches gives an icon that is
 * fully transparent.
 */
#include "layouts/glyphs.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace layouts {

QIcon designerGlyph(const QString& kind) {
    QPixmap pm(24, 24);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    const QColor ink(0x20, 0x30, 0x60);
    p.setPen(QPen(ink, 1.2));
    // This is the page outline with a folded corner that sits behind the "new" and "discard"
    // marks. It is filled white, then the brush is reset so that the strokes drawn after it stay
    // unfilled.
    auto sheet = [&] {
        QPainterPath path;
        path.moveTo(5.5, 2.5);
        path.lineTo(14.5, 2.5);
        path.lineTo(18.5, 6.5);
        path.lineTo(18.5, 21.5);
        path.lineTo(5.5, 21.5);
        path.closeSubpath();
        p.setBrush(Qt::white);
        p.drawPath(path);
        p.setBrush(Qt::NoBrush);
    };
    if (kind == QLatin1String("save")) {
        p.setBrush(QColor(0x30, 0x50, 0x90));
        p.drawRect(QRectF(3.5, 3.5, 17, 17));
        p.fillRect(QRectF(6, 4, 12, 7), Qt::white);
        p.fillRect(QRectF(8, 14, 8, 6), QColor(0xD0, 0xD0, 0xD0));
    } else if (kind == QLatin1String("new")) {
        sheet();
        p.setPen(QPen(QColor(0x20, 0x90, 0x30), 2.4));
        p.drawLine(QPointF(12, 10), QPointF(12, 18));
        p.drawLine(QPointF(8, 14), QPointF(16, 14));
    } else if (kind == QLatin1String("discard")) {
        sheet();
        p.setPen(QPen(QColor(0xC0, 0x20, 0x20), 2.4));
        p.drawLine(QPointF(8, 9), QPointF(16, 18));
        p.drawLine(QPointF(16, 9), QPointF(8, 18));
    } else if (kind == QLatin1String("print")) {
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 2.5, 9, 8));
        p.setBrush(QColor(0xB0, 0xB0, 0xB8));
        p.drawRoundedRect(QRectF(2.5, 9.5, 19, 9), 1.5, 1.5);
        p.setBrush(Qt::white);
        p.drawRect(QRectF(7.5, 15.5, 9, 6));
    } else if (kind == QLatin1String("font")) {
        // The letter uses a named serif family at 18 pixels. If that family is not installed, Qt
        // picks a substitute, so the glyph can look different between desktops.
        QFont f(QStringLiteral("Liberation Serif"));
        f.setPixelSize(18);
        f.setBold(true);
        p.setFont(f);
        p.drawText(QRectF(0, 0, 24, 24), Qt::AlignCenter, QStringLiteral("A"));
    }
    // The painter has to end before the pixmap is copied into the icon, so that every stroke is in
    // the copy.
    p.end();
    return QIcon(pm);
}

}  // namespace layouts
