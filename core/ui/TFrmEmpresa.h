#pragma once
// "Configuración : Empresa": the current company's row of Config.DBF, the folders and the
// connection kind of dbfile.ini, and the report catalogue (INFCONTROL.dbf) of each report
// type. The company row edited is the current row of the general module's Configuracion;
// while the window is active that dataset shows deactivated companies too, and the main
// window's navigator moves through them.
//
// Links are handed to the desktop only as checked URLs (mail, web, existing document
// files); nothing typed here is ever run as a program or passed to a shell.

#include "core/DbFileIni.h"
#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <QUrl>
#include <functional>

class DBCheckBox;
class DBComboBox;
class DBDateEdit;
class DBEdit;
class DBEditNum;
class DBGrid;
class DBLookupCombo;
class DBText;
class FormBinding;
class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMdiArea;
class QMenu;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTreeWidget;
class TDMGeneral;
namespace data {
class Field;
}

class TFrmEmpresa : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmEmpresa(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmEmpresa() override;

    // --- Desktop and dialogs (replaceable by tests and by the program's other parts) ----
    // Opens a checked URL with the desktop; false when it could not.
    static std::function<bool(const QUrl &)> AbrirUrl;
    // A file to open: caption, starting folder, filter ("Informes (*.frf *.fr3)"); empty when
    // cancelled.
    static std::function<QString(QWidget *, const QString &, const QString &, const QString &)> ElegirFichero;
    // A folder, starting in the given one; empty when cancelled.
    static std::function<QString(QWidget *, const QString &)> ElegirCarpeta;
    // The other subsystems' services this window uses (core/Servicios.h), under the names
    // the window has always used: the report designer on a template (unset, the grid's "Ir
    // al diseño del informe..." stays disabled) and the VAT-change dialog bound to IVAGENERAL
    // or IVAREDUCID (unset, the "Aplicar a Clientes " buttons stay disabled). The supplier
    // search of the prevention service is the purchasing subsystem's.
    static std::function<void(const QString &templatePath)> &DisenoInforme;
    static std::function<void(QWidget *, const QString &field)> &AplicarIvaClientes;

    // --- Controls -----------------------------------------------------------------------
    QTreeWidget *Arbol = nullptr;
    QTabWidget *DatosPage = nullptr;

    // "&Datos Empresa"
    DBEdit *NombreEdt = nullptr;
    DBEdit *RazonSocial = nullptr;
    DBEdit *CifEdt = nullptr;
    QPushButton *CheckCifBtn = nullptr;
    DBEdit *DireccEdt = nullptr;
    DBEdit *CpEdt = nullptr;
    DBEdit *PoblacionEdt = nullptr;
    DBEdit *ComunidadEdt = nullptr;
    DBLookupCombo *PaisCombo = nullptr;
    DBEdit *RepresentEdt = nullptr;
    DBEdit *DniRepEdt = nullptr;
    QPushButton *CheckDniRepBtn = nullptr;
    DBEdit *NumSSEdt = nullptr;
    QPushButton *CheckNumSSBtn = nullptr;
    QComboBox *ColorCombo = nullptr;
    DBCheckBox *DesactChk = nullptr;
    QTabWidget *DatosSubPage = nullptr;
    DBEdit *TelefonoEdt = nullptr;
    DBEdit *Telefono2Edt = nullptr;
    DBEdit *FaxEdt = nullptr;
    DBEdit *MovilEdt = nullptr;
    DBEdit *EmailEdt = nullptr;
    QPushButton *SendeMail = nullptr;
    DBEdit *WebEdt = nullptr;
    QPushButton *GoUrl = nullptr;
    DBEdit *NumReaEdt = nullptr;
    QPushButton *LinkReaBtn = nullptr;
    QPushButton *VerReaBtn = nullptr;
    DBEdit *CodSpaEdt = nullptr;
    QPushButton *BuscaSpaBtn = nullptr;
    DBText *NomSpaTxt = nullptr;
    QPushButton *LinkSpaBtn = nullptr;
    QPushButton *VerSpaBtn = nullptr;

    // "Configuración"
    QLineEdit *DirBaseEdt = nullptr;
    QLineEdit *PathEdt = nullptr;
    QLineEdit *DirInformesEdt = nullptr;
    QLineEdit *DirData = nullptr;
    QGroupBox *ConexionGrp = nullptr;
    QRadioButton *ConexionLocal = nullptr;
    QRadioButton *ConexionRemota = nullptr;
    QTabWidget *ConfigSubPage = nullptr;
    DBCheckBox *ActPreusChk = nullptr;
    DBCheckBox *ActPvpProvChk = nullptr;
    DBCheckBox *ActPreMatChk = nullptr;
    QLabel *TipActPreuLbl = nullptr;
    DBComboBox *TipActPreuCombo = nullptr;
    DBCheckBox *UsarBiChk = nullptr;
    QLabel *PorBiLbl = nullptr;
    DBEditNum *PorBiEdt = nullptr;
    DBEditNum *HnDefEdt = nullptr;
    DBEditNum *HeDefEstEdt = nullptr;
    DBEditNum *HeDefHivEdt = nullptr;
    QWidget *SeguridadPnl = nullptr;
    DBCheckBox *SeguroChk = nullptr;
    QLabel *FechaLimitLbl = nullptr;
    DBDateEdit *FechaLimitEdt = nullptr;
    QLabel *MesesLbl1 = nullptr;
    QLabel *MesesLbl2 = nullptr;
    DBEditNum *MesLimitEdt = nullptr;
    QPushButton *AplicarIvaGeneralBtn = nullptr;
    QPushButton *AplicarIvaReducidoBtn = nullptr;

    // "Informes"
    QComboBox *TipoInforme = nullptr;
    DBGrid *InformesGrid = nullptr;
    QWidget *SelEmpresaPnl = nullptr;
    QComboBox *EmpresaCombo = nullptr;
    QMenu *InformesMenu = nullptr;
    QAction *IrDisenoAc = nullptr;

    // Bottom panel
    DBText *NumeroTxt = nullptr;
    DBText *RazonSocTxt = nullptr;
    QPushButton *AceptarBtn = nullptr;

    // --- Behaviour ----------------------------------------------------------------------
    // Shows page `index` of DatosPage with only its own tab button.
    void SeleccionaPagina(int index);
    // The code of the report type chosen in TipoInforme.
    int TipoInformeActual() const;
    void SeleccionaTipoInforme(int code);
    // The dbfile.ini values as the window shows them.
    core::DbFileIni IniEditado() const;

    void CheckNIFClick(DBEdit *edit, const QString &field);
    void CheckNumSSClick();
    void SendeMailClick();
    void GoUrlClick();
    // The registration document (UBDOCREA) or the service contract (UBCONTSPA).
    void LinkDocumento(const QString &field);
    void VerDocumento(const QString &field);
    void BuscaSpaClick();
    void InformesGridDblClick();
    void EmpresaComboChange(int index);
    void IrDisenoInformeClick();
    // Accept: folders, dbfile.ini, close. False when the window stays open.
    bool AceptarBtnClick();

    // Called as the window becomes the active child or stops being it.
    void Activada(bool active);

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QWidget *buildDatosEmpresa();
    QWidget *buildConfiguracion();
    QWidget *buildInformes();
    QWidget *buildBottom();
    void FormCreate();
    void companyChanged(int change);
    void updateButtons();
    void loadColor(const data::Field *color);
    // Writes "Carpeta de Datos" into DIRDATA when it is empty or exists, or after the user
    // agreed to create it; Cancel aborts the save.
    void guardaCarpetaDatos(data::Field &dirdata);
    void reloadEmpresas();
    void showEmpresaOfLink();
    void putCompanyInEdit();
    void showAllCompanies(bool all);
    void releaseBindings();
    void guardNewButton();

    TDMGeneral &m_dm;
    core::DbFileIni m_ini;
    bool m_active = false;
    bool m_released = false;
    FormBinding *m_form = nullptr;
    bool m_loadingEmpresa = false;
    QMetaObject::Connection m_newButtonGuard;
};

extern QPointer<TFrmEmpresa> FrmEmpresa;

// Shows the company settings window inside `area` (made once, restored when minimised),
// with the hourglass while it is built.
TFrmEmpresa *MuestraEmpresa(QMdiArea *area, TDMGeneral &dm);
