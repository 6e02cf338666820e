#include "sales/ui/TFrmFormasPago.h"
#include "core/ui/BarraEstadoDatos.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/ReferenceRules.h"
#include "sales/ui/SalesForms.h"
#include "widgets/ColumnLayout.h"
#include "widgets/DBCheckBox.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QSettings>
#include <QStyle>
#include <QVBoxLayout>

QPointer<TFrmFormasPago> FrmFormasPago;

using sales::CampoEdit;
using sales::Etiqueta;

TFrmFormasPago::TFrmFormasPago(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Formas de Pago"));
    setObjectName(QStringLiteral("FrmFormasPago"));
    data::Dataset *f = dm.FormaPago;

    auto *grid = new QGridLayout;
    int r = 0;
    CodigoEdt = CampoEdit(f, QStringLiteral("CODIGO"), 5, this);
    BuscaBtn = new QPushButton(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView), QString(), this);
    BuscaBtn->setToolTip(QStringLiteral("Buscar Formas de Pago"));
    auto *codRow = new QHBoxLayout;
    codRow->addWidget(CodigoEdt);
    codRow->addWidget(BuscaBtn);
    codRow->addStretch();
    grid->addWidget(Etiqueta(QStringLiteral("Código "), CodigoEdt, this), r, 0);
    grid->addLayout(codRow, r++, 1);
    NombreEdt = CampoEdit(f, QStringLiteral("DESC"), 30, this);
    grid->addWidget(Etiqueta(QStringLiteral("Descripción "), NombreEdt, this), r, 0);
    grid->addWidget(NombreEdt, r++, 1);

    auto *vtos = new QGroupBox(QStringLiteral(" Vencimientos "), this);
    auto *vg = new QGridLayout(vtos);
    auto num = [&](const char *field) {
        auto *e = new DBEditNum(vtos);
        e->SetDataSource(f);
        e->SetDataField(QLatin1String(field));
        e->SetDecimalPlaces(0);
        e->SetDisplayFormat(QStringLiteral("##0"));
        e->setFixedWidth(70);
        return e;
    };
    NumVtosEdt = num("NUMVTOS");
    DiasIniEdt = num("DIASINI");
    DiasEdt = num("DIAS");
    vg->addWidget(Etiqueta(QStringLiteral("Número de Vencimientos : "), NumVtosEdt, vtos), 0, 0);
    vg->addWidget(NumVtosEdt, 0, 1);
    vg->addWidget(Etiqueta(QStringLiteral("Intervalo Inicial (Días) :"), DiasIniEdt, vtos), 1, 0);
    vg->addWidget(DiasIniEdt, 1, 1);
    vg->addWidget(Etiqueta(QStringLiteral("Intervalo (Días) :"), DiasEdt, vtos), 2, 0);
    vg->addWidget(DiasEdt, 2, 1);
    VtoMesChk = new DBCheckBox(QStringLiteral("Calcular Vencimiento por meses"), vtos);
    VtoMesChk->SetDataSource(f);
    VtoMesChk->SetDataField(QStringLiteral("VTOMES"));
    vg->addWidget(VtoMesChk, 3, 0, 1, 2);
    vg->setColumnStretch(2, 1);
    grid->addWidget(vtos, r++, 0, 1, 2);

    auto *contables = new QGroupBox(QStringLiteral(" Datos Contables "), this);
    auto *cg = new QGridLayout(contables);
    CuentaContableEdt = CampoEdit(f, QStringLiteral("CTACTBLE"), 12, contables);
    cg->addWidget(Etiqueta(QStringLiteral("Cuenta Contable "), CuentaContableEdt, contables), 0, 0);
    cg->addWidget(CuentaContableEdt, 0, 1, 1, 2);
    BancoEdt = CampoEdit(f, QStringLiteral("BANC"), 5, contables);
    SucursalEdt = CampoEdit(f, QStringLiteral("SUCUR"), 5, contables);
    DcEdt = CampoEdit(f, QStringLiteral("DC"), 3, contables);
    CCCEdt = CampoEdit(f, QStringLiteral("CCC"), 11, contables);
    VerificNumCCBtn = new QPushButton(sales::IconoTema(QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton),
                                      QString(), contables);
    VerificNumCCBtn->setToolTip(QStringLiteral("Verificar la cuenta bancaria"));
    cg->addWidget(new QLabel(QStringLiteral("Entidad"), contables), 1, 1);
    cg->addWidget(new QLabel(QStringLiteral("Sucursal"), contables), 1, 2);
    cg->addWidget(new QLabel(QStringLiteral("D.C."), contables), 1, 3);
    cg->addWidget(new QLabel(QStringLiteral("C.C.C."), contables), 1, 4);
    cg->addWidget(new QLabel(QStringLiteral("Cuenta Bancaria "), contables), 2, 0);
    cg->addWidget(BancoEdt, 2, 1);
    cg->addWidget(SucursalEdt, 2, 2);
    cg->addWidget(DcEdt, 2, 3);
    cg->addWidget(CCCEdt, 2, 4);
    cg->addWidget(VerificNumCCBtn, 2, 5);
    IBANPaisEdt = new DBComboBox(contables);
    IBANPaisEdt->SetItems(sales::PaisesIBAN());
    IBANPaisEdt->SetDataSource(f);
    IBANPaisEdt->SetDataField(QStringLiteral("IBANPAIS"));
    IBANDCEdt = CampoEdit(f, QStringLiteral("IBANDC"), 3, contables);
    cg->addWidget(new QLabel(QStringLiteral("Código IBAN"), contables), 3, 0);
    cg->addWidget(IBANPaisEdt, 3, 1);
    cg->addWidget(IBANDCEdt, 3, 2);
    cg->setColumnStretch(6, 1);
    grid->addWidget(contables, r++, 0, 1, 2);
    grid->setColumnStretch(1, 1);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch();
    BarraEstado = new BarraEstadoDatos(f, this);
    lay->addWidget(BarraEstado);

    connect(BuscaBtn, &QPushButton::clicked, this, [this] { BuscaFormasPagoClick(); });
    connect(VerificNumCCBtn, &QPushButton::clicked, this, [this] { VerificNumCCBtnClick(); });
    connect(CodigoEdt, &QLineEdit::editingFinished, this, [this, f] {
        if (f->editing() && f->fieldByName(QStringLiteral("CODIGO")).asString().isEmpty()
            && CodigoEdt->text().trimmed().isEmpty()) {
            QApplication::beep();
            data::prompt().error(QStringLiteral("El codigo no puede estar en blanco. \r\nPor favor, repita"),
                                 data::caption::ErrorDatos);
            CodigoEdt->setFocus();
        }
    });
    // The accounting account typed with a dot: the dot stands for the zeros of 8 characters.
    connect(CuentaContableEdt, &QLineEdit::editingFinished, this, [this, f] {
        const QString t = CuentaContableEdt->text().trimmed();
        if (!f->editing() || t.isEmpty())
            return;
        RunDataAction([&] { f->fieldByName(QStringLiteral("CTACTBLE")).setAsString(core::ExpandDotCode(t, 8)); });
    });
    // Empty IBAN digits of a valid account are worked out as the box changes.
    connect(IBANDCEdt, &QLineEdit::textChanged, this, [this, f] {
        if (f->editing() && IBANDCEdt->text().trimmed().isEmpty()) {
            for (DBEdit *e : {BancoEdt, SucursalEdt, DcEdt, CCCEdt})
                if (e->Link()->Pending())
                    e->Link()->Commit();
            RunDataAction([&] { sales::CompletaIbanDC(*f, sales::kCuentaFormaPago); });
        }
    });
    SetDataSource(f);
    AddEditDataset(f);
    SearchHandler = [this] { BuscaFormasPagoClick(); };
    // The window's placement is kept between runs.
    auto settings = ColumnLayout::OpenSettings();
    const QByteArray geometry = settings->value(QStringLiteral("FormasDePago/Geometria")).toByteArray();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
}

