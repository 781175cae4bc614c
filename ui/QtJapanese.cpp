#include "QtJapanese.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace ui {

namespace {

// Texts that Qt 6.4 shows but its Japanese catalogue lacks: the file dialog's type column names
// folders and drives with them.
class MissingQtJapanese : public QTranslator {
  public:
    using QTranslator::QTranslator;

    bool isEmpty() const override { return false; }

    QString translate(const char* context, const char* sourceText, const char* /*disambiguation*/,
                      int /*n*/) const override {
        if (qstrcmp(context, "QAbstractFileIconProvider") != 0) {
            return {};
        }
        static const struct {
            const char* source;
            const char* japanese;
        } kTexts[] = {
            {"Folder", "フォルダー"},   {"Drive", "ドライブ"},          {"File", "ファイル"},
            {"%1 File", "%1 ファイル"}, {"Shortcut", "ショートカット"}, {"Alias", "エイリアス"},
        };
        for (const auto& t : kTexts) {
            if (qstrcmp(sourceText, t.source) == 0) {
                return QString::fromUtf8(t.japanese);
            }
        }
        return {};
    }
};

} // namespace

bool InstallQtJapanese(QCoreApplication& app) {
    // The program's own texts are Japanese whatever the user's locale, so Qt's texts and the dates
    // and numbers it formats (the file dialog's date column) follow them rather than the locale.
    const QLocale japanese(QLocale::Japanese, QLocale::Japan);
    QLocale::setDefault(japanese);
    // "qt_ja" is the catalogue that pulls in qtbase_ja and the other modules' files.
    auto* translator = new QTranslator(&app);
    if (!translator->load(japanese, QStringLiteral("qt"), QStringLiteral("_"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    // Translators installed later are asked first; the supplement answers only what it knows.
    return QCoreApplication::installTranslator(translator) &&
           QCoreApplication::installTranslator(new MissingQtJapanese(&app));
}

} // namespace ui
