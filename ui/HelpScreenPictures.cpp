// The help pages' pictures of the main window are taken from a real main window, so they always show
// the program as it is: a throwaway, never-shown instance with the defaults, set up like the pages
// describe, rendered, and deleted.
#include "GenerationSettings.h"
#include "HelpPictures.h"
#include "TMainForm.h"
#include "UiText.h"

#include <QGroupBox>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTabWidget>

#include <memory>

namespace {

std::unique_ptr<TMainForm> makeOffscreenMainForm() {
    StartOptions options;
    options.loadSettings = false;
    auto form = std::make_unique<TMainForm>(nullptr, options);
    // Laid out as on screen, but never mapped: no window flashes up when a help page is opened.
    form->setAttribute(Qt::WA_DontShowOnScreen);
    form->show();
    return form;
}

// The list boxes of a window without the focus draw their selection in the inactive colours; the
// picture shows them as the user sees them while working in the window.
void drawAsActive(QWidget* widget) {
    QPalette palette = widget->palette();
    for (QPalette::ColorRole role :
         {QPalette::Highlight, QPalette::HighlightedText, QPalette::Base, QPalette::Window, QPalette::Text,
          QPalette::WindowText, QPalette::Button, QPalette::ButtonText}) {
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    }
    widget->setPalette(palette);
}

} // namespace

namespace HelpPictures {

QPixmap renderInputPage() {
    const std::unique_ptr<TMainForm> form = makeOffscreenMainForm();
    form->PageControl->setCurrentWidget(form->tabSource);
    form->PageControlChange(form->PageControl->currentIndex());
    form->memPaste->setPlainText(sampleClipboardText());
    form->memPaste->verticalScrollBar()->setValue(0);
    form->memPaste->horizontalScrollBar()->setValue(0);
    drawAsActive(form->PageControl);
    // The tab row and the first lines of the input area, with its vertical scroll bar at the right.
    return form->PageControl->grab(QRect(0, 0, form->PageControl->width(), 86));
}

QPixmap renderColumnOrderEditor() {
    const std::unique_ptr<TMainForm> form = makeOffscreenMainForm();
    form->lstSelect2->clear();
    for (const std::string_view role :
         {pelmora::kRoleItemName, pelmora::kRoleDataType, pelmora::kRoleIgnored, pelmora::kRoleDescription}) {
        form->lstSelect2->addItem(ui::FromCp932(role));
    }
    const QList<QListWidgetItem*> description =
        form->lstSelect1->findItems(ui::FromCp932(pelmora::kRoleDescription), Qt::MatchExactly);
    if (!description.isEmpty()) {
        form->lstSelect1->setCurrentItem(description.first());
    }
    drawAsActive(form->grpDocStyle);
    return form->grpDocStyle->grab();
}

} // namespace HelpPictures
