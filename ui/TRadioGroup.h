// A captioned group of mutually exclusive items whose value is the index of the selected item.
#pragma once

#include <QGroupBox>
#include <QList>
#include <QStringList>

class QButtonGroup;
class QRadioButton;

class TRadioGroup : public QGroupBox {
    Q_OBJECT
  public:
    TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent = nullptr);

    int itemIndex() const; // -1 when nothing is selected
    void setItemIndex(int index);
    QRadioButton* item(int index) const;
    int count() const { return static_cast<int>(m_items.size()); }

  signals:
    // Only a real change of the selected item, by the user or the program.
    void itemIndexChanged(int index);

  private:
    QButtonGroup* m_group;
    QList<QRadioButton*> m_items;
};
