#pragma once
// "Parametros Extracto Cuenta": the dates a statement prints between.

#include <QDate>
#include <QDialog>

class QDateEdit;
class QPushButton;

class TFrmParametrosExtracto : public QDialog {
    Q_OBJECT
public:
    explicit TFrmParametrosExtracto(QWidget *parent = nullptr);

    QDateEdit *FecIniEdt = nullptr;
    QDateEdit *FecFinEdt = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QDate Desde, Hasta;
};
