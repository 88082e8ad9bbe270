#pragma once

#include <QObject>
#include <QString>

// Every control carries its name as its objectName, so that tests and the
// program find it by the name it has in the code:
//   编辑框姓名 = named(new QLineEdit(this), QStringLiteral("编辑框姓名"));
template <typename T>
T *named(T *object, const QString &name) {
    object->setObjectName(name);
    return object;
}
