// Where the windows' Unicode text meets the code page 932 byte strings of the engine and the
// settings file, and the fonts the windows ask for.
#pragma once

#include <QFont>
#include <QPlainTextEdit>
#include <QString>
#include <QToolBar>
#include <string>

#include "Cp932.h"

namespace ui {

// Unicode text to code page 932 bytes. False when a character has no code; `error` tells which
// and where (line and column from 1, counted in the text as given).
bool ToCp932(const QString& text, std::string& out, pelmora::cp932::ConversionError* error = nullptr);

// Code page 932 bytes to Unicode for display; a byte that is no character shows as U+FFFD.
QString FromCp932(std::string_view bytes);

// A text area's text with its line breaks as CR LF, the form templates take in the settings.
bool MemoToCp932(const QString& text, std::string& out, pelmora::cp932::ConversionError* error = nullptr);
// Settings text (CR LF or LF) back to an area's text.
QString MemoFromCp932(std::string_view bytes);

// Position (UTF-16 index) in `text` of the character the conversion error names.
int ErrorPosition(const QString& text, const pelmora::cp932::ConversionError& error);
// "「〜」(U+301C)": the character and its code point, for messages.
QString DescribeCharacter(char32_t cp);

// A text area's whole text, line breaks as LF, no character altered (QPlainTextEdit::toPlainText
// would turn a no-break space into a blank).
QString AreaText(const QPlainTextEdit* area);

// Tab stops every eight average characters, as the platform's multi-line edit has them.
void SetTabStops(QPlainTextEdit* area);

// Gives `area` FixedFont() and its tab stops when it is first shown, before it is first painted:
// a face of its own is a few megabytes and a good part of a start, wasted while the area is on a
// page behind another.
void SetFixedFontWhenShown(QPlainTextEdit* area);

// Registers the pictures of the static library's resource file (idempotent).
void InitResources();

// "ＭＳ Ｐゴシック" 9 pt, or the proportional Japanese font at hand.
QFont ProportionalFont();
// "ＭＳ ゴシック" 9 pt, or the fixed-pitch Japanese font at hand.
QFont FixedFont();

// A flat, fixed tool bar of icon-only buttons, named `name`, with the 4-pixel indent before the
// first button that both windows' tool bars have.
QToolBar* MakeFlatToolBar(QWidget* parent, const QString& name, int iconSize);

} // namespace ui
