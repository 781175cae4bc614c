// The help window driven through its real widgets, found by their control names.
#include "THelpForm.h"
#include "TMainForm.h"
#include "UiTestUtil.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QTest>
#include <QTextEdit>
#include <QToolButton>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <memory>

namespace {

// Ideographic blank, written out so that no reader mistakes it for an ASCII one.
const QString W = QStringLiteral("\u3000");

// shownPages() reports in the order of this list, so comparing its result with a one-name list
// proves two things at once: the named page is showing and the other three are hidden. A page
// added to the window has to be named here, or the tests will not notice it.
const QStringList kPages = {"pnlMethod01", "pnlComment", "pnlSource", "pnlMethod02"};
// These elements share pnlMethod02, and the chosen topic decides which of them show.
// shownMethod02Elements() walks this list and QCOMPARE on lists is sensitive to order, so an
// expected list must name its elements in the order used here.
const QStringList kMethod02Elements = {"imgList01",    "imgList02",   "lblList01",    "lblList02",
                                       "lblList03",    "memSeparate", "memScope",     "memSetMethod",
                                       "memParameter", "memDataType", "memMethodName"};
// What pnlMethod02 shows for 仕様書項目の並び, the one subtopic with several elements. The names stand in
// the same order as in kMethod02Elements, which the comparison of lists needs.
const QStringList kSubTopic0Elements = {"imgList01", "imgList02", "lblList01", "lblList02", "lblList03"};

// Visibility as the window itself sets it, whether or not the window is on screen yet.
bool shown(const QWidget* widget) {
    // isVisible() would be false for a child as long as its window is not on screen. isHidden()
    // tells only whether the widget itself was hidden, so firstHelpCommandState() can ask before
    // the window is shown.
    return !widget->isHidden();
}

} // namespace

// The private helpers find widgets and topics by name and report what is showing; the slots below
// them are the tests. Qt Test calls init() and cleanup() around each test function, and around
// each row of one with a _data function, so no test sees a topic, size or splitter position left
// by another. A test that measures, clicks or needs focus calls showAndWait() first.
class TestHelpForm : public QObject {
    Q_OBJECT

  private:
    // A new window for each run of a test, built by init() but not yet shown.
    // helpCommandShowsTheOneHelpWindow() empties it and works with a window that a main form owns
    // instead.
    std::unique_ptr<THelpForm> form;

    // Looks through all descendants of the window for an object name and a type together, so a
    // control of another class counts as not found. A miss ends the whole test program through
    // qFatal(), which is why callers use the result without testing it for null.
    template <typename T = QWidget> T* control(const QString& name) const {
        T* widget = form->findChild<T*>(name);
        if (widget == nullptr) {
            qFatal("no control named %s", qPrintable(name));
        }
        return widget;
    }

    // MatchRecursive is needed to reach the subtopics, as findItems() otherwise looks at the top
    // level alone. Exactly one hit is demanded: a missing topic and a text used twice both end the
    // program, so a caller gets an unambiguous item.
    QTreeWidgetItem* topic(const QString& text) const {
        const QList<QTreeWidgetItem*> found =
            form->TreeView->findItems(text, Qt::MatchExactly | Qt::MatchRecursive);
        if (found.size() != 1) {
            qFatal("topic %s found %d times", qPrintable(text), int(found.size()));
        }
        return found.first();
    }

    // Changes the current item as code would, without mouse or keys. Choosing the topic that is
    // already current makes the tree report no change, so a test that wants to see the first
    // topic's page appear must go to another topic before it.
    void select(const QString& text) const { form->TreeView->setCurrentItem(topic(text)); }

    // Gives the pages not hidden, in the order of kPages. Two pages left showing come back as two
    // names, so a comparison with a single name catches a page that was not put away.
    QStringList shownPages() const {
        QStringList result;
        for (const QString& page : kPages) {
            if (shown(control(page))) {
                result << page;
            }
        }
        return result;
    }

    // Looks at the elements' own hidden state, whatever pnlMethod02 itself does. Elements may keep
    // their state while another page is in front, so callers compare this only when pnlMethod02 is
    // the page expected.
    QStringList shownMethod02Elements() const {
        QStringList result;
        for (const QString& element : kMethod02Elements) {
            if (shown(control(element))) {
                result << element;
            }
        }
        return result;
    }

