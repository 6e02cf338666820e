/*
 * Builds the certification print options, keeps them between uses and starts the report with them.
 * The menu function finds the report in the catalogue and the budget to print, then calls the
 * dialog function, which creates the frame, presets it and ties its two run buttons to Imprime.
 * Imprime reads the widgets through Lee and copies the choices into the launcher's own structure.
 * PreparaNumero has to run before Lee, because the filter depends on the last number stored there.
 * The checks travel through QSettings: the constructor reads them, and GuardaOpciones writes them
 * at each run and once more when the dialog ends.
 */
#include "certifications/ui/TImpCertificFrame.h"

#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "core/ui/TFrmEmpresa.h"
#include "core/ui/TFrmMain.h"
#include "data/Prompt.h"
#include "reports/ui/ReportLauncher.h"

#include "certifications/ui/TFrmCertific.h"
#include "reports/CertificationReportData.h"
#include "widgets/MessageBox.h"
#include "works/TDMObra.h"

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSettings>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The program title serves as the application name of the settings, so programs with different
// titles keep separate options. Reading and writing both go through here; with two different names
// the saved checks would not be found again.
QString claveAjustes()
{
    return DMGeneral && !DMGeneral->TituloPrograma.isEmpty() ? DMGeneral->TituloPrograma : QStringLiteral("Bravonetta");
}

} // namespace

TImpCertificFrame::TImpCertificFrame(QWidget *parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("ImpCertificFrame"));
    auto *root = new QVBoxLayout(this);
    NomInformeLbl = new QLabel(this);
    NomInformeLbl->setObjectName(QStringLiteral("NomInformeLbl"));
    QFont bold = font();
    bold.setBold(true);
    NomInformeLbl->setFont(bold);
    NomInformeLbl->setToolTip(QStringLiteral("Doble clic: diseño del informe"));
    root->addWidget(NomInformeLbl);

    auto *num = new QHBoxLayout;
    num->addWidget(new QLabel(QStringLiteral("Nº de Certificación a Imprimir"), this));
    NumCertEdt = new QSpinBox(this);
    NumCertEdt->setObjectName(QStringLiteral("NumCertEdt"));
    // A provisional range: PreparaNumero replaces it once the budget's last certification is
    // known.
    NumCertEdt->setRange(0, 99);
    NumCertEdt->setValue(0);
    // Changed with the arrows only.
    if (auto *texto = NumCertEdt->findChild<QLineEdit *>())
        texto->setReadOnly(true);
    num->addWidget(NumCertEdt);
    num->addStretch(1);
    root->addLayout(num);

    // The pointer is taken by reference so that the member itself is filled. The object name also
    // becomes the settings key, so renaming a check loses its saved value.
    auto check = [this, root](QCheckBox *&c, const char *name, const char *caption, bool on) {
        c = new QCheckBox(QString::fromUtf8(caption), this);
        c->setObjectName(QLatin1String(name));
        c->setChecked(on);
        root->addWidget(c);
    };
    check(ImprimirEmitidas, "ImprimirEmitidas", "Sólo certificaciones Emitidas", true);
    check(ImprimirMedicion, "ImprimirMedicion", "Imprimir Medición Detallada de Certificación", false);
    check(SoloCertActualChk, "SoloCertActualChk", "Sólo Lineas de Medición de la Certificación Actual", false);
    check(CertTotal, "CertTotal", "Sólo Certificaciones Reales", false);
    check(TodasPartidasChk, "TodasPartidasChk", "Imprimir TODAS las partidas del Presupuesto", false);
    check(ImpDesc, "ImpDesc", "Imprimir Descripciones de Partidas", true);
    check(SoloCertActChk, "SoloCertActChk", "Imprimir Sólo Partidas de Certificación seleccionada", false);
    // Hidden, yet still restored, saved and passed to the report like the visible checks.
    ImpDesc->hide();
    root->addStretch(1);

    QSettings s(QStringLiteral("Bravonetta"), claveAjustes());
    s.beginGroup(QStringLiteral("ImpCertFrame"));
    // The fallback is the state set above, so a first run keeps those defaults. CertTotal is not
    // in the list and starts unchecked in every new frame.
    for (QCheckBox *c : {ImpDesc, ImprimirEmitidas, ImprimirMedicion, SoloCertActChk, SoloCertActualChk, TodasPartidasChk})
        c->setChecked(s.value(c->objectName(), c->isChecked()).toBool());
    s.endGroup();
    // Set by hand because the connection below is made after the restore, and toggled reports
    // later changes only.
    SoloCertActualChk->setEnabled(ImprimirMedicion->isChecked());
    connect(ImprimirMedicion, &QCheckBox::toggled, this, [this](bool on) { SoloCertActualChk->setEnabled(on); });
}

