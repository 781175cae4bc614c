// What a screen reader learns of the windows beyond Qt's defaults: the three forms are windows
// (frames), not fillers, and a text area whose lines are separated by U+2028 (see TSrcForm) reads
// with line breaks.
#pragma once

class QPlainTextEdit;

namespace ui {

// Registers the accessibility factory once; every form's constructor calls it.
void InstallAccessibility();

// Marks `area` as one whose document holds U+2028 line separators, so that its accessible text
// gives a line feed for each.
void MarkLineSeparatedArea(QPlainTextEdit* area);

} // namespace ui
