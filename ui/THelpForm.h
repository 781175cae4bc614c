// The help window: one for the program's whole run, hidden when closed.
#pragma once

#include <QWidget>

// Shows one help page at a time beside a topic tree. A new current item runs TreeViewChange, which
// copies the topic's text to the title strip and calls one Show method; that hides the other pages
// and has FitScrollRange size the scrolled contents. Both sides must be built before FormCreate,
// since selecting the first topic already takes this path.
class QLabel;
class QScrollArea;
class QSplitter;
class QTextEdit;
class QTreeWidget;
class QTreeWidgetItem;
class THelpSheetPicture;

class THelpForm : public QWidget {
    Q_OBJECT
  public:
    explicit THelpForm(QWidget* parent = nullptr);

    // Left side: the topic tree under its label.
    QWidget* pnlLeft = nullptr;
    QWidget* pnlLeftTop = nullptr;
    QLabel* lblTreeView = nullptr;
    QTreeWidget* TreeView = nullptr;
    QSplitter* Splitter = nullptr;

    // Right side: the title strip and the scroll box with the four pages.
    QWidget* pnlClient = nullptr;
    QWidget* pnlClTop = nullptr;
    QLabel* lblSelColumn = nullptr;
    QScrollArea* ScrollBox = nullptr;

    QWidget* pnlMethod01 = nullptr;
    QTextEdit* memMethod = nullptr;

    QWidget* pnlComment = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QTextEdit* memComment = nullptr;
    QLabel* Label6 = nullptr;

    QWidget* pnlSource = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    THelpSheetPicture* Image2 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Image3 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;

    QWidget* pnlMethod02 = nullptr;
    QLabel* lblList02 = nullptr;
    THelpSheetPicture* imgList01 = nullptr;
    QLabel* lblList01 = nullptr;
    QLabel* imgList02 = nullptr;
    QLabel* lblList03 = nullptr;
    QTextEdit* memSeparate = nullptr;
    QTextEdit* memScope = nullptr;
    QTextEdit* memSetMethod = nullptr;
    QTextEdit* memParameter = nullptr;
    QTextEdit* memDataType = nullptr;
    QTextEdit* memMethodName = nullptr;

    void FormCreate();
    void TreeViewChange(QTreeWidgetItem* Node);
    void pnlClTopResize();

  protected:
    // Keeps the title label as wide as the strip less its margins; the resize event still reaches
    // the strip.
    bool eventFilter(QObject* watched, QEvent* event) override;

  private:
    void ShowMethodPanel();
    void ShowCommentPanel();
    void ShowSourcePanel();
    // Index is the child's position under its topic: 0 shows the pictures and labels, 4 only
    // memParameter. The text areas overlap, so one at most may be visible.
    void ShowMethodTopic(int Index);

    void CreateLeftSide();
    void CreateRightSide();
    void CreateMethod01Page(QWidget* contents);
    void CreateCommentPage(QWidget* contents);
    void CreateSourcePage(QWidget* contents);
    void CreateMethod02Page(QWidget* contents);
    // Tests isHidden, not isVisible, because the first call comes before the window is shown.
    void FitScrollRange();
    void NameForAssistiveTechnology();
    void RenderScreenPictures();

    bool FScreenPicturesRendered = false;
};
