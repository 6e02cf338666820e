#pragma once
// "Formación y Reconocimientos Médicos": the safety records of one worker that the worker card
// sums up as indicators: training courses and medical checks (SSPERSONAL.dbf) with their
// certificates as PDF documents shown beside the list, and the protective equipment handed
// over (EPIPERSONAL.dbf).
//
// The workers offered (active ones only) come from a cursor of the window's own: inactive
// workers stay in every other look-up of the program.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <functional>
#include <memory>

class DBGrid;
class QLabel;
class QLineEdit;
class QMdiArea;
class QPushButton;
class QTabWidget;
class PdfView;
class TDMGeneral;
namespace data {
class Dataset;
class Table;
}

class TFrmFormacion : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmFormacion(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmFormacion() override;

    // The certificate file chosen by the user ("" when cancelled); tests replace it.
    static std::function<QString(QWidget *parent)> EligeFichero;

    QLineEdit *CodiPersonal = nullptr;
    QPushButton *BuscaPersonalBtn = nullptr;
    QLabel *NomPersonal = nullptr;
    QPushButton *FichaBtn = nullptr;
    QTabWidget *SSPersonalPage = nullptr;
    DBGrid *FormacionGrd = nullptr, *RecMedicoGrd = nullptr, *EPIGrd = nullptr;
    QPushButton *InsertFotoBtn = nullptr, *SpeedButton1 = nullptr;
    QWidget *ImgPnl = nullptr;
    PdfView *AcroPDF1 = nullptr;
    QPushButton *CerrarBtn = nullptr, *ImprimirBtn = nullptr;

    // The worker whose rows the grids show ("" while none).
    QString Trabajador() const { return m_codigo; }
    // The certificate bytes the viewer shows.
    QByteArray DocumentoMostrado() const { return m_pdf; }
    // The grids show the lists of a worker (false: unbound).
    bool Enlazado() const;

    void CodiPersonalChange();
    void BuscaPersonal();
    void SSPersonalPageChange();
    // Attaches a certificate to the current training (0) or medical (1) row.
    void InsertFotoBtnClick(int tag);
    void FichaBtnClick();
    // "Búsqueda de Contactos": the entity chosen goes into the current row of `lista` (the
    // training or the medical list), a first row when the worker has none.
    void BuscaEntidad(data::Dataset &lista);

protected:
    void keyPressEvent(QKeyEvent *e) override;

private:
    void muestraDocumento(const QByteArray &pdf);
    void enlaza(bool on);

    TDMGeneral &Dm;
    std::unique_ptr<data::Table> m_activos;
    QString m_codigo;
    QByteArray m_pdf;
};

extern QPointer<TFrmFormacion> FrmFormacion;

// Shows the one safety window in `area`; with a worker code, on that worker's lists.
TFrmFormacion *MuestraFormacion(QMdiArea *area, TDMGeneral &dm, const QString &codigo = {});
