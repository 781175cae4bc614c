// How a picture of the program's SVG files is drawn at a size: by the icons as they are shown and
// by the build's drawing of them ahead (DrawIconPixels), which must give the same pixels.
#pragma once

#include <QImage>
#include <QPainter>
#include <QSize>
#include <QSvgRenderer>

#include "IconPixels.h"

namespace ui {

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
