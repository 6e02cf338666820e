#pragma once
// "Importación de Versión Anterior...": brings the works card and the budget of one works of
// the previous version of the program into the works open in the navigator. The user points at
// the old program's folder, picks the works there and ticks what to import.

#include <QDialog>
#include <functional>
#include <vector>

#include "works/ImportaVersionAnterior.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TDMGeneral;
class TDMObra;

class TFrmImportaOld : public QDialog {
    Q_OBJECT
public:
    TFrmImportaOld(TDMGeneral &general, TDMObra &dm, QWidget *parent = nullptr);

    QLineEdit *UbicacionEdt = nullptr;
    QToolButton *UbicacionBtn = nullptr;
    QLabel *ObraLbl = nullptr;
    QComboBox *ObraCombo = nullptr;
    QToolButton *SeleccionBtn = nullptr;
    QLabel *DenomLbl = nullptr;
    QCheckBox *FichaChk = nullptr;
    QCheckBox *PresupuestoChk = nullptr;
    QCheckBox *CertificacionChk = nullptr;
    QCheckBox *FacturasChk = nullptr;
    QProgressBar *Progreso = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;

    // Points the works list at the folder typed (trimmed) and reads the old works from it.
    void UbicacionExit();
    void AceptarClick();
    // "Selección de Obra en Versión Anterior": the old works with number and name.
    void SeleccionaObra();

    // The folder dialog and the works chooser (tests put their answers here).
    static std::function<QString(const QString &desde, QWidget *)> EligeCarpeta;
    static std::function<int(const std::vector<works::ObraVersionAnterior> &, QWidget *)> EligeObra;

private:
    void ubicacionCambiada();
    void obraCambiada();
    TDMGeneral &m_general;
    TDMObra &m_dm;
    std::vector<works::ObraVersionAnterior> m_obras;
};

void MuestraImportaOld(TDMGeneral &general, TDMObra &dm, QWidget *parent);
