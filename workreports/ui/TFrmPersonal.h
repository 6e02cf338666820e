#pragma once
// "Mantenimiento de Personal": the worker card. One worker at a time of the general module's
// Personal under the workers' rules (codes, new rows, deletes, full name): identity and
// contact, category with the worker's own hourly prices, pay and contract, own staff or a
// subcontractor's, the photo, and the state of the safety documents at a glance. From it the
// notes, the advances and the safety lists of the worker open.
//
// The card is a third-party card (core/ui/ThirdPartyCard.h): header, pages, bottom bar, status
// line, search and keys are the ones every card shares; its pages are its own, as the worker's
// data is not a client's. Other windows open a worker's card with MuestraPersonal(area, dm, code).

#include "core/ui/ThirdPartyCard.h"
#include "platform/Escaner.h"
#include "workreports/EstadoSeguridad.h"

#include <QImage>
#include <QPointer>
#include <QUrl>
#include <functional>
#include <memory>

class DBCheckBox;
class DBComboBox;
class DBEdit;
class DBImage;
class DBLookupCombo;
class DBText;
class QLabel;
class QMdiArea;
class QProgressBar;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QComboBox;
class TDMGeneral;

class TFrmPersonal : public ThirdPartyCard {
    Q_OBJECT
public:
    explicit TFrmPersonal(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmPersonal() override;

    // Opens a checked link with the desktop; false when it could not (tests replace it).
    static std::function<bool(const QUrl &)> AbrirUrl;

    // The card's pages (Paginas of the card).
    QTabWidget *PersonalControl = nullptr;
    QWidget *PaginaDatos = nullptr, *PaginaCategoria = nullptr, *PaginaFoto = nullptr, *PaginaSeguridad = nullptr;
    DBEdit *CIF = nullptr;
    QPushButton *VerificaCIFBtn = nullptr;
    DBEdit *EMailEdt = nullptr, *WebEdt = nullptr;
    DBLookupCombo *CategoriasCombo = nullptr;
    DBComboBox *TipoPagoCombo = nullptr;
    DBCheckBox *SoloHorasChk = nullptr, *DestajosChk = nullptr, *ActivoChk = nullptr;
    QPushButton *DestajosBtn = nullptr;
    QList<QWidget *> CostesExtra;   // the overtime and holiday cost boxes and their labels
    QRadioButton *PropioRb = nullptr, *SubcontratadoRb = nullptr;
    DBEdit *CodiProveedor = nullptr;
    DBText *NomProveedorLbl = nullptr;
    DBImage *PersonalFoto = nullptr;
    QPushButton *CapturaFotoBtn = nullptr, *BorrarFotoBtn = nullptr, *ImprimirBtn = nullptr;
    // Shown while a scan runs: what it is doing, how far it went, and its "Cancelar".
    QWidget *EscaneoPanel = nullptr;
    QLabel *EscaneoLbl = nullptr;
    QProgressBar *EscaneoBar = nullptr;
    QPushButton *CancelarEscaneoBtn = nullptr;
    QLabel *FormacionImg = nullptr, *MedicoImage = nullptr, *EpiImage = nullptr;
    DBEdit *NumSS = nullptr;
    QPushButton *VerificaSS = nullptr;
    QPushButton *Button1 = nullptr;
    QAction *NotasBtn = nullptr, *AnticiposBtn = nullptr, *ActualizaBtn = nullptr, *CerrarBtn = nullptr;
    // The card's sort order chooser (OrdenCombo of the card).
    QComboBox *OrdenPersonalCombo = nullptr;

    // The states drawn by the indicators of the worker shown.
    workreports::EstadosSeguridad Estados() const { return m_estados; }
    QString CodigoMostrado() const { return m_codigo; }

    // Every change of the worker shown: status line, indicators.
    void CodigoEdtChange() override;
    void CategoriasComboCloseUp();
    void VerificaCIFBtnClick();
    void VerificaSSClick();
    // "Capturar": the source chosen, a file read or a scan started in the background.
    void CapturaFotoBtnClick();
    // A scan is running (for the worker it was started on).
    bool Escaneando() const;
    void CancelarEscaneo();
    void BorrarFotoClick();
    void ImprimirFotoClick();
    void NotasBtnClick();
    void EmailBtnClick();
    void WebBtnClick();
    void AnticiposBtnClick();
    void Button1Click();

protected:
    void closeEvent(QCloseEvent *e) override;

private:
    QWidget *paginaDatos();
    QWidget *paginaCategoria();
    QWidget *paginaFoto();
    QWidget *paginaSeguridad();
    void barraInferior();
    void tipoTrabajador();
    void empiezaEscaneo(const platform::Escaner &escaner);
    void finEscaneo(const QByteArray &imagen, const QString &error);
    void cargaFoto(const QByteArray &imagen);

    workreports::EstadoSeguridad m_estado;
    workreports::EstadosSeguridad m_estados;
    QString m_codigo;
    platform::Escaneo *m_escaneo = nullptr;
    // The worker the running scan is for: the picture is his or nobody's.
    QString m_codigoEscaneo;
};

extern QPointer<TFrmPersonal> FrmPersonal;

// The picture of a safety state (0 no documents, 1 expired, 2 expiring, 3 in order).
QPixmap ImagenEstadoSeguridad(int estado);

// Shows the one worker card in `area` (created when absent); with a code, on that worker as if
// typed into its code box.
TFrmPersonal *MuestraPersonal(QMdiArea *area, TDMGeneral &dm, const QString &codigo = {});