TFrmFormasPago::~TFrmFormasPago()
{
    auto settings = ColumnLayout::OpenSettings();
    settings->setValue(QStringLiteral("FormasDePago/Geometria"), saveGeometry());
}

void TFrmFormasPago::BuscaFormasPagoClick()
{
    const QVariant code = sales::BuscaCodigo(this, QStringLiteral("Búsqeuda de Formas de Pago"), *m_dm.FormaPagoAux,
                                             {GridColumn(QStringLiteral("CODIGO"), 5), GridColumn(QStringLiteral("DESC"), 35)},
                                             QStringLiteral("CODIGO"), QStringLiteral("CODIGO"));
    if (!code.isValid())
        return;
    data::Dataset &f = *m_dm.FormaPago;
    bool found = false;
    RunDataAction([&] {
        f.checkBrowseMode();
        found = f.locate(QStringLiteral("CODIGO"), {code});
    });
    if (found) {
        NombreEdt->setFocus();
    } else {
        QApplication::beep();
        data::prompt().error(QStringLiteral("Error de Base de Datos [FormaPago]\r\nDato no encontrado"),
                             data::caption::ErrorDatos);
        CodigoEdt->setFocus();
    }
}

void TFrmFormasPago::VerificNumCCBtnClick()
{
    for (DBEdit *e : {BancoEdt, SucursalEdt, DcEdt, CCCEdt, IBANDCEdt})
        if (e->Link()->Pending() && !e->Link()->Commit())
            return;
    RunDataAction([&] { sales::VerificaCuenta(*m_dm.FormaPago, sales::kCuentaFormaPago); });
}

void TFrmFormasPago::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3 || (e->key() == Qt::Key_B && e->modifiers() & Qt::ControlModifier)) {
        BuscaFormasPagoClick();
        return;
    }
    if (e->key() == Qt::Key_Escape && !m_dm.FormaPago->editing()) {
        if (auto *sub = parentWidget())
            sub->close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}
