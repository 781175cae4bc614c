// The program's SVG pictures drawn when it was built, at the sizes its start shows them: their
// pixels are in the program, so that the start neither parses nor draws a picture (the window
// system alone asks for the program's icon in four sizes, up to 128 pixels square). Written by
// DrawIconPixels into the build folder.
#pragma once

#include <QSize>
#include <cstdint>

namespace ui::icon_pixels {

// One drawn size: premultiplied ARGB, one 32-bit word a pixel, row after row.
struct Picture {
    int width;
    int height;
    const std::uint32_t* pixels;
};

// A file by its resource path, its own size and the sizes drawn of it.
struct File {
    const char* path;
    int width;
    int height;
    const Picture* pictures;
    int pictureCount;
};

extern const File kFiles[];
extern const int kFileCount;

} // namespace ui::icon_pixels

namespace ui {

// A picture's own size scaled into `size` keeping its proportions, as Qt's SVG icons fit it; an
// empty size when nothing would be drawn.
inline QSize FittedSize(QSize own, const QSize& size) {
    if (!own.isNull()) {
        own.scale(size, Qt::KeepAspectRatio);
    }
    return own.isEmpty() ? QSize() : own;
}

} // namespace ui
