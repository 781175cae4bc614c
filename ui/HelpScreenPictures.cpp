#include "HelpPictures.h"

#include <QPainter>

namespace HelpPictures {

QPixmap renderInputPage() {
    QPixmap picture(543, 86);
    picture.fill(QColor(0xD4, 0xD0, 0xC8));
    return picture;
}

QPixmap renderColumnOrderEditor() {
    QPixmap picture(278, 136);
    picture.fill(QColor(0xD4, 0xD0, 0xC8));
    return picture;
}

} // namespace HelpPictures
