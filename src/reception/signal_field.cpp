#include "reception/signal_field.h"

SignalField::SignalField(QWidget *parent) : QLineEdit(parent) {
    // A change made by setText() elsewhere runs the handler as well; write()
    // runs it itself, once, whether or not the text changes.
    connect(this, &QLineEdit::textChanged, this, [this](const QString &text) {
        if (!writing_) emit written(text);
    });
}

void SignalField::write(const QString &text) {
    writing_ = true;
    setText(text);
    writing_ = false;
    emit written(text);
}
