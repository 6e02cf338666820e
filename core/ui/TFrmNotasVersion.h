#pragma once
// "Notas a la Versión": the release notes of the program folder's "Notas.txt".

#include <QDialog>

class QPlainTextEdit;
class QPushButton;

class TFrmNotasVersion : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNotasVersion(const QString &programFolder, QWidget *parent = nullptr);

    QPlainTextEdit *NotasVersion = nullptr;
    QPushButton *ImprimirBtn = nullptr;
    QPushButton *AceptarBtn = nullptr;
};
