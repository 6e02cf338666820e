#pragma once
// "Creación de capítulo de coste": the budget of the works' cost structure a new hand-made
// chapter goes under, and its name.

#include <QDialog>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace data {
class Dataset;
}

class TFrmCreaCapCost : public QDialog {
    Q_OBJECT
public:
    // The budgets offered are the roots (NIVEL 0) of `capCostes`, which keeps its position.
    explicit TFrmCreaCapCost(data::Dataset &capCostes, QWidget *parent = nullptr);

    // The budget chosen: the first four characters of the entry.
    QString Presupuesto() const;
    QString Nombre() const;

    QComboBox *PresupuestoCmb = nullptr;
    QLineEdit *CapituloEdt = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;
};
