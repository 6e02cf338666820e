#pragma once
// "Recálculo de Documentos de Almacén": re-links the warehouse documents of one works, or of
// every works, dated within a range to their work reports, and gives undated lines their
// document's date.

#include <QDialog>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QToolButton;
class TDMGeneral;

class TFrmRecDocAlmacen : public QDialog {
    Q_OBJECT
public:
    explicit TFrmRecDocAlmacen(TDMGeneral &dm, QWidget *parent = nullptr);

    QComboBox *ObraEdt = nullptr;
    QToolButton *BuscaObraBtn = nullptr;
    QLabel *NombreObraLbl = nullptr;
    QCheckBox *TodasChk = nullptr;
    QDateEdit *DesdeEdt = nullptr, *HastaEdt = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    // "&Aceptar": asks, then runs the re-linking with its progress. False when it did not run
    // or failed.
    bool Ejecuta();

private:
    bool compruebaObra();
    TDMGeneral &m_dm;
};
