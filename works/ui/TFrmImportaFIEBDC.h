#pragma once
// "Importación FIEBDC": reads a budget exchange file (".bc3") into the budget tables of the
// current works, as a new budget or in place of all of them. Opened modally by the main
// window's import command once the budget window is closed:
//
//     TFrmImportaFIEBDC f(dmObra, parent);
//     f.CodigoObra = numpDeLaFicha;
//     f.exec();
//
// or in one call with MuestraImportaFIEBDC. The rows are written by works/FiebdcImport.

#include "works/FiebdcImport.h"

#include <QDialog>
#include <memory>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QToolButton;
class TDMObra;

class TFrmImportaFIEBDC : public QDialog {
    Q_OBJECT
public:
    explicit TFrmImportaFIEBDC(TDMObra &dmObra, QWidget *parent = nullptr);
    ~TFrmImportaFIEBDC() override;

    // The works the budget goes into (the works card's NUMP); set before the window is shown.
    QString CodigoObra;

    QLineEdit *FilenameEdit1 = nullptr;
    QToolButton *FilenameBtn = nullptr;
    QLabel *CabeceraPanel = nullptr;
    QLabel *Label2 = nullptr;
    QProgressBar *ProgressBar1 = nullptr;
    QComboBox *TipPreuCombo = nullptr;
    QCheckBox *DetMedChk = nullptr;
    QCheckBox *NuevoPresupChk = nullptr;
    QCheckBox *DescompChk = nullptr;
    QPushButton *Button1 = nullptr;

    // The window's datasets on the works connection; bound and opened on activation.
    works::FiebdcImportTables *Tablas() const { return m_tables.get(); }

    // "&Importar": reads the file and writes the budget; on success the window closes.
    // True when the budget was imported.
    bool Button1Click();

    // The options as the controls stand.
    works::FiebdcImportOptions Opciones() const;

    // The text of the box that closes an import: the outcome, the budget's total as the
    // budget window shows it, and the warnings.
    static QString Resultado(const works::FiebdcImportResult &r);

protected:
    void showEvent(QShowEvent *e) override;

private:
    void FormActivate();
    void EligeFichero();
    int decimalesPrecio(const QString &numPre);

    TDMObra &m_dm;
    std::unique_ptr<works::FiebdcImportTables> m_tables;
};

// Opens the window modally on the works of `dmObra`; true when a budget was imported.
bool MuestraImportaFIEBDC(TDMObra &dmObra, const QString &codigoObra, QWidget *parent = nullptr);
