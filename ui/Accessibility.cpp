/*
 * Qt asks the installed factory for an accessible interface by class name and object, and the
 * answer is a window role for the three forms, a text interface for a marked QPlainTextEdit, or
 * null so that Qt looks elsewhere. The mark is a dynamic property on the widget, the one thing
 * MarkLineSeparatedArea and the factory share. The text interface keeps no copy of anything: each
 * call reads the widget's current document and cursor, and changes go back through setTextCursor.
 */
#include "Accessibility.h"

#include <QAccessibleWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

namespace ui {

namespace {

constexpr const char* kLineSeparatedProperty = "pelmoraLineSeparated";

// Qt's own interface for a plain text area gives U+2029 paragraph separators as line feeds but
// passes U+2028 line separators through, and screen readers announce those as one long line. The
// offsets are those of the document: each separator becomes exactly one line feed.
class LineSeparatedArea : public QAccessibleWidget, public QAccessibleTextInterface {
  public:
    explicit LineSeparatedArea(QPlainTextEdit* area) : QAccessibleWidget(area, QAccessible::EditableText) {}

    // The cast matters because the result travels as void*: with two base classes the text
    // interface lies at another address than the object, and Qt would otherwise call through the
    // wrong table.
    void* interface_cast(QAccessible::InterfaceType type) override {
        if (type == QAccessible::TextInterface) {
            return static_cast<QAccessibleTextInterface*>(this);
        }
        return QAccessibleWidget::interface_cast(type);
    }

    QAccessible::State state() const override {
        QAccessible::State s = QAccessibleWidget::state();
        s.editable = !area()->isReadOnly();
        s.readOnly = area()->isReadOnly();
        s.multiLine = true;
        s.selectableText = true;
        return s;
    }

    QString text(QAccessible::Text t) const override {
        if (t == QAccessible::Value) {
            return text(0, characterCount());
        }
        return QAccessibleWidget::text(t);
    }

    // The offsets come out in ascending order even if the user selected backwards. With no
    // selection, or an index other than 0, both are 0.
    void selection(int selectionIndex, int* startOffset, int* endOffset) const override {
        *startOffset = *endOffset = 0;
        const QTextCursor c = area()->textCursor();
        if (selectionIndex == 0 && c.hasSelection()) {
            *startOffset = c.selectionStart();
            *endOffset = c.selectionEnd();
        }
    }
    int selectionCount() const override { return area()->textCursor().hasSelection() ? 1 : 0; }
    void addSelection(int startOffset, int endOffset) override { setSelection(0, startOffset, endOffset); }
    // textCursor() returns a copy, so clearing its selection changes nothing on screen until
    // setTextCursor puts it back.
    void removeSelection(int selectionIndex) override {
        if (selectionIndex == 0) {
            QTextCursor c = area()->textCursor();
            c.clearSelection();
            area()->setTextCursor(c);
        }
    }
    // The anchor goes to the start and the cursor to the end, so the caret finishes at endOffset;
    // scrollToSubstring relies on this.
    void setSelection(int selectionIndex, int startOffset, int endOffset) override {
        if (selectionIndex != 0) {
            return;
        }
        QTextCursor c = area()->textCursor();
        c.setPosition(Clamp(startOffset));
        c.setPosition(Clamp(endOffset), QTextCursor::KeepAnchor);
        area()->setTextCursor(c);
    }
    int cursorPosition() const override { return area()->textCursor().position(); }
    void setCursorPosition(int position) override {
        QTextCursor c = area()->textCursor();
        c.setPosition(Clamp(position));
        area()->setTextCursor(c);
    }

    // A separate cursor does the selecting, so reading leaves the user's caret and selection
    // alone. Both replacements swap one character for one, which keeps offsets in the result equal
    // to document offsets.
    QString text(int startOffset, int endOffset) const override {
        QTextCursor c(area()->document());
        c.setPosition(Clamp(startOffset));
        c.setPosition(Clamp(endOffset), QTextCursor::KeepAnchor);
        QString s = c.selectedText();
        s.replace(QChar(QChar::ParagraphSeparator), QLatin1Char('\n'));
        s.replace(QChar(QChar::LineSeparator), QLatin1Char('\n'));
        return s;
    }
    // Qt counts the final paragraph's separator too, so an empty document has 1 character and
    // gives 0 here; "ab", U+2028, "c" counts 5 and gives 4.
    int characterCount() const override { return area()->document()->characterCount() - 1; }

    QRect characterRect(int offset) const override {
        QTextCursor c(area()->document());
        c.setPosition(Clamp(offset));
        QRect r = area()->cursorRect(c);
        // cursorRect is only as wide as the caret, so the character's advance replaces it, with at
        // least 1 pixel for a separator that has no width.
        r.setWidth(qMax(1, area()->fontMetrics().horizontalAdvance(area()->document()->characterAt(offset))));
        return QRect(area()->viewport()->mapToGlobal(r.topLeft()), r.size());
    }
    int offsetAtPoint(const QPoint& point) const override {
        const QPoint local = area()->viewport()->mapFromGlobal(point);
        // cursorForPosition would give the nearest position for a point outside, so such points
        // are turned away first.
        if (!area()->viewport()->rect().contains(local)) {
            return -1;
        }
        return area()->cursorForPosition(local).position();
    }
    void scrollToSubstring(int startIndex, int endIndex) override {
        setSelection(0, startIndex, endIndex);
        area()->ensureCursorVisible();
    }
    QString attributes(int offset, int* startOffset, int* endOffset) const override {
        // One run of plain text: no attributes anywhere.
        Q_UNUSED(offset);
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

  private:
    QPlainTextEdit* area() const { return static_cast<QPlainTextEdit*>(widget()); }
    int Clamp(int offset) const { return qBound(0, offset, characterCount()); }
};

// Qt retries with each base class name, so a subclass of QPlainTextEdit also arrives here under
// that name.
QAccessibleInterface* Factory(const QString& className, QObject* object) {
    if (!object || !object->isWidgetType()) {
        return nullptr;
    }
    auto* widget = static_cast<QWidget*>(object);
    // Qt gives a window that is a plain widget the role of a client area ("filler" to AT-SPI).
    if (className == QLatin1String("TMainForm") || className == QLatin1String("TSrcForm") ||
        className == QLatin1String("THelpForm")) {
        return new QAccessibleWidget(widget, QAccessible::Window);
    }
    if (className == QLatin1String("QPlainTextEdit") && object->property(kLineSeparatedProperty).toBool()) {
        return new LineSeparatedArea(static_cast<QPlainTextEdit*>(widget));
    }
    return nullptr;
}

} // namespace

void InstallAccessibility() {
    static const bool installed = [] {
        QAccessible::installFactory(Factory);
        return true;
    }();
    Q_UNUSED(installed);
}

// Qt keeps an interface once it has made it, so the mark has to be set before anything first asks
// for the area's interface.
void MarkLineSeparatedArea(QPlainTextEdit* area) {
    area->setProperty(kLineSeparatedProperty, true);
}

} // namespace ui
