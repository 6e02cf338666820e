#pragma once
// "Creación de una nueva obra": asks for the name, the state and the documents folder of a
// new works. The creation itself is works/NewWorks; CreaObraNuevaConDialogo runs both.

#include "works/NewWorks.h"

#include <QDialog>
#include <QList>

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class TDMGeneral;

class TFrmCreaObra : public QDialog {
    Q_OBJECT
public:
    // `dataRoot` shown as the location; `dirData` the company's DIRDATA (the " Datos " group
    // shows only when it names an existing folder).
    TFrmCreaObra(const QString &dataRoot, const QString &dirData, QWidget *parent = nullptr);

    QLineEdit *NomCarpetaEdt = nullptr;
    QComboBox *EstadoCombo = nullptr;
    QLabel *BaseDirLbl = nullptr;
    QGroupBox *DatosGrp = nullptr;
    QLineEdit *CarpetaDatos = nullptr;
    QToolButton *CarpetaDatosBtn = nullptr;
    QGroupBox *SubcarpetasGrp = nullptr;
    QList<QCheckBox *> Subcarpetas;        // in the dialog's order
    QList<QLineEdit *> EditoresLibres;     // one per free box (null for the fixed ones)
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;

    // Checks and closes with OK (stays open with a message when something is missing).
    void AceptarBtnClick();
    // The answers once accepted.
    works::DatosObraNueva Datos() const { return m_datos; }
    // A free box clicked: its caption edit shows over it.
    void EditaCajaLibre(int index);

private:
    works::DatosObraNueva m_datos;
};

// PedirDatosObraNueva: shows the dialog modally; true when accepted.
bool PedirDatosObraNueva(const QString &dataRoot, const QString &dirData, works::DatosObraNueva &datos,
                         QWidget *parent = nullptr);

// The whole new-works command: the dialog, the works folder and its register row, the
// documents folder. `tipoPresupuesto`: the works search's command (TIPO "P"). Failures are
// shown. Returns the new folder name, empty when cancelled or refused.
QString CreaObraNuevaConDialogo(TDMGeneral &dm, bool tipoPresupuesto, QWidget *parent = nullptr);
