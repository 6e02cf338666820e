#pragma once
// "Búsqueda de Facturas": a series and an invoice number; the number is padded with zeros on
// leaving its box. MuestraBuscaFacturas finds that invoice among the register's invoices,
// the statement's entries or the due dates.

#include <QDialog>

class QLineEdit;
class QPushButton;
class TDMGeneral;

class TFrmBuscaFacturas : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaFacturas(QWidget *parent = nullptr);

    QChar Modo = QLatin1Char('F');
    QLineEdit *NumFraEdt = nullptr;
    QLineEdit *SerieEdt = nullptr;
    QPushButton *AceptarBtn = nullptr;

    void RellenaNumero();
};

// Mode "F" positions dm.Facturas, "E" dm.Saldos, "V" dm.Vencimientos on the invoice typed.
// True when found, and also when the dialog is closed without Aceptar; false when there is
// no such invoice or the mode is unknown.
bool MuestraBuscaFacturas(TDMGeneral &dm, QChar modo, QWidget *parent);
