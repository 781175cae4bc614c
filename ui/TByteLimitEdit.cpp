#include "TByteLimitEdit.h"

#include <QValidator>

#include <algorithm>

#include "Cp932.h"

namespace {

int CharBytes(char32_t cp) {
    return static_cast<int>(pelmora::cp932::EncodedLength(cp));
}

} // namespace

// The validator sees the text an edit would produce before the edit takes it. A change that grows
// the text beyond the limit keeps as many whole characters of what was typed or pasted as fit, as
// the platform's edit does with a paste, and is refused when none fits; one that shortens an
// over-long text is let through, as the platform's typing limit never stops a deletion.
class TByteLimitEdit::Validator : public QValidator {
  public:
    explicit Validator(TByteLimitEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& input, int& pos) const override {
        if (m_edit->m_programSet) {
            return Acceptable;
        }
        const int bytes = Cp932ByteLength(input);
        if (bytes <= m_edit->m_limit || bytes <= m_edit->m_bytes) {
            return Acceptable;
        }
        // The new text went in just before the caret; what follows the caret is the old text's end,
        // and what the old and new texts share at the start stayed.
        const QString& old = m_edit->m_accepted;
        const qsizetype tail = input.size() - pos;
        if (pos < 0 || tail < 0 || tail > old.size() || old.right(tail) != input.mid(pos)) {
            return Invalid;
        }
        qsizetype start = 0;
        const qsizetype maxStart = std::min<qsizetype>(pos, old.size() - tail);
        while (start < maxStart && old.at(start) == input.at(start)) {
            ++start;
        }
        const QString before = input.left(start);
        const QString after = input.mid(pos);
        const int room = m_edit->m_limit - Cp932ByteLength(before) - Cp932ByteLength(after);
        QString kept;
        int used = 0;
        for (const char32_t cp : input.mid(start, pos - start).toUcs4()) {
            if (used + CharBytes(cp) > room) {
                break;
            }
            used += CharBytes(cp);
            kept += QString::fromUcs4(&cp, 1);
        }
        if (kept.isEmpty()) {
            return Invalid;
        }
        input = before + kept + after;
        pos = static_cast<int>(start + kept.size());
        return Acceptable;
    }

  private:
    TByteLimitEdit* m_edit;
};

TByteLimitEdit::TByteLimitEdit(int byteLimit, QWidget* parent) : QLineEdit(parent), m_limit(byteLimit) {
    setValidator(new Validator(this));
    connect(this, &QLineEdit::textChanged, this, [this](const QString& text) {
        m_accepted = text;
        m_bytes = Cp932ByteLength(text);
    });
}

void TByteLimitEdit::setText(const QString& text) {
    m_programSet = true;
    QLineEdit::setText(text);
    m_programSet = false;
}

int Cp932ByteLength(const QString& text) {
    int bytes = 0;
    for (const char32_t cp : text.toUcs4()) {
        bytes += CharBytes(cp);
    }
    return bytes;
}