void TImpCertificFrame::SetNombreInforme(const QString &nombre)
{
    NomInformeLbl->setText(QLatin1Char(' ') + nombre);
}

// The range goes before the value, since QSpinBox clamps a value to the range in force. With
// ultimo 5 the box allows 1 to 5 and shows 5; with 0 it is fixed at 1, and m_ultimo stays 0 so
// that Lee adds no upper limit.
void TImpCertificFrame::PreparaNumero(int ultimo)
{
    m_ultimo = ultimo;
    if (ultimo <= 0) {
        NumCertEdt->setRange(1, 1);
        NumCertEdt->setValue(1);
    } else {
        NumCertEdt->setRange(1, ultimo);
        NumCertEdt->setValue(ultimo);
    }
}

TImpCertificFrame::Opciones TImpCertificFrame::Lee() const
{
    Opciones o;
    o.numero = NumCertEdt->value();
    o.emitidas = ImprimirEmitidas->isChecked();
    o.medicion = ImprimirMedicion->isChecked();
    // Counted only while it can be changed: measurement printing on.
    o.soloMedicionActual = SoloCertActualChk->isEnabled() && SoloCertActualChk->isChecked();
    o.reales = CertTotal->isChecked();
    o.todasPartidas = TodasPartidasChk->isChecked();
    o.descripciones = ImpDesc->isChecked();
    o.soloPartidasSeleccionada = SoloCertActChk->isChecked();
    // The single-certification check wins over the limit. With 5 as the last number, choosing 3
    // gives "NUMCERT = 3" when it is on and "NUMCERT <= 3" when it is off; choosing 5 with it off
    // leaves the filter empty.
    if (o.soloPartidasSeleccionada)
        o.filtro = QStringLiteral("NUMCERT = %1").arg(o.numero);
    else if (m_ultimo > 0 && o.numero != m_ultimo)
        o.filtro = QStringLiteral("NUMCERT <= %1").arg(o.numero);
    return o;
}

bool TImpCertificFrame::Imprime(TDMObra &obra, const QString &numPre, const QString &nombre, bool imprimir, QWidget *parent)
{
    // Saved before the report runs, so the choices are kept even when the launcher returns false.
    GuardaOpciones();
    const Opciones o = Lee();
    reports::OpcionesCertificacion op;
    op.numPre = numPre.trimmed();
    op.numero = o.numero;
    op.emitidas = o.emitidas;
    op.medicion = o.medicion;
    op.soloMedicionActual = o.soloMedicionActual;
    op.reales = o.reales;
    op.todasPartidas = o.todasPartidas;
    op.descripciones = o.descripciones;
    op.soloSeleccionada = o.soloPartidasSeleccionada;
    reports::FilaCatalogo fila;
    fila.nombre = nombre;
    fila.informe = Informe;
    // The same type that ImprimeCertificacionMenu uses to search the catalogue.
    fila.tipo = 1;
    return reports::EjecutaInformeCertificacion(fila, obra, op,
                                                imprimir ? reports::AccionInforme::Imprimir : reports::AccionInforme::VistaPrevia,
                                                parent);
}

void TImpCertificFrame::GuardaOpciones() const
{
    QSettings s(QStringLiteral("Bravonetta"), claveAjustes());
    s.beginGroup(QStringLiteral("ImpCertFrame"));
    // Keep this list equal to the constructor's: a check present in only one of them is either
    // never saved or never restored. The number is left out because it belongs to one budget.
    for (QCheckBox *c : {ImpDesc, ImprimirEmitidas, ImprimirMedicion, SoloCertActChk, SoloCertActualChk, TodasPartidasChk})
        s.setValue(c->objectName(), c->isChecked());
    s.endGroup();
}

void TImpCertificFrame::NomInformeLblDblClick()
{
    if (FrmMain && FrmMain->SoloAlmacen)
        return;
    // Changing a template changes every print of it: only administrators design.
    if (DMGeneral && DMGeneral->Usuarios && DMGeneral->Usuarios->active() &&
        !core::UsuarioActual::De(*DMGeneral->Usuarios).administrador()) {
        data::prompt().error(QStringLiteral("No tiene permiso para modificar el diseño de los informes"), data::caption::Aviso);
        return;
    }
    // DisenoInforme is a hook that may be unset, and an empty Informe would give the path of the
    // folder instead of a template.
    if (!TFrmEmpresa::DisenoInforme || Informe.isEmpty()) {
        data::prompt().inform(QStringLiteral("El diseño de informes no está disponible"));
        return;
    }
    const QString carpeta = DMGeneral ? DMGeneral->CarpetaInformes : QString();
    TFrmEmpresa::DisenoInforme(QDir(carpeta).filePath(Informe));
}

