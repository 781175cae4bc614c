// The help window: one for the program's whole run, hidden when closed.
#pragma once

#include <QWidget>

class THelpForm : public QWidget {
    Q_OBJECT
public:
    explicit THelpForm(QWidget* parent = nullptr);
};
