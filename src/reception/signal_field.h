#pragma once

#include <QLineEdit>

// A hidden field through which the reception window's parts and its pickers
// hand values to each other. Writing a text runs the field's handler at once,
// before the writer goes on, and runs it even when the field already holds
// that text: picking the same patient twice must load it twice.
class SignalField : public QLineEdit {
    Q_OBJECT
  public:
    explicit SignalField(QWidget *parent = nullptr);

    // Sets the text and runs the handler (connected to written()).
    void write(const QString &text);

  signals:
    // Emitted by write() and by every change of the text through setText()
    // or typing; the handlers connect here, never to textChanged.
    void written(const QString &text);

  private:
    bool writing_ = false;
};