void TImpCertificFrame::mouseDoubleClickEvent(QMouseEvent *e)
{
    // The label is a direct child, so its geometry and the event position share the frame's
    // coordinates. QLabel leaves the double click unhandled, which is how it arrives here.
    if (NomInformeLbl->geometry().contains(e->position().toPoint()))
        NomInformeLblDblClick();
    QWidget::mouseDoubleClickEvent(e);
}

void MuestraImpresionCertificacion(QWidget *parent, TDMObra &obra, const QString &numPre, const QString &nombre,
                                   const QString &informe, const std::function<void(QWidget &)> &muestra)
{
    // The dialog lives on the stack and owns the frame, so whatever `muestra` does with it must be
    // finished when that call returns.
    QDialog dlg(parent);
    dlg.setObjectName(QStringLiteral("FrmParamImp"));
    dlg.setWindowTitle(QStringLiteral("Parámetros de Impresión"));
    auto *lay = new QVBoxLayout(&dlg);
    auto *frame = new TImpCertificFrame(&dlg);
    frame->Informe = informe;
    frame->SetNombreInforme(nombre);
    // The certification number to print: 1 when there is none, else the last one at most.
    frame->PreparaNumero(obra.DBObra ? reports::UltimaCertificacion(*obra.DBObra, numPre) : 0);
    lay->addWidget(frame);
    auto *botones = new QDialogButtonBox(&dlg);
    // ActionRole keeps the button box from closing the dialog by itself; only a successful run
    // does that.
    QPushButton *previa = botones->addButton(QStringLiteral("&Vista Previa"), QDialogButtonBox::ActionRole);
    previa->setObjectName(QStringLiteral("PrevBtn"));
    previa->setIcon(QIcon::fromTheme(QStringLiteral("document-print-preview"), dlg.style()->standardIcon(QStyle::SP_FileIcon)));
    QPushButton *imprimir = botones->addButton(QStringLiteral("&Imprimir"), QDialogButtonBox::ActionRole);
    imprimir->setObjectName(QStringLiteral("ImpBtn"));
    imprimir->setIcon(QIcon::fromTheme(QStringLiteral("document-print"), dlg.style()->standardIcon(QStyle::SP_FileIcon)));
    // The works module may be destroyed while the dialog is open; the pointer then turns null and
    // the buttons do nothing.
    QPointer<TDMObra> dm(&obra);
    // When Imprime returns false the dialog stays open, so the user can change the options and try
    // again.
    auto lanza = [frame, dm, numPre, nombre, &dlg](bool enPapel) {
        if (dm && frame->Imprime(*dm, numPre, nombre, enPapel, &dlg))
            dlg.accept();
    };
    QObject::connect(previa, &QPushButton::clicked, &dlg, [lanza] { lanza(false); });
    QObject::connect(imprimir, &QPushButton::clicked, &dlg, [lanza] { lanza(true); });
    QPushButton *cerrar = botones->addButton(QStringLiteral("&Cerrar"), QDialogButtonBox::RejectRole);
    cerrar->setIcon(dlg.style()->standardIcon(QStyle::SP_DialogCloseButton));
    QObject::connect(botones, &QDialogButtonBox::rejected, &dlg, &QDialog::reject);
    lay->addWidget(botones);
    if (muestra)
        muestra(dlg);
    else
        dlg.exec();
    // Also reached after "Cerrar", so changed checks are kept without printing.
    frame->GuardaOpciones();
}

void ImprimeCertificacionMenu(const QString &nombre)
{
    // Menu captions carry "&" as the shortcut mark, and the catalogue is searched without it.
    const QString caption = QString(nombre).remove(QLatin1Char('&'));
    const std::optional<reports::FilaCatalogo> fila = reports::BuscaInforme(caption, 1);
    if (!fila) {
        MessageBox::Error(QStringLiteral("No Existe el Informe : ") + caption);
        return;
    }
    // The certification window's budget first; else the works in use and its budget.
    TDMObra *obra = nullptr;
    QString numPre;
    if (FrmCertific && FrmCertific->DMObra()) {
        obra = FrmCertific->DMObra();
        numPre = FrmCertific->PresupSel;
    }
    // Works and budget are replaced together, so a budget number is never paired with a different
    // works.
    if (!obra || numPre.trimmed().isEmpty()) {
        const reports::ObraImpresion enUso = reports::BuscaObraImpresion();
        obra = enUso.obra;
        numPre = enUso.numPresup;
    }
    if (!obra) {
        MessageBox::Error(QStringLiteral("No se ha seleccionado ninguna obra. Impresión Imposible"), QStringLiteral("Error"));
        return;
    }
    MuestraImpresionCertificacion(FrmMain, *obra, numPre, fila->nombre, fila->informe);
}
