#pragma once
// TFrmBorrarCertificacion, "Borrar Última Certificación Emitida": the modal dialog that
// deletes the last certification of a budget of the current works with its invoice or
// proforma (certifications/BorradoCertificacion.h holds the rules).

#include "works/TDMObra.h"

#include <QDialog>
#include <QPointer>
#include <functional>

class DBGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QToolButton;
class TDMGeneral;

class TFrmBorrarCertificacion : public QDialog {
    Q_OBJECT
public:
    TFrmBorrarCertificacion(TDMGeneral &dm, TDMObra &obra, QWidget *parent = nullptr);
    ~TFrmBorrarCertificacion() override;

    QLabel *NumeroObraLbl = nullptr, *DenominacionObraLbl = nullptr, *NumPresupLbl = nullptr;
    QComboBox *PresupCombo = nullptr;
    QToolButton *BuscaBtn = nullptr;
    DBGrid *ResumenCert = nullptr;
    QCheckBox *BorraMedChk = nullptr;
    QPushButton *BorrarBtn = nullptr, *CerrarBtn = nullptr;

    QString PresupuestoElegido() const;
    void PresupComboChange();
    void BuscaBtnClick();
    void BorrarBtnClick();

    // The right to delete invoices (the logged-in user's, unless a test says otherwise).
    std::function<bool()> PuedeBorrarFacturas;

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    TDMGeneral &m_dm;
    QPointer<TDMObra> m_obra;
    bool m_cargando = false;
};

// "&Borrar Última Certificación Emitida...": the dialog on `obra`, modal, freed afterwards.
void MuestraBorrarCertificacion(TDMGeneral &dm, TDMObra &obra, QWidget *parent);
