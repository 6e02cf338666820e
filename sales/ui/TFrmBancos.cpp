#include "sales/ui/TFrmBancos.h"
#include "core/ui/BarraEstadoDatos.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/ReferenceRules.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"

#include <QApplication>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QPointer<TFrmBancos> FrmBancos;

using sales::CampoEdit;
using sales::Etiqueta;

TFrmBancos::TFrmBancos(TDMGeneral &dm, QWidget *parent) : TMdiChild(parent), m_dm(dm)
{
    setWindowTitle(QStringLiteral("Mantenimiento de Bancos"));
    setObjectName(QStringLiteral("FrmBancos"));
    data::Dataset *b = dm.Bancos;

    auto *grid = new QGridLayout;
    int r = 0;
    CodigoEdt = CampoEdit(b, QStringLiteral("BANC"), 6, this);
    BuscaBtn = new QPushButton(sales::IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView), QString(), this);
    BuscaBtn->setToolTip(QStringLiteral("Buscar Bancos"));
    auto *codRow = new QHBoxLayout;
    codRow->addWidget(CodigoEdt);
    codRow->addWidget(BuscaBtn);
    codRow->addStretch();
    grid->addWidget(Etiqueta(QStringLiteral("Código "), CodigoEdt, this), r, 0);
    grid->addLayout(codRow, r++, 1);
    NombreEdt = CampoEdit(b, QStringLiteral("NOMBANC"), 50, this);
    grid->addWidget(Etiqueta(QStringLiteral("Nombre Banco"), NombreEdt, this), r, 0);
    grid->addWidget(NombreEdt, r++, 1);

    auto *contables = new QGroupBox(QStringLiteral(" Datos Contables "), this);
    auto *cg = new QGridLayout(contables);
    BancoEdt = CampoEdit(b, QStringLiteral("ENTITAT"), 5, contables);
    SucursalEdt = CampoEdit(b, QStringLiteral("SUCUR"), 5, contables);
    DcEdt = CampoEdit(b, QStringLiteral("DC"), 3, contables);
    CCCEdt = CampoEdit(b, QStringLiteral("NUMCCC"), 11, contables);
    VerificaCCCBtn = new QPushButton(sales::IconoTema(QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton),
                                     QString(), contables);
    VerificaCCCBtn->setToolTip(QStringLiteral("Verificar la cuenta bancaria"));
    cg->addWidget(new QLabel(QStringLiteral("Entidad"), contables), 0, 1);
    cg->addWidget(new QLabel(QStringLiteral("Sucursal"), contables), 0, 2);
    cg->addWidget(new QLabel(QStringLiteral("D.C."), contables), 0, 3);
    cg->addWidget(new QLabel(QStringLiteral("C.C.C."), contables), 0, 4);
    cg->addWidget(new QLabel(QStringLiteral("Cuenta Bancaria "), contables), 1, 0);
    cg->addWidget(BancoEdt, 1, 1);
    cg->addWidget(SucursalEdt, 1, 2);
    cg->addWidget(DcEdt, 1, 3);
    cg->addWidget(CCCEdt, 1, 4);
    cg->addWidget(VerificaCCCBtn, 1, 5);
    IBANPaisEdt = new DBComboBox(contables);
    IBANPaisEdt->SetItems(sales::PaisesIBAN());
    IBANPaisEdt->SetDataSource(b);
    IBANPaisEdt->SetDataField(QStringLiteral("IBANPAIS"));
    IBANDCEdt = CampoEdit(b, QStringLiteral("IBANDC"), 3, contables);
    cg->addWidget(new QLabel(QStringLiteral("Código IBAN"), contables), 2, 0);
    cg->addWidget(IBANPaisEdt, 2, 1);
    cg->addWidget(IBANDCEdt, 2, 2);
    cg->setColumnStretch(6, 1);
    grid->addWidget(contables, r++, 0, 1, 2);

    struct Row {
        const char *caption, *field;
        int chars;
    };
    for (const Row &row : {Row{"Dirección", "DIRBANC", 45}, Row{"Población", "POBLBANC", 45}, Row{"Teléfono", "TELBANC", 20},
                           Row{"E-Mail", "EMAIL", 50}, Row{"Página WEB", "URL", 50}}) {
        DBEdit *e = CampoEdit(b, QLatin1String(row.field), row.chars, this);
        grid->addWidget(Etiqueta(QString::fromUtf8(row.caption), e, this), r, 0);
        grid->addWidget(e, r++, 1);
    }
    grid->setColumnStretch(1, 1);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(grid);
    lay->addStretch();
    BarraEstado = new BarraEstadoDatos(b, this);
    lay->addWidget(BarraEstado);

    connect(BuscaBtn, &QPushButton::clicked, this, [this] { BuscaBancoClick(); });
    connect(VerificaCCCBtn, &QPushButton::clicked, this, [this] { VerificaCCCBtnClick(); });
    connect(CodigoEdt, &QLineEdit::editingFinished, this, [this, b] {
        if (b->editing() && b->fieldByName(QStringLiteral("BANC")).asString().isEmpty()
            && CodigoEdt->text().trimmed().isEmpty()) {
            QApplication::beep();
            data::prompt().error(QStringLiteral("El codigo no puede estar en blanco. \r\nPor favor, repita"),
                                 data::caption::ErrorDatos);
            CodigoEdt->setFocus();
        }
    });
    SetDataSource(b);
    AddEditDataset(b);
    SearchHandler = [this] { BuscaBancoClick(); };
}

void TFrmBancos::BuscaBancoClick()
{
    const QVariant code = sales::BuscaCodigo(this, QStringLiteral("Búsqeuda de Bancos"), *m_dm.BancosAux,
                                             {GridColumn(QStringLiteral("BANC"), 4), GridColumn(QStringLiteral("NOMBANC"), 60)},
                                             QStringLiteral("BANC"), QStringLiteral("NOMBANC"));
    if (!code.isValid())
        return;
    data::Dataset &b = *m_dm.Bancos;
    bool found = false;
    RunDataAction([&] {
        b.checkBrowseMode();
        found = b.locate(QStringLiteral("BANC"), {code});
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

void TFrmBancos::VerificaCCCBtnClick()
{
    data::Dataset &b = *m_dm.Bancos;
    // What is typed in the boxes counts while the bank is edited.
    for (DBEdit *e : {BancoEdt, SucursalEdt, DcEdt, CCCEdt, IBANDCEdt})
        if (e->Link()->Pending() && !e->Link()->Commit())
            return;
    RunDataAction([&] {
        if (!sales::VerificaCCCBanco(b))
            DcEdt->setFocus();
    });
}

void TFrmBancos::keyPressEvent(QKeyEvent *e)
{
    if (e->key() == Qt::Key_F3 || (e->key() == Qt::Key_B && e->modifiers() & Qt::ControlModifier)) {
        BuscaBancoClick();
        return;
    }
    if (e->key() == Qt::Key_Escape && !m_dm.Bancos->editing()) {
        if (auto *sub = parentWidget())
            sub->close();
        return;
    }
    TMdiChild::keyPressEvent(e);
}