    // Sizes, positions and item rectangles are dependable only after the window has been laid out
    // and exposed, so this waits for that rather than just calling show(). Calling it again on a
    // window already on screen is fine, and firstHelpCommandState() does so.
    void showAndWait() const {
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

  private slots:
    // The window is left unshown on purpose: some checks concern the state straight after
    // construction.
    void init() { form = std::make_unique<THelpForm>(); }
    // Runs after a failed test too. Resetting an empty pointer does nothing, so a test may already
    // have dropped the form itself.
    void cleanup() { form.reset(); }

    // Checks what the constructor sets before the window is shown, and the measurements that
    // depend on layout after showAndWait().
    void windowAndTopicTree() {
        QCOMPARE(form->windowTitle(), QString("Pelmoraについて"));
        // Asked before the window is shown, so this is the position the form chose, not one a
        // window manager may have moved it to.
        QCOMPARE(form->pos(), QPoint(319, 159));
        // Qt::Tool consists of several bits and testFlag() wants them all, so an ordinary window
        // or a plain dialog does not pass.
        QVERIFY(form->windowFlags().testFlag(Qt::Tool));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        QVERIFY(!form->windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
        QCOMPARE(control<QLabel>("lblTreeView")->text(), QString("項目(&C)："));
        // The buddy is what gives the label's &C a target. altCFocusesTheTree() tests the effect
        // with a real key press.
        QCOMPARE(control<QLabel>("lblTreeView")->buddy(), form->TreeView);

        QTreeWidget* tree = control<QTreeWidget>("TreeView");
        QCOMPARE(tree->topLevelItemCount(), 3);
        QCOMPARE(tree->topLevelItem(0)->text(0), QString("仕様書形式・規約"));
        QCOMPARE(tree->topLevelItem(1)->text(0), QString("コメント規約"));
        QCOMPARE(tree->topLevelItem(2)->text(0), QString("ソース作成元"));
        QCOMPARE(tree->topLevelItem(1)->childCount(), 0);
        QCOMPARE(tree->topLevelItem(2)->childCount(), 0);
        const QStringList subTopics = {"仕様書項目の並び",
                                       "区切り方",
                                       "スコープ形式",
                                       "setメソッド 代入仕様",
                                       "setメソッド パラメタ名命名規約",
                                       "データ型と初期値",
                                       "get/setメソッド名"};
        QTreeWidgetItem* first = tree->topLevelItem(0);
        // Comparing the count first ends the test on a mismatch, so subTopics[i] in the loop below
        // stays within the list.
        QCOMPARE(first->childCount(), int(subTopics.size()));
        for (int i = 0; i < first->childCount(); ++i) {
            QCOMPARE(first->child(i)->text(0), subTopics[i]);
            QCOMPARE(first->child(i)->childCount(), 0);
            QVERIFY(!(first->child(i)->flags() & Qt::ItemIsEditable));
        }
        QCOMPARE(tree->indentation(), 19);
        QCOMPARE(tree->editTriggers(), QAbstractItemView::NoEditTriggers);

        showAndWait();
        // 153 pixels unless a topic needs more; the pages beside keep their width either way.
        const int leftWidth = control("pnlLeft")->width();
        QVERIFY(leftWidth >= 153);
        // The right side's width does not depend on leftWidth. With a splitter bar of 4 pixels it
        // must be 645 - 153 - 4 = 488, both when the topic panel has its 153 pixels and when a
        // long topic made it wider; the window has to grow by the difference.
        QCOMPARE(control("pnlClient")->width(), 645 - 153 - form->Splitter->handleWidth());
        QCOMPARE(control("pnlClTop")->height(), 23);
        // The title keeps 4 pixels free at the left and 4 at the right, hence the width less 8.
        // Vertically it runs from 3 to 20 in a strip 23 high, leaving 3 pixels above and below.
        QCOMPARE(form->lblSelColumn->geometry(), QRect(4, 3, control("pnlClTop")->width() - 8, 17));
    }

    // Every topic reads whole at the window's first size, those under a collapsed topic too: no
    // end cut off, nothing to scroll sideways for.
    void everyTopicReadsWholeWithoutScrolling() {
        showAndWait();
        QTreeWidget* tree = form->TreeView;
        // Rows under a collapsed topic have no place in the view, so they could not be measured
        // without this.
        tree->expandAll();
        // The tree brings its scroll range up to date some time after expanding, so the check is
        // repeated until it holds or times out.
        QTRY_COMPARE(tree->horizontalScrollBar()->maximum(), 0);
        QVERIFY(!tree->horizontalScrollBar()->isVisible());
        QList<QTreeWidgetItem*> topics;
        // The iterator goes through the subtopics as well as the top level, unlike a loop over
        // topLevelItem().
        for (QTreeWidgetItemIterator it(tree); *it; ++it) {
            topics << *it;
        }
        // Three top-level topics and the seven under the first. Without this count, a tree that
        // lost topics would pass the loop below with fewer checks.
        QCOMPARE(topics.size(), 10);
        for (QTreeWidgetItem* item : topics) {
            const QRect cell = tree->visualItemRect(item);
            const int textWidth = tree->fontMetrics().horizontalAdvance(item->text(0));
            // QRect::right() is the last pixel inside the rectangle, so in a viewport 150 wide 149
            // still fits and 150 does not. The second half makes sure the cell was not fitted in
            // by being made narrower than its text.
            QVERIFY2(cell.right() < tree->viewport()->width() && cell.width() >= textWidth,
                     qPrintable(item->text(0)));
        }
    }

    // Assistive technology finds the tree and every text area by a name a person would use.
    void accessibleNames() {
        // Pairs a control's object name with the name that must be announced for it. The text
        // areas are announced by their topic's title, so a renamed topic has to be changed here
        // too.
        const QList<QPair<QString, QString>> expected = {
            {"TreeView", "項目"},
            {"memMethod", "仕様書形式・規約"},
            {"memComment", "コメント規約"},
            {"memSeparate", "区切り方"},
            {"memScope", "スコープ形式"},
            {"memSetMethod", "setメソッド 代入仕様"},
            {"memParameter", "setメソッド パラメタ名命名規約"},
            {"memDataType", "データ型と初期値"},
            {"memMethodName", "get/setメソッド名"},
        };
        for (const auto& [name, accessibleName] : expected) {
            // The interface belongs to Qt's accessibility cache, so the test must not delete it.
            QAccessibleInterface* iface = QAccessible::queryAccessibleInterface(control(name));
            QVERIFY(iface);
            QCOMPARE(iface->text(QAccessible::Name), accessibleName);
        }
        QCOMPARE(QAccessible::queryAccessibleInterface(form.get())->text(QAccessible::Name),
                 QString("Pelmoraについて"));
    }

    // What the first help command shows, both before and after the window reaches the screen.
    void firstHelpCommandState() {
        // The first pass looks at the window as constructed and shows it at its end; the second
        // repeats the same checks with the window on screen. That way a state that only showing
        // sets up, or that showing disturbs, is caught.
        for (int pass = 0; pass < 2; ++pass) {
            QCOMPARE(form->lblSelColumn->text(), QString("仕様書形式・規約"));
            QCOMPARE(shownPages(), QStringList{"pnlMethod01"});
            QTreeWidgetItem* first = form->TreeView->topLevelItem(0);
            QCOMPARE(form->TreeView->currentItem(), first);
            QVERIFY(first->isSelected());
            QVERIFY(first->isExpanded());
            for (int i = 0; i < first->childCount(); ++i) {
                QVERIFY(!first->child(i)->isHidden());
            }
            for (const QString& page : kPages) {
                // Holds for the hidden pages too: the pages lie on top of each other at the origin
                // and are switched by hiding and showing, not by moving.
                QCOMPARE(control(page)->pos(), QPoint(0, 0));
            }
            showAndWait();
        }
        QVERIFY(control("pnlMethod01")->isVisible());
        // Child 6 is the last of the seven subtopics. The rectangle of an item under a collapsed
        // parent is empty, so this confirms that the expanded state reached the view and not just
        // the item.
        QVERIFY(!form->TreeView->visualItemRect(form->TreeView->topLevelItem(0)->child(6)).isEmpty());
    }

    // Each row walks the tree through some topics and names the page and the elements of
    // pnlMethod02 that must then be the only ones showing, and the title.
    void topicShowsItsPage_data() {
        // The path is walked in full, but title, page and elements are compared only after its
        // last topic. The steps before it are there to leave something behind that the last one
        // must put away.
        QTest::addColumn<QStringList>("path");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QStringList>("elements");

        // Goes through another topic first because the window opens on 仕様書形式・規約. Choosing that at
        // once would change nothing and prove nothing.
        QTest::newRow("sheet format") << QStringList{"コメント規約", "仕様書形式・規約"} << "仕様書形式・規約"
                                      << "pnlMethod01" << QStringList{};
        QTest::newRow("column order") << QStringList{"仕様書項目の並び"} << "仕様書項目の並び"
                                      << "pnlMethod02" << kSubTopic0Elements;
        // The five elements of the first subtopic must be gone when memSeparate comes, so this row
        // fails if a topic shows its own element without hiding the earlier ones.
        QTest::newRow("separator after column order")
            << QStringList{"仕様書項目の並び", "区切り方"} << "区切り方"
            << "pnlMethod02" << QStringList{"memSeparate"};
        QTest::newRow("brace style") << QStringList{"スコープ形式"} << "スコープ形式"
                                     << "pnlMethod02" << QStringList{"memScope"};
        // Leaves pnlMethod02 with memSeparate showing, passes another page and returns to a
        // different subtopic. memSeparate must not reappear with the page.
        QTest::newRow("brace style back from comments")
            << QStringList{"区切り方", "コメント規約", "スコープ形式"} << "スコープ形式"
            << "pnlMethod02" << QStringList{"memScope"};
        // The title has an ASCII blank between its words, while the list in memMethod writes an
        // ideographic one after setメソッド. The strings are compared character by character, so the
        // two must not be made alike.
        QTest::newRow("null rule, ASCII blank in title")
            << QStringList{"setメソッド 代入仕様"} << "setメソッド 代入仕様"
            << "pnlMethod02" << QStringList{"memSetMethod"};
        QTest::newRow("naming rule, ASCII blank in title")
            << QStringList{"setメソッド パラメタ名命名規約"} << "setメソッド パラメタ名命名規約"
            << "pnlMethod02" << QStringList{"memParameter"};
        QTest::newRow("data types") << QStringList{"データ型と初期値"} << "データ型と初期値"
                                    << "pnlMethod02" << QStringList{"memDataType"};
        QTest::newRow("method names") << QStringList{"get/setメソッド名"} << "get/setメソッド名"
                                      << "pnlMethod02" << QStringList{"memMethodName"};
        // Jumps from the last subtopic to the first, so one element has to give way to five, the
        // reverse of the row with the separator.
        QTest::newRow("column order after method names")
            << QStringList{"get/setメソッド名", "仕様書項目の並び"} << "仕様書項目の並び"
            << "pnlMethod02" << kSubTopic0Elements;
        QTest::newRow("column order after data types")
            << QStringList{"データ型と初期値", "仕様書項目の並び"} << "仕様書項目の並び"
            << "pnlMethod02" << kSubTopic0Elements;
        // The empty list is only a filler: topicShowsItsPage() compares elements for pnlMethod02
        // alone.
        QTest::newRow("comments") << QStringList{"区切り方", "コメント規約"} << "コメント規約"
                                  << "pnlComment" << QStringList{};
        QTest::newRow("source input") << QStringList{"仕様書項目の並び", "ソース作成元"} << "ソース作成元"
                                      << "pnlSource" << QStringList{};
    }

    void topicShowsItsPage() {
        QFETCH(QStringList, path);
        QFETCH(QString, title);
        QFETCH(QString, page);
        QFETCH(QStringList, elements);
        showAndWait();
        // select() ends the program if a step names no topic, so a misspelt path cannot pass
        // unnoticed.
        for (const QString& step : path) {
            select(step);
        }
        QCOMPARE(form->lblSelColumn->text(), title);
        QCOMPARE(shownPages(), QStringList{page});
        // shownPages() tells only that the page itself is not hidden. This adds that its parents
        // are showing as well, so that it is really on screen.
        QVERIFY(control(page)->isVisible());
        if (page == "pnlMethod02") {
            QCOMPARE(shownMethod02Elements(), elements);
        }
        // The scroll range is the page in front, so a short page shows no needless scroll bars.
        QCOMPARE(form->ScrollBox->widget()->size(), control(page)->size());
    }

    void arrowKeysAndClicksChangeThePageAtEachStep() {
        showAndWait();
        // The view with the focus is the one that arrow keys are meant for, so the tree is given
        // it before any key is sent.
        form->TreeView->setFocus();
        struct Step {
            QString title;
            QString page;
            QStringList elements;
        };
        // The nine topics below the first, from top to bottom as the tree shows them while its
        // first topic is expanded. The walk starts on that first topic, so it is not in the list,
        // and the first Down lands on index 0.
        const QList<Step> down = {
            {"仕様書項目の並び", "pnlMethod02", kSubTopic0Elements},
            {"区切り方", "pnlMethod02", {"memSeparate"}},
            {"スコープ形式", "pnlMethod02", {"memScope"}},
            {"setメソッド 代入仕様", "pnlMethod02", {"memSetMethod"}},
            {"setメソッド パラメタ名命名規約", "pnlMethod02", {"memParameter"}},
            {"データ型と初期値", "pnlMethod02", {"memDataType"}},
            {"get/setメソッド名", "pnlMethod02", {"memMethodName"}},
            {"コメント規約", "pnlComment", {}},
            {"ソース作成元", "pnlSource", {}},
        };
        // A failing QCOMPARE returns from this lambda only, not from the test. The loops therefore
        // ask currentTestFailed() after each step, or they would go on pressing keys and report
        // follow-on errors.
        auto check = [this](const Step& step) {
            QCOMPARE(form->lblSelColumn->text(), step.title);
            QCOMPARE(shownPages(), QStringList{step.page});
            if (step.page == "pnlMethod02") {
                QCOMPARE(shownMethod02Elements(), step.elements);
            }
        };
        for (const Step& step : down) {
            QTest::keyClick(form->TreeView, Qt::Key_Down);
            check(step);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        // After the loop above the last entry, index 8, is current, so the first Up lands on index
        // 7, which is size() - 2. The index must be a signed type: it falls to -1 to end the loop.
        for (qsizetype i = down.size() - 2; i >= 0; --i) {
            QTest::keyClick(form->TreeView, Qt::Key_Up);
            check(down[i]);
            if (QTest::currentTestFailed()) {
                return;
            }
        }
        // One more Up leaves index 0 for the topic above it, which `down` does not hold, so its
        // expected state is written out here.
        QTest::keyClick(form->TreeView, Qt::Key_Up);
        check({"仕様書形式・規約", "pnlMethod01", {}});

        // A click on a topic does the same.
        const QRect scope = form->TreeView->visualItemRect(topic("スコープ形式"));
        // visualItemRect() gives viewport coordinates, so the click goes to the viewport and not
        // to the tree, whose own origin may differ by its frame.
        QTest::mouseClick(form->TreeView->viewport(), Qt::LeftButton, {}, scope.center());
        check({"スコープ形式", "pnlMethod02", {"memScope"}});
        const QRect comments = form->TreeView->visualItemRect(topic("コメント規約"));
        QTest::mouseClick(form->TreeView->viewport(), Qt::LeftButton, {}, comments.center());
        check({"コメント規約", "pnlComment", {}});
    }

    void titleKeepsItsMarginsWhenTheWindowIsResized() {
        showAndWait();
        QLabel* title = form->lblSelColumn;
        QWidget* strip = control("pnlClTop");
        const int leftWidth = control("pnlLeft")->width();
        // The widths go up and down in turn, so a title that follows only growing or only
        // shrinking is caught.
        for (int width : {645, 900, 400, 250, 700}) {
            form->resize(width, form->height());
            // The label may get its new size after resize() has returned, so this waits for it. In
            // a strip 488 wide the title must become 480.
            QTRY_COMPARE(title->width(), strip->width() - 8);
            QCOMPARE(title->x(), 4);
            QCOMPARE(strip->width() - (title->x() + title->width()), 4);
            // The topic panel keeps its width at all of these sizes, so the right side takes the
            // whole change.
            QCOMPARE(control("pnlLeft")->width(), leftWidth);
        }
    }

    // Dragging the splitter sets the topic panel's width; dragged to 30 pixels or less it closes,
    // dragged out again it reopens; the right side never closes.
    void splitterClosesAndReopensTheTopicPanel() {
        showAndWait();
        auto* splitter = control<QSplitter>("Splitter");
        // Handle 1 is the bar between the two panels. QSplitter also counts a handle 0, before the
        // first panel, which is always hidden.
        QSplitterHandle* bar = splitter->handle(1);
        // The sum of both panels without the bar. Dragging only shifts pixels from one to the
        // other, so the expected pairs below are written as a width and the rest of this total.
        const int total = splitter->sizes()[0] + splitter->sizes()[1];
        const int start = splitter->sizes()[0];
        QVERIFY(start >= 153);
        // The drag is relative, so the distance depends on the width at the start: from 153 it is
        // -122, from 180 it is -149, and both end at 31.
        DragSplitterBar(bar, 31 - start); // to 31: still open
        QCOMPARE(splitter->sizes(), QList<int>({31, total - 31}));
        DragSplitterBar(bar, -1); // to 30: closed
        QCOMPARE(splitter->sizes(), QList<int>({0, total}));
        DragSplitterBar(bar, 25); // not yet past 30: stays closed
        QCOMPARE(splitter->sizes()[0], 0);
        // The drag before this one left the bar at 0, so the distance counts from there and gives
        // 120, not 145.
        DragSplitterBar(bar, 120); // reopened
        QCOMPARE(splitter->sizes(), QList<int>({120, total - 120}));
        // Far more than the window has, so the bar stops at its limit. The exact sizes show that
        // the right panel is held at its smallest width instead of being closed as the left one
        // is.
        DragSplitterBar(bar, 10000); // the right side keeps 31 pixels
        QCOMPARE(splitter->sizes(), QList<int>({total - 31, 31}));
        QTRY_COMPARE(form->lblSelColumn->width(), control("pnlClTop")->width() - 8);
    }

    void closingHidesAndTheNextShowKeepsTheState() {
        showAndWait();
        // Turns null if the form is deleted, so the test can tell a window that was hidden from
        // one that closing destroyed, without touching freed memory.
        QPointer<THelpForm> guard(form.get());
        // The topic, the collapsed branch and the size are all moved away from what a new window
        // has. If closing or showing again reset any of them, the checks at the end would differ.
        select("コメント規約");
        form->TreeView->topLevelItem(0)->setExpanded(false);
        form->resize(700, 500);
        const QSize size = form->size();

        QVERIFY(form->close());
        // Lets events that closing has queued run before the pointer and the visibility are looked
        // at.
        QCoreApplication::processEvents();
        QVERIFY(!guard.isNull());
        QVERIFY(!form->isVisible());

        showAndWait();
        QCOMPARE(form->TreeView->currentItem(), topic("コメント規約"));
        QCOMPARE(form->lblSelColumn->text(), QString("コメント規約"));
        QCOMPARE(shownPages(), QStringList{"pnlComment"});
        QVERIFY(!form->TreeView->topLevelItem(0)->isExpanded());
        QCOMPARE(form->size(), size);
    }

    void altCFocusesTheTree() {
        showAndWait();
        // Keyboard focus and shortcuts work in the active window, so being exposed is not enough
        // here.
        form->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // memSeparate can take the focus only while it is showing, so its topic is chosen first.
        // The focus must start outside the tree, or the test would pass without the shortcut.
        select("区切り方");
        form->memSeparate->setFocus();
        QTRY_VERIFY(form->memSeparate->hasFocus());
        QTest::keyClick(form.get(), Qt::Key_C, Qt::AltModifier);
        QTRY_VERIFY(form->TreeView->hasFocus());
        // The selected topic stays highlighted when the tree loses the focus.
        const QPalette palette = form->TreeView->palette();
        // An unfocused view in the active window is painted with the active colours, one in
        // another window with the inactive ones. Equal highlights keep the topic marked in both
        // cases.
        QCOMPARE(palette.color(QPalette::Inactive, QPalette::Highlight),
                 palette.color(QPalette::Active, QPalette::Highlight));
    }

    // Every help text, line by line. Texts areas are compared by their lines, labels whole.
    void helpTexts_data() {
        // For a text area the list holds one string per line, for a label a single string with the
        // whole text. Neighbouring literals without a comma are joined by the compiler into one
        // string, so a comma put in or left out changes the number of lines expected.
        QTest::addColumn<QString>("name");
        QTest::addColumn<QStringList>("lines");

        QTest::newRow("memMethod") << "memMethod"
                                   << QStringList{
                                          "仕様書の形式とコーディング規約を指定します。",
                                          "",
                                          "このページでは、以下の内容についてカスタマイズできます。",
                                          "",
                                          W + W + "・仕様書項目の並び",
                                          W + W + "・区切り方",
                                          W + W + "・スコープ形式",
                                          W + W + "・setメソッド" + W + "パラメタ値代入仕様",
                                          W + W + "・setメソッド" + W + "パラメタ名命名規約",
                                          W + W + "・データ型と初期値",
                                          W + W + "・get/setメソッド名",
                                      };
        QTest::newRow("Label3") << "Label3"
                                << QStringList{
                                       "メンバ宣言部、getメソッド、setメソッドのソースを作成する時に追加"
                                       "するコメントです。"};
        QTest::newRow("Label4") << "Label4"
                                << QStringList{
                                       "キーワードとして、[項目名]、[データ型]、[説明]と[パラメタ名]を埋め"
                                       "込むことができます。"};
        // Runs of blanks are written as counts so that they can be read and compared. After `*
        // @author`, 9 characters, come 5 blanks, and after `* @version`, 10 characters, come 4, so
        // both values start after 14.
        QTest::newRow("memComment") << "memComment"
                                    << QStringList{
                                           QString(3, ' ') + "/**",
                                           QString(4, ' ') + "* <p>[説明]</p>",
                                           QString(4, ' ') + "*",
                                           QString(4, ' ') + "* @author" + QString(5, ' ') + "開発者名。",
                                           QString(4, ' ') + "* @version" + QString(4, ' ') + "1.1.0。",
                                           QString(4, ' ') + "* @since" + QString(6, ' ') + "1.0.0。",
                                           QString(4, ' ') + "* @see" + QString(8, ' ') + "Vector#elementAt",
                                           QString(4, ' ') + "* @param" + QString(5, ' ') + "[パラメタ名]" +
                                               QString(2, ' ') + "[説明]。",
                                           QString(4, ' ') + "* @return" + QString(5, ' ') + "[データ型]。",
                                           QString(4, ' ') + "* @exception" + QString(2, ' ') + "なし。",
                                           QString(4, ' ') + "*/",
                                       };
        QTest::newRow("Label6") << "Label6"
                                << QStringList{
                                       "キーワード以外の文字列は置換せずに、そのまま書き込みますので、コーデ"
                                       "ィング規約等に合わせて、修正してください。"};
        QTest::newRow("Label7") << "Label7"
                                << QStringList{
                                       "仕様書のBean生成に必要な部分をクリップボードにコピーして貼り付けま"
                                       "す。"};
        // The brackets around 仕様書形式 are the double corner brackets U+300E and U+300F, given by
        // code point so that they are not mistaken for the single ones used elsewhere.
        QTest::newRow("Label8") << "Label8"
                                << QStringList{
                                       "例えば、" + QString(QChar(0x300E)) + "仕様書形式" +
                                       QString(QChar(0x300F)) +
                                       "で紹介したサンプルでは、B列の該当行からH列の該当行までをコピーし"
                                       "ます。"};
        QTest::newRow("Label9") << "Label9" << QStringList{"コピーした状態で、ソース作成元に貼り付けます。"};
        // An ASCII square bracket opens and a corner bracket closes, as published.
        QTest::newRow("Label10") << "Label10"
                                 << QStringList{
                                        "その後、[ソース作成ボタン" + QString(QChar(0x300D)) +
                                        "を押してください。Beanソースに変換した部分が書き込まれたウィン"
                                        "ドウが表示されます。"};
        QTest::newRow("Label11") << "Label11"
                                 << QStringList{
                                        "思ったとおりのソースになっていない場合、[仕様書項目の並び]や[コメ"
                                        "ント規約]を見直してみてください。"};
        // The text ends in three katakana middle dots, U+30FB, not in ASCII full stops or an
        // ellipsis character.
        QTest::newRow("lblList02") << "lblList02"
                                   << QStringList{
                                          "それぞれの仕様書の形式に合わせて、Beanの作成に必要な項目の並びを"
                                          "決定します。例えば、以下のような仕様書の場合、項目の並びは" +
                                          QString(3, QChar(0x30FB))};
        // The brackets and the equals sign are the full-width forms, and an ideographic blank
        // follows 説明. Their ASCII look-alikes would fail the comparison.
        QTest::newRow("lblList01") << "lblList01"
                                   << QStringList{"項目名→データ型→関連テーブル" + QString(QChar(0xFF08)) +
                                                  QChar(0xFF1D) + "この場合、無視してよい項目" +
                                                  QChar(0xFF09) + "→説明" + W +
                                                  "と並んでいるため、並び順は以下のように設定します。"};
        QTest::newRow("lblList03") << "lblList03"
                                   << QStringList{
                                          "サンプルのように、[項目名]はB列にあり、次の[データ型]はE列にある"
                                          "ため、C列、D列は空になりますが、空データは無視するため、並び順と"
                                          "しては、項目名→データ型→無視データ→説明" +
                                          W + "となります。"};
        // The bracket before Excel is ASCII and the one that closes it is the full-width U+FF09,
        // while the brackets around the comma are both ASCII. The expected text follows the window
        // character by character, so one side must not be tidied alone.
        QTest::newRow("memSeparate")
            << "memSeparate"
            << QStringList{
                   "仕様書内の各項目の区切り方として、区切り文字を指定してください。",
                   "",
                   W + W + "・TAB区切り" + W +
                       "(Excelから直接貼り付ける場合はTAB区切り"
                       "です" +
                       QChar(0xFF09),
                   "",
                   W + W + "・カンマ( , )区切り",
               };
        // The indentation mixes two kinds of blank: the line with the method's name starts with
        // four ideographic ones, the lines below it with 8 or 15 ASCII ones. Both may look the
        // same on screen but do not compare equal.
        QTest::newRow("memScope") << "memScope"
                                  << QStringList{
                                         "スコープ形式を指定してください。",
                                         "\" { \"を付ける前に改行するかどうかを選択します。",
                                         "",
                                         W + W + "・改行する場合",
                                         QString(5, ' ') + QChar(0xFF08) + "例" + QChar(0xFF09),
                                         W + W + W + W + "public String getAddress()",
                                         QString(8, ' ') + "{",
                                         QString(15, ' ') + "return Address;",
                                         QString(8, ' ') + "}",
                                         "",
                                         W + W + "・改行しない場合",
                                         QString(5, ' ') + QChar(0xFF08) + "例" + QChar(0xFF09),
                                         W + W + W + W + "public String getAddress(){",
                                         QString(15, ' ') + "return Address;",
                                         QString(8, ' ') + "}",
                                     };
        QTest::newRow("memSetMethod")
            << "memSetMethod"
            << QStringList{
                   "setメソッドでのパラメタ値がnullの場合の代入仕様を指定します。",
                   "",
                   W + W +
                       "・パラメタがnullの場合に代入しないときは、setメソッド内で if "
                       "文を自動的に追加します。",
                   "",
                   W + W + "・パラメタがnullの場合も代入するときは、setメソッド内で無条件に代入します。",
               };
        // U+FF12 is the full-width digit two; an ASCII 2 would not match. memMethodName writes its
        // number of patterns the same way.
        QTest::newRow("memParameter")
            << "memParameter"
            << QStringList{
                   "setメソッドでのパラメタ名の命名規約として、以下の" + QString(QChar(0xFF12)) +
                       "パターンから選択できます。",
                   "",
                   W + W + "・固定名",
                   W + W + W + "どの項目についてもパラメタ名を同一にする場合、こちらを選択して",
                   W + W + W + "パラメタ名を指定してください。",
                   "",
                   W + W + "・項目名から加工する",
                   W + W + W +
                       "項目名の前後に文字列を付加してパラメタ名を生成する場合、こちらを選択してください。",
                   W + W + W + "例えば、項目名が \"Address\" でパラメタ名を \"pAddress\" にする場合は、",
                   W + W + W + "[項目名]の前に \"p\" と入力して、後ろには何も入力しません。",
               };
        // The headings stand between the full-width signs U+FF1C and U+FF1E, while 文字 stands once
        // in corner brackets and once in ASCII quotes. The sentence that begins with なお is two
        // lines of the text: its first two literals join into one, and the comma after them ends
        // the line.
        QTest::newRow("memDataType")
            << "memDataType"
            << QStringList{
                   "仕様書の中にデータ型が記載されている場合、Beanソース生成時に利用できます。",
                   "",
                   W + W + "・メンバ宣言時",
                   W + W + "・コンストラクタでの初期値設定",
                   W + W + "・各コメント",
                   "",
                   QString(QChar(0xFF1C)) + "データ型" + QChar(0xFF1E),
                   W + W + "javaのデータ型名です。",
                   W + W + "ユーザ定義型も記入可能です。",
                   "",
                   QString(QChar(0xFF1C)) + "表記方法" + QChar(0xFF1E),
                   W + W + "データ型と対応する、仕様書での表記方法を記入します。",
                   W + W + "データ型はStringでも仕様書では" + QChar(0x300C) + "文字" + QChar(0x300D) +
                       "と表記する場合は、",
                   W + W + "ここに \"文字\"と記入します。",
                   "",
                   QString(QChar(0xFF1C)) + "初期値" + QChar(0xFF1E),
                   W + W + "それぞれのデータ型に合わせた初期値を設定できます。",
                   W + W + "ここで指定された値をコンストラクタで代入します。",
                   "",
                   "なお、仕様書の中にデータ型が含まれていない場合、生成したソースのデー"
                   "タ型が",
                   "必要な部分には、\"[データ型]\"という文字列を埋め込みます。",
               };
        QTest::newRow("memMethodName")
            << "memMethodName"
            << QStringList{
                   "getメソッドとsetメソッドの名前の付け方を、以下の" + QString(QChar(0xFF12)) +
                       "パターンから選択できます。",
                   "",
                   W + W + "・項目名のまま",
                   W + W + W + "\"get\"、\"set\"の後に、項目名を書いてあるとおりに続けます。",
                   W + W + W + "例えば、項目名が \"eMail\" の場合は geteMail、seteMail になります。",
                   "",
                   W + W + "・JavaBeans規約",
                   W + W + W + "\"get\"、\"set\"の後に、項目名の先頭の文字を大文字にして続けます。",
                   W + W + W +
                       "データ型が boolean の項目のgetメソッドは、\"get\"の代わりに\"is\"で始めます。",
                   W + W + W +
                       "JSPのEL式、Jackson、MyBatisなど、JavaBeans規約でメソッドを探すフレームワークで",
                   W + W + W + "使うBeanの場合は、こちらを選択してください。",
                   W + W + W + "例えば、項目名が \"eMail\" の場合は getEMail、setEMail に、",
                   W + W + W + "boolean の項目 \"active\" の場合は isActive、setActive になります。",
                   "",
                   "どちらの場合も、メンバ名、パラメタ名とコメントは変わりません。",
               };
    }

    // Fetches the widget without a type, since a row may name a text area or a label, and then
    // reads it by what it turns out to be.
    void helpTexts() {
        QFETCH(QString, name);
        QFETCH(QStringList, lines);
        QWidget* widget = control(name);
        QStringList actual;
        if (auto* area = qobject_cast<QTextEdit*>(widget)) {
            // toPlainText() has a line break where the text itself has one, not where the area
            // wraps it to its width. The comparison therefore does not depend on fonts or on the
            // window's size.
            actual = area->toPlainText().split('\n');
        } else {
            actual = QStringList{qobject_cast<QLabel*>(widget)->text()};
        }
        // Ends the test when the counts differ, so that actual[i] below cannot run past the end.
        QCOMPARE(actual.size(), lines.size());
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (actual[i] != lines[i]) {
                // Lines are counted from 1 in the message. The two texts go in through a single
                // arg() call, so a percent sign with a digit in the first could not be taken for
                // the place of the second.
                QFAIL(qPrintable(QString("line %1 differs:\n   actual: [%2]\n expected: [%3]")
                                     .arg(i + 1)
                                     .arg(actual[i], lines[i])));
            }
        }
    }

    void textAreasAreReadOnlySelectableAndCopyable() {
        showAndWait();
        // The areas are tried without choosing their topics, so for most of them the page is
        // hidden at the time. The properties and the copying do not need the page in front.
        const QStringList areas = {"memMethod",    "memComment",   "memSeparate", "memScope",
                                   "memSetMethod", "memParameter", "memDataType", "memMethodName"};
        for (const QString& name : areas) {
            auto* area = control<QTextEdit>(name);
            QVERIFY2(area->isReadOnly(), qPrintable(name));
            // The Tab key passes the help texts by; they can still take the focus in other ways,
            // as altCFocusesTheTree() does from code.
            QVERIFY2(!(area->focusPolicy() & Qt::TabFocus), qPrintable(name));
            QCOMPARE(area->lineWrapMode(), QTextEdit::WidgetWidth);
            QCOMPARE(area->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            QCOMPARE(area->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOff);
            // Compares two truth values: an area must be without a frame exactly when it is not
            // memComment, so the one framed area is checked by the same line.
            QCOMPARE(area->frameShape() == QFrame::NoFrame, name != "memComment");

            // Emptied for each area, so that text copied in the round before cannot stand in for a
            // copy that did nothing.
            QApplication::clipboard()->clear();
            area->selectAll();
            area->copy();
            QCOMPARE(QApplication::clipboard()->text(), area->toPlainText());

            // Typing into a help text changes nothing.
            const QString before = area->toPlainText();
            area->setFocus();
            // The text is still selected as a whole from selectAll() above, so in an editable area
            // this one key would empty it and the comparison below would show that.
            QTest::keyClick(area, Qt::Key_Delete);
            QTest::keyClick(area, Qt::Key_X);
            QCOMPARE(area->toPlainText(), before);
        }
    }

    // With the stand-in fonts every text must still be readable in full: no label or text area
    // shorter than its text, nothing outside its page, and no two elements on top of each other.
    void everyPageFitsItsText() {
        showAndWait();
        const QStringList topics = {
            "仕様書形式・規約", "仕様書項目の並び",     "区切り方",
            "スコープ形式",     "setメソッド 代入仕様", "setメソッド パラメタ名命名規約",
            "データ型と初期値", "get/setメソッド名",    "コメント規約",
            "ソース作成元"};
        for (const QString& text : topics) {
            select(text);
            const QString pageName = shownPages().value(0);
            QWidget* page = control(pageName);
            QList<QWidget*> elements;
            // Only the page's own children are elements. A deeper search would also return the
            // inner parts of the text areas, such as their viewports, which lie on top of their
            // owners by nature.
            for (QWidget* child : page->findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
                // On pnlMethod02 the elements of the other topics are hidden and may occupy the
                // same place, so they must not count as overlapping.
                if (!child->isVisible()) {
                    continue;
                }
                elements << child;
                const QString what = text + " / " + child->objectName();
                QVERIFY2(page->rect().contains(child->geometry()), qPrintable(what));
                if (auto* label = qobject_cast<QLabel*>(child); label && !label->text().isEmpty()) {
                    // Asks how high the wrapped text would be at the label's present width: a text
                    // needing 34 pixels in a label 30 high fails. Labels that hold a picture have
                    // no text and are passed over.
                    QVERIFY2(label->heightForWidth(label->width()) <= label->height(), qPrintable(what));
                }
                if (auto* area = qobject_cast<QTextEdit*>(child)) {
                    // The scroll bars of these areas are switched off, so text higher than the
                    // viewport would be cut off with nothing to show it.
                    QVERIFY2(area->document()->size().height() <= area->viewport()->height(),
                             qPrintable(what));
                }
            }
            for (qsizetype i = 0; i < elements.size(); ++i) {
                // Starting at i + 1 takes each pair once and never compares an element with
                // itself.
                for (qsizetype j = i + 1; j < elements.size(); ++j) {
                    const QRect overlap = elements[i]->geometry() & elements[j]->geometry();
                    // The two labels at the top of pnlSource share one pixel row by design.
                    QVERIFY2(overlap.isEmpty() || overlap.height() <= 1,
                             qPrintable(text + ": " + elements[i]->objectName() + " overlaps " +
                                        elements[j]->objectName()));
                }
            }
        }
    }

    void sheetPictures() {
        showAndWait();
        select("仕様書項目の並び");
        QWidget* plainSheet = control("imgList01");
        QCOMPARE(plainSheet->size(), QSize(424, 100));
        select("ソース作成元");
        QWidget* selectedSheet = control("Image2");
        QCOMPARE(selectedSheet->size(), QSize(424, 100));

        // grab() paints the widget itself rather than copying the screen, so the plain sheet can
        // be taken although the page now in front is another one.
        const QImage plain = plainSheet->grab().toImage();
        const QImage selected = selectedSheet->grab().toImage();
        // Share of pure white pixels in a rectangle of the picture, in its own coordinates.
        auto whiteShare = [](const QImage& image, const QRect& area) {
            // The areas are in the widget's own units but the image may hold more pixels. At a
            // ratio of 1 the header area covers rows 17 to 24 and columns 140 to 169, 240 pixels;
            // at a ratio of 2 its rows run from 34 to 48.
            const qreal scale = image.devicePixelRatio();
            int white = 0;
            int all = 0;
            for (int y = int(area.top() * scale); y <= int(area.bottom() * scale); ++y) {
                for (int x = int(area.left() * scale); x <= int(area.right() * scale); ++x) {
                    white += image.pixelColor(x, y) == QColor(Qt::white) ? 1 : 0;
                    ++all;
                }
            }
            return double(white) / all;
        };
        // Cells of the sheet: the header row, the number in column A of the third row ("TEL", whose
        // name stays inside column B), the empty column C of that row, and column B of the first
        // row, where the selection began.
        const QRect header(140, 17, 30, 8);
        const QRect numberCell(3, 64, 20, 11);
        const QRect emptyCell(87, 64, 16, 11);
        const QRect anchorCell(30, 32, 50, 11);
        for (const QImage& image : {plain, selected}) {
            const QColor yellow =
                image.pixelColor(int(150 * image.devicePixelRatio()), int(22 * image.devicePixelRatio()));
            // Bright red and green with less blue make a yellow. Limits instead of an exact colour
            // leave the shade open. The point sampled, 150 by 22, lies inside the header area.
            QVERIFY(yellow.red() > 200 && yellow.green() > 200 && yellow.blue() < 200);
            QCOMPARE(whiteShare(image, header), 0.0);
            // Holds for the selected sheet as well: the cell where a selection began keeps its
            // white ground while the rest of the selection is filled.
            QVERIFY(whiteShare(image, anchorCell) > 0.5);
        }
        QCOMPARE(whiteShare(plain, emptyCell), 1.0);
        // The same cell goes from wholly white to no white at all, which proves that the selection
        // is painted over it.
        QCOMPARE(whiteShare(selected, emptyCell), 0.0);
        // The row numbers lie outside the selection, so their column must look the same in both
        // pictures. The check after this one rules out that the shares agree merely because both
        // are zero.
        QCOMPARE(whiteShare(selected, numberCell), whiteShare(plain, numberCell));
        QVERIFY(whiteShare(plain, numberCell) > 0.5);
    }

    // The pictures of the main window come from a throwaway main window that must not outlive them.
    void screenPictures() {
        showAndWait();
        // Counted with the help window already on screen, so only windows that come with the
        // pictures can change the number.
        const qsizetype windowsBefore = QApplication::topLevelWidgets().size();
        select("ソース作成元");
        const QPixmap input = control<QLabel>("Image3")->pixmap();
        QVERIFY(!input.isNull());
        // The size is taken without the screen's pixel ratio, so it is the same on a dense
        // display. The margin of 10 allows widths from 533 to 553, as fonts and styles shift the
        // layout a little.
        QVERIFY(qAbs(input.deviceIndependentSize().width() - 543) <= 10);
        QVERIFY(qAbs(input.deviceIndependentSize().height() - 86) <= 10);
        select("仕様書項目の並び");
        const QPixmap editor = control<QLabel>("imgList02")->pixmap();
        QVERIFY(!editor.isNull());
        QVERIFY(qAbs(editor.deviceIndependentSize().width() - 278) <= 10);
        QVERIFY(qAbs(editor.deviceIndependentSize().height() - 136) <= 10);
        // An object given to deleteLater() lives until its deletion event is handled. Sending
        // those events now makes the count below independent of when the event loop would have got
        // to them.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCOMPARE(QApplication::topLevelWidgets().size(), windowsBefore);
        // The count alone would not notice one window replaced by another, so the class is looked
        // for by name too.
        for (QWidget* window : QApplication::topLevelWidgets()) {
            QVERIFY(!window->inherits("TMainForm"));
        }
    }

    // The help command of the main window: the same one help window every time, shown as it was
    // left and brought to the front.
    void helpCommandShowsTheOneHelpWindow() {
        // The form from init() is a help window of its own without a main form. It goes first, so
        // that the only help window here is the one handed to the main form.
        form.reset();
        StartOptions options;
        options.loadSettings = false;
        TMainForm mainForm(nullptr, options);
        // The main form is the parent, so it deletes this window with itself and the test must
        // not. It also makes the window one of the children that findChildren() counts below.
        auto* help = new THelpForm(&mainForm);
        mainForm.setHelpForm(help);
        mainForm.show();
        QVERIFY(QTest::qWaitForWindowExposed(&mainForm));
        // Showing the main form must not bring the help window up with it; that is left to the
        // button.
        QVERIFY(!help->isVisible());

        mainForm.btnHelp->click();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QCOMPARE(help->lblSelColumn->text(), QString("仕様書形式・規約"));
        // Moves away from the topic a new window starts on, so that the checks at the end can tell
        // the kept window from a fresh or reset one.
        help->TreeView->setCurrentItem(help->TreeView->topLevelItem(2));

        // The help window is still open but has to be behind first; otherwise the next click could
        // pass without bringing anything to the front.
        mainForm.activateWindow();
        QTRY_VERIFY(mainForm.isActiveWindow());
        mainForm.btnHelp->click();
        QTRY_VERIFY(help->isActiveWindow());
        // A second window made by the command would be counted here if it had the main form as its
        // parent, and the line below checks that the main form still refers to the first one.
        QCOMPARE(mainForm.findChildren<THelpForm*>().size(), 1);
        QCOMPARE(mainForm.HelpForm(), help);

        help->close();
        QVERIFY(!help->isVisible());
        // The third click covers the case of a closed window, where the earlier ones found it
        // never shown and open behind the main form.
        mainForm.btnHelp->click();
        QVERIFY(QTest::qWaitForWindowExposed(help));
        QCOMPARE(mainForm.findChildren<THelpForm*>().size(), 1);
        QCOMPARE(help->lblSelColumn->text(), QString("ソース作成元"));
        QVERIFY(help->pnlSource->isVisible());
    }
};

QTEST_MAIN(TestHelpForm)
#include "TestHelpForm.moc"
