/*
 * A press records the pointer position and the size of the area before the bar. Each left-button
 * move derives a new size from both and trades the difference with the last area through setSizes.
 * The splitter gets these handles from createHandle.
 */
#include "TSnapSplitter.h"

#include <QMouseEvent>

#include <algorithm>

namespace {

class TSnapSplitterHandle : public QSplitterHandle {
  public:
    TSnapSplitterHandle(Qt::Orientation orientation, QSplitter* parent)
        : QSplitterHandle(orientation, parent) {}

  protected:
    void mousePressEvent(QMouseEvent* event) override {
        const int before = splitter()->indexOf(this) - 1;
        if (event->button() == Qt::LeftButton && before >= 0) {
            // Global coordinates, because the bar itself moves during the drag.
            m_pressAt = Along(event->globalPosition().toPoint());
            m_startSize = splitter()->sizes().value(before);
        }
    }

    void mouseMoveEvent(QMouseEvent* event) override {
        if (!(event->buttons() & Qt::LeftButton)) {
            return;
        }
        QSplitter* s = splitter();
        const int before = s->indexOf(this) - 1;
        const int fill = s->count() - 1;
        if (before < 0 || before >= fill) {
            return;
        }
        QList<int> sizes = s->sizes();
        // Measured from the press, so a closed area can reopen: from 105, 80 pixels back gives 25
        // and closes, 70 gives 35.
        int wanted = std::max(0, m_startSize + Along(event->globalPosition().toPoint()) - m_pressAt);
        if (wanted <= TSnapSplitter::kCloseAt) {
            wanted = 0;
        }
        // The filling area never shrinks below what keeps it open.
        const int minFill = TSnapSplitter::kCloseAt + 1;
        // With 174 in the last area, the dragged one can grow by at most 143.
        wanted = std::min(wanted, sizes[before] + std::max(0, sizes[fill] - minFill));
        sizes[fill] -= wanted - sizes[before];
        sizes[before] = wanted;
        s->setSizes(sizes);
    }

    void mouseReleaseEvent(QMouseEvent*) override {}

  private:
    int Along(const QPoint& p) const { return orientation() == Qt::Vertical ? p.y() : p.x(); }

    int m_pressAt = 0;
    int m_startSize = 0;
};

} // namespace

TSnapSplitter::TSnapSplitter(Qt::Orientation orientation, QWidget* parent) : QSplitter(orientation, parent) {
    // Lets setSizes take an area to zero despite its minimum size.
    setChildrenCollapsible(true);
}

QSplitterHandle* TSnapSplitter::createHandle() {
    return new TSnapSplitterHandle(orientation(), this);
}
