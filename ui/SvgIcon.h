// The program's pictures: icons drawn from its SVG resources.
#pragma once

#include <QIcon>
#include <QString>

namespace ui {

// An icon drawn from the SVG file `normal` (a resource path such as ":/icons/open.svg") and, when
// given, from `disabled` for the disabled look; without one, the style greys the normal picture.
// Each size is drawn once for all the icons of the same files, when it is first shown (or taken as
// drawn while building, IconPixels.h), and a mode the style makes from the normal picture is made
// from that size's normal drawing: Qt's own SVG icons parse a file again for every size and mode,
// and load a plugin to do it.
QIcon SvgIcon(const QString& normal, const QString& disabled = QString());

} // namespace ui
