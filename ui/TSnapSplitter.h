// A splitter that behaves like the classic desktop's splitter bar: dragging a bar sets the size of
// the area before it (above, or to the left), and the last area, which fills the rest of the
// window, gives or takes the difference, so the areas after the bar keep their sizes. An area
// dragged to 30 pixels or less closes to nothing; dragging the bar back out reopens it.
//
// QSplitter alone hands the difference to the neighbour after the bar and keeps a dragged area at
// its minimum until the pointer reaches the area's very edge.
#pragma once

#include <QSplitter>

class TSnapSplitter : public QSplitter {
    Q_OBJECT
  public:
    static constexpr int kCloseAt = 30;

    explicit TSnapSplitter(Qt::Orientation orientation, QWidget* parent = nullptr);

  protected:
    QSplitterHandle* createHandle() override;
};
