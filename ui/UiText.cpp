#include "UiText.h"

#include <QEvent>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QProxyStyle>
#include <QStringList>
#include <QTextDocument>

#include "Accessibility.h"

static void InitPelmoraResources() {
    Q_INIT_RESOURCE(pelmora);
}

namespace ui {

void InitResources() {
    static const bool done = [] {
        InitPelmoraResources();
        // Every form starts here, so the screen-reader side of the windows is in place before the
        // first one is shown.
        InstallAccessibility();
        return true;
    }();
    (void)done;
}

bool ToCp932(const QString& text, std::string& out, pelmora::cp932::ConversionError* error) {
    return pelmora::cp932::FromUtf8(text.toStdString(), out, error);
}

QString FromCp932(std::string_view bytes) {
    return QString::fromStdString(pelmora::cp932::ToUtf8Lossy(bytes));
}

bool MemoToCp932(const QString& text, std::string& out, pelmora::cp932::ConversionError* error) {
    std::string bytes;
    if (!ToCp932(text, bytes, error)) {
        return false;
    }
    // 0x0A is never the second byte of a double-byte character, so a byte-wise replacement is safe.
    out.clear();
    out.reserve(bytes.size() + bytes.size() / 16);
    for (const char c : bytes) {
        if (c == '\n') {
            out += "\r\n";
        } else {
            out += c;
        }
    }
    return true;
}

QString MemoFromCp932(std::string_view bytes) {
    QString text = FromCp932(bytes);
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return text;
}

int ErrorPosition(const QString& text, const pelmora::cp932::ConversionError& error) {
    const std::string utf8 = text.toStdString();
    const std::size_t offset = std::min(error.byteOffset, utf8.size());
    return static_cast<int>(QString::fromUtf8(utf8.data(), static_cast<qsizetype>(offset)).size());
}

QString DescribeCharacter(char32_t cp) {
    const QString code = QStringLiteral("U+%1").arg(static_cast<uint>(cp), 4, 16, QLatin1Char('0')).toUpper();
    const QString ch = QString::fromUcs4(&cp, 1);
    if (QChar::isPrint(cp)) {
        return QStringLiteral("「%1」(%2)").arg(ch, code);
    }
    return code;
}

QString AreaText(const QPlainTextEdit* area) {
    QString text = area->document()->toRawText();
    text.replace(QChar::ParagraphSeparator, QLatin1Char('\n'));
    text.replace(QChar::LineSeparator, QLatin1Char('\n'));
    return text;
}

void SetTabStops(QPlainTextEdit* area) {
    // The font's own average width counts the ideographs in for CJK fonts: half-width Latin is
    // the width the platform's tab stops are measured in.
    area->setTabStopDistance(8 * QFontMetricsF(area->font()).horizontalAdvance(QLatin1Char('x')));
}

namespace {

class FixedFontWhenShown : public QObject {
  public:
    explicit FixedFontWhenShown(QPlainTextEdit* area) : QObject(area), m_area(area) {
        area->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == m_area && event->type() == QEvent::Show) {
            m_area->removeEventFilter(this);
            m_area->setFont(FixedFont());
            SetTabStops(m_area);
            deleteLater();
        }
        return false;
    }

  private:
    QPlainTextEdit* m_area;
};

} // namespace

void SetFixedFontWhenShown(QPlainTextEdit* area) {
    new FixedFontWhenShown(area);
}

namespace {

QFont PickFont(const QStringList& families) {
    const QStringList available = QFontDatabase::families();
    for (const QString& family : families) {
        if (available.contains(family)) {
            QFont font(family);
            font.setPointSize(9);
            return font;
        }
    }
    QFont font(families.constFirst());
    font.setPointSize(9);
    return font;
}

} // namespace

QFont ProportionalFont() {
    static const QFont font = PickFont({QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("MS PGothic"),
                                        QStringLiteral("Noto Sans CJK JP"), QStringLiteral("IPAPGothic")});
    return font;
}

QFont FixedFont() {
    static const QFont font =
        PickFont({QStringLiteral("ＭＳ ゴシック"), QStringLiteral("MS Gothic"),
                  QStringLiteral("Noto Sans Mono CJK JP"), QStringLiteral("IPAGothic")});
    return font;
}

namespace {

// A tool bar with no frame, no panel and no room around or between its items: the application's
// style in all else. A style sheet said the same before, but it wraps the bar and every button on it
// in a style of its own, which made and polished a third of a megabyte of rules and widget copies
// before the first paint.
class FlatToolBarStyle final : public QProxyStyle {
  public:
    int pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const override {
        switch (metric) {
        case PM_ToolBarFrameWidth:
        case PM_ToolBarItemMargin:
        case PM_ToolBarItemSpacing:
            return 0;
        default:
            return QProxyStyle::pixelMetric(metric, option, widget);
        }
    }

    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        if (element != CE_ToolBar) {
            QProxyStyle::drawControl(element, option, painter, widget);
        }
    }
};

} // namespace

QToolBar* MakeFlatToolBar(QWidget* parent, const QString& name, int iconSize) {
    auto* bar = new QToolBar(parent);
    bar->setObjectName(name);
    bar->setAccessibleName(QStringLiteral("ツールバー"));
    bar->setIconSize(QSize(iconSize, iconSize));
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->setMovable(false);
    bar->setFloatable(false);
    // The bar keeps its style: a widget does not own the style it is given.
    auto* style = new FlatToolBarStyle;
    style->setParent(bar);
    bar->setStyle(style);
    // The 4-pixel indent before the first button: a toolbar's layout takes its margins from the
    // style and ignores the widget's own contents margins.
    auto* indent = new QWidget(bar);
    indent->setObjectName(name + QStringLiteral("Indent"));
    indent->setFixedSize(4, 1);
    bar->addWidget(indent);
    return bar;
}

} // namespace ui
