#include "THelpForm.h"

THelpForm::THelpForm(QWidget* parent) : QWidget(parent, Qt::Tool) {
    setObjectName(QStringLiteral("HelpForm"));
    setWindowTitle(QStringLiteral("Pelmoraについて"));
}
