#pragma once
// "Exportación de Datos": writes the priced budgets of the works register or the workers to
// a folder, as ";"-separated text ("Obras.csv", "Personal.csv") or as an XML data packet
// ("Obras.xml", "Personal.xml").

#include <QDialog>
#include <functional>

class DBGrid;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QProgressBar;
class QPushButton;
class QStackedWidget;
class QToolButton;
class TDMGeneral;
namespace data {
class MemTable;
}

class TFrmExportaDatos : public QDialog {
    Q_OBJECT
public:
    explicit TFrmExportaDatos(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmExportaDatos() override;

    QComboBox *TipoExporcombo = nullptr;
    QStackedWidget *Opciones = nullptr;
    QComboBox *TipoObraCombo = nullptr;
    QComboBox *EstadoCombo = nullptr;
    QCheckBox *SoloActivosChk = nullptr;
    QLineEdit *DirectoryEdit1 = nullptr;
    QToolButton *DirectoryBtn = nullptr;
    QComboBox *FormatoCombo = nullptr;
    QLabel *NumObras = nullptr;
    QLabel *NomObraLbl = nullptr;
    QProgressBar *Progreso = nullptr;
    QPushButton *FiltrarBtn = nullptr;
    QPushButton *ExportarBtn = nullptr;
    QPushButton *CerrarBtn = nullptr;
    QStackedWidget *Grids = nullptr;
    DBGrid *ObrasExportGrid = nullptr;
    DBGrid *PersonalExportGrd = nullptr;
    data::MemTable *ObrasAExportar = nullptr;

    void FiltrarClick();
    void ExportarClick();
    // The file written by the last export.
    QString Fichero;

    // The folder dialog (tests put their answer here).
    static std::function<QString(const QString &desde, QWidget *)> EligeCarpeta;

protected:
    void done(int r) override;

private:
    bool obras() const;
    TDMGeneral &m_dm;
};

void MuestraExportaDatos(TDMGeneral &dm, QWidget *parent);
