#include "TByteLimitEdit.h"

#include <QValidator>

// The validator sees the text an edit would produce before the edit takes it. A change that grows
// the text beyond the limit is refused; one that shortens an over-long text is let through, as the
// platform's typing limit never stops a deletion.
class TByteLimitEdit::Validator : public QValidator {
  public:
    explicit Validator(TByteLimitEdit* edit) : QValidator(edit), m_edit(edit) {}

    State validate(QString& input, int&) const override {
        if (m_edit->m_programSet) {
            return Acceptable;
        }
        const int bytes = Cp932ByteLength(input);
        if (bytes > m_edit->m_limit && bytes > m_edit->m_bytes) {
            return Invalid;
        }
        return Acceptable;
    }

  private:
    TByteLimitEdit* m_edit;
};

TByteLimitEdit::TByteLimitEdit(int byteLimit, QWidget* parent) : QLineEdit(parent), m_limit(byteLimit) {
    setValidator(new Validator(this));
    connect(this, &QLineEdit::textChanged, this,
            [this](const QString& text) { m_bytes = Cp932ByteLength(text); });
}

void TByteLimitEdit::setText(const QString& text) {
    m_programSet = true;
    QLineEdit::setText(text);
    m_programSet = false;
}

int Cp932ByteLength(const QString& text) {
    int bytes = 0;
    for (const char32_t cp : text.toUcs4()) {
        if (cp < 0x80 || (cp >= 0xFF61 && cp <= 0xFF9F)) {
            bytes += 1; // ASCII and half-width katakana are single bytes
        } else {
            bytes += 2;
        }
    }
    return bytes;
}
