/*
 * Paints the program's picture into a pixmap of the requested size: a vertical sky gradient, a
 * mast with three cross-bars and a bird shape. Every coordinate is a fraction of the width or
 * height, so the drawing scales to any size.
 */
#include "app/ProgramPicture.h"

#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>

QPixmap programPicture(const QSize &size)
{
    QPixmap pixmap(size);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    QLinearGradient sky(0, 0, 0, size.height());
    sky.setColorAt(0, QColor(40, 70, 140));
    sky.setColorAt(0.7, QColor(150, 190, 230));
    sky.setColorAt(1, QColor(235, 225, 200));
    p.fillRect(pixmap.rect(), sky);

    // A kestrel hovering over an antenna mast.
    const qreal w = size.width();
    const qreal h = size.height();
    p.setPen(QPen(QColor(60, 60, 60), 2));
    p.drawLine(QPointF(w * 0.78, h), QPointF(w * 0.78, h * 0.55));
    // The bars are 6% of the height apart and get narrower, with half-widths of 12%, 9% and 6% of
    // the width; on a picture 200 wide that is 24, 18 and 12 pixels either side.
    for (int i = 0; i < 3; ++i) {
        const qreal y = h * (0.58 + 0.06 * i);
        const qreal half = w * (0.12 - 0.03 * i);
        p.drawLine(QPointF(w * 0.78 - half, y), QPointF(w * 0.78 + half, y));
    }
    QPainterPath bird;
    const QPointF c(w * 0.42, h * 0.42);
    bird.moveTo(c);
    bird.cubicTo(c + QPointF(-w * 0.12, -h * 0.10), c + QPointF(-w * 0.25, -h * 0.06), c + QPointF(-w * 0.32, h * 0.02));
    bird.cubicTo(c + QPointF(-w * 0.18, -h * 0.01), c + QPointF(-w * 0.08, h * 0.02), c + QPointF(0, h * 0.05));
    bird.cubicTo(c + QPointF(w * 0.08, h * 0.02), c + QPointF(w * 0.18, -h * 0.01), c + QPointF(w * 0.32, h * 0.02));
    bird.cubicTo(c + QPointF(w * 0.25, -h * 0.06), c + QPointF(w * 0.12, -h * 0.10), c);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(140, 80, 40));
    p.drawPath(bird);
    p.drawEllipse(c + QPointF(0, -h * 0.015), w * 0.025, h * 0.03);
    return pixmap;
}
