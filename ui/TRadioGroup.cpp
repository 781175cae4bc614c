#include "TRadioGroup.h"

#include <QButtonGroup>
#include <QRadioButton>
#include <QVBoxLayout>

TRadioGroup::TRadioGroup(const QString& caption, const QStringList& items, QWidget* parent)
    : QGroupBox(caption, parent), m_group(new QButtonGroup(this)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 2, 4, 4);
    layout->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* button = new QRadioButton(items.at(i), this);
        button->setAccessibleName(items.at(i));
        m_group->addButton(button, i);
        m_items.append(button);
        layout->addWidget(button);
    }
    // idToggled fires for the button that lost the selection too; only the newly selected one counts,
    // so choosing the item already selected is no change.
    connect(m_group, &QButtonGroup::idToggled, this, [this](int id, bool checked) {
        if (checked) {
            emit itemIndexChanged(id);
        }
    });
}

int TRadioGroup::itemIndex() const {
    return m_group->checkedId();
}

void TRadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < m_items.size()) {
        m_items.at(index)->setChecked(true);
    }
}

QRadioButton* TRadioGroup::item(int index) const {
    return (index >= 0 && index < m_items.size()) ? m_items.at(index) : nullptr;
}
