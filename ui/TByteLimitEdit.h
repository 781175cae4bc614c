// Single-line edit whose typing limit counts code page 932 bytes (a double-byte character counts
// two), as the settings file and the generated source store the text. The limit holds for what the
// user types or pastes (a paste keeps what fits); a longer text set by the program is kept whole,
// and deleting from it works.
#pragma once

#include <QLineEdit>

class TByteLimitEdit : public QLineEdit {
    Q_OBJECT
  public:
    TByteLimitEdit(int byteLimit, QWidget* parent = nullptr);

    int byteLimit() const { return m_limit; }

    // Text set by the program: taken whole, even beyond the limit.
    void setText(const QString& text);

  private:
    class Validator;
    friend class Validator;
    int m_limit;
    QString m_accepted; // the text last accepted
    int m_bytes = 0;    // its byte length
    bool m_programSet = false;
};

// Bytes the text takes in code page 932, counted as the engine counts them: a character that code
// page 932 cannot hold counts two.
int Cp932ByteLength(const QString& text);
