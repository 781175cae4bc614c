// How a picture of the program's SVG files is drawn at a size: by the icons as they are shown and
// by the build's drawing of them ahead (DrawIconPixels), which must give the same pixels.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSvgRenderer>

namespace ui {

// The picture's own size scaled into `size` keeping its proportions, as Qt's SVG icons fit it; an
// empty size when nothing would be drawn.
inline QSize FittedSize(QSize own, const QSize& size) {
    if (!own.isNull()) {
        own.scale(size, Qt::KeepAspectRatio);
    }
    return own.isEmpty() ? QSize() : own;
}

// `picture` drawn over the whole of a transparent image of `fitted`, as Qt's SVG icon engine draws.
inline QImage DrawSvgPicture(QSvgRenderer& picture, const QSize& fitted) {
    QImage image(fitted, QImage::Format_ARGB32_Premultiplied);
    image.fill(0);
    QPainter painter(&image);
    picture.render(&painter);
    painter.end();
    return image;
}

} // namespace ui
