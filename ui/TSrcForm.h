// The window that shows one make-source command's result and copies it to the clipboard.
#pragma once

#include <QString>
#include <QWidget>

class QPlainTextEdit;
class QSplitter;
class QSplitterHandle;
class QToolBar;
class QToolButton;

class TSrcForm : public QWidget {
    Q_OBJECT
  public:
    // Owned by `owner` (the main window) and destroyed with it; closing only hides it.
    explicit TSrcForm(QWidget* owner);

    QWidget* pnlTop = nullptr;
    QToolBar* ToolBar = nullptr;
    QToolButton* btnAllCopy = nullptr;
    QWidget* btnSep01 = nullptr;
    QToolButton* btnMemCopy = nullptr;
    QToolButton* btnConCopy = nullptr;
    QToolButton* btnGetCopy = nullptr;
    QSplitter* splitter = nullptr;
    QWidget* pnlMember = nullptr;
    QPlainTextEdit* memMember = nullptr;
    QSplitterHandle* spl001 = nullptr;
    QWidget* pnlConstructor = nullptr;
    QPlainTextEdit* memConstructor = nullptr;
    QSplitterHandle* spl002 = nullptr;
    QWidget* pnlGetSet = nullptr;
    QPlainTextEdit* memGetSet = nullptr;

    // Appends each block (code page 932 bytes, entries ended by CR LF) to its area in one go.
    void AppendBlocks(const std::string& member, const std::string& constructor, const std::string& getSet);

    // Centres the window over `over` (the main window's frame).
    void PlaceOver(const QWidget* over);

    // An area's whole text with its line breaks as LF.
    static QString AreaText(const QPlainTextEdit* area);

  public slots:
    void btnAllCopyClick();
    void btnMemCopyClick();
    void btnConCopyClick();
    void btnGetCopyClick();

  private:
    void CopyArea(QPlainTextEdit* area);
};
