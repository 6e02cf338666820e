/*
 * Asks for a year, a company and a range of supplier codes and runs the recalculation of their
 * opening balances with them. The constructor fills the company list and proposes the first and
 * last supplier codes, reading each table through a local Table of its own. Typing a full code
 * looks up the supplier's name, and accepting passes the values on and closes the dialog only when
 * the recalculation reports success.
 */
#include "sales/ui/TFrmRecSaldoInicial.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "sales/OpeningBalances.h"
#include "sales/ui/SalesForms.h"
#include "widgets/DBFieldLink.h"
#include "widgets/FieldWidth.h"
#include "widgets/HourglassGuard.h"
#include "widgets/WindowAccess.h"

#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TFrmRecSaldoInicial::TFrmRecSaldoInicial(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmRecSaldoInicial"));
    setWindowTitle(QStringLiteral("Recálculo de Saldos Iniciales"));
    auto *lay = new QVBoxLayout(this);
    auto *g = new QGridLayout;
    AnyEdt = new QSpinBox(this);
    // The range must be set before the value: a spin box starts at 0 to 99 and would cut a year
    // such as 2024 down to 99.
    AnyEdt->setRange(1980, 9999);
    AnyEdt->setGroupSeparatorShown(false);
    AnyEdt->setValue(QDate::currentDate().year());
    EmpresaCombo = new QComboBox(this);
    EmpresaCombo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // Starts empty: the user says which company's balances are meant.
    EmpresaCombo->addItem(QString(), QString());
    {
        data::Table cfg(*dm.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("EmpresasSaldoIni"));
        RunDataAction([&] {
            cfg.open();
            // The name is for the user; the company's number travels as the item's data, and that
            // is what AceptarBtnClick passes on.
            for (cfg.first(); !cfg.eof(); cfg.next())
                EmpresaCombo->addItem(cfg["NOMBRE"].asString().trimmed(), cfg["NUMERO"].asString());
        });
    }
    g->addWidget(sales::Etiqueta(QStringLiteral("Año"), AnyEdt, this), 0, 0);
    g->addWidget(AnyEdt, 0, 1, Qt::AlignLeft);
    g->addWidget(sales::Etiqueta(QStringLiteral("Empresa "), EmpresaCombo, this), 1, 0);
    g->addWidget(EmpresaCombo, 1, 1, Qt::AlignLeft);
    lay->addLayout(g);

    auto *contactos = new QGroupBox(QStringLiteral(" Listado de Contactos "), this);
    auto *c = new QGridLayout(contactos);
    // Builds one row of the range, code box and name label, and stores both in the members passed
    // by reference.
    auto codigo = [&](QLineEdit *&edt, QLabel *&nombre, int fila, const QString &texto) {
        edt = new QLineEdit(contactos);
        widgets::DigitCodeBox(edt, 5);
        nombre = new QLabel(contactos);
        nombre->setMinimumWidth(nombre->fontMetrics().horizontalAdvance(QString(40, QLatin1Char('x'))));
        c->addWidget(sales::Etiqueta(texto, edt, contactos), fila, 0);
        c->addWidget(edt, fila, 1);
        c->addWidget(nombre, fila, 2);
        // The pointers are captured by value, so the slot does not depend on this helper's
        // parameters. textEdited comes only from the user's typing, so the codes set by the
        // program do not start a lookup.
        connect(edt, &QLineEdit::textEdited, this, [this, edt, nombre] { codigoTecleado(edt, nombre); });
    };
    codigo(DesdeEdt, DesdeNomLbl, 0, QStringLiteral("&Desde "));
    codigo(HastaEdt, HastaNomLbl, 1, QStringLiteral("&Hasta"));
    c->setColumnStretch(2, 1);
    connect(DesdeEdt, &QLineEdit::editingFinished, this, [this] {
        // An empty box is left empty instead of being padded into a code of zeros.
        if (!DesdeEdt->text().trimmed().isEmpty())
            DesdeEdt->setText(core::PadZeros(DesdeEdt->text().trimmed(), 5));
    });
    lay->addWidget(contactos);

    // The supplier range starts as the whole table.
    {
        data::Table prov(*dm.BravonettaGeneral, QStringLiteral("PROVEEDOR.dbf"), QStringLiteral("ProveedoresRango"));
        RunDataAction([&] {
            prov.open();
            // Ordered by code, the first and last records hold the lowest and highest codes. With
            // an empty table both boxes stay blank.
            prov.setIndexFieldNames(QStringLiteral("CODI"));
            if (!prov.isEmpty()) {
                prov.first();
                DesdeEdt->setText(prov["CODI"].asString());
                prov.last();
                HastaEdt->setText(prov["CODI"].asString());
            }
        });
    }

    auto *botones = new QHBoxLayout;
    auto *aceptar = new QPushButton(sales::IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton),
                                    QStringLiteral("&Aceptar"), this);
    aceptar->setDefault(true);
    auto *cancelar = new QPushButton(sales::IconoTema(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton),
                                     QStringLiteral("&Cancelar"), this);
    botones->addStretch();
    botones->addWidget(aceptar);
    botones->addWidget(cancelar);
    lay->addLayout(botones);
    // It rewrites the opening balances.
    widgets::GuardButton(aceptar, data::Operacion::Modificar);
    connect(aceptar, &QPushButton::clicked, this, &TFrmRecSaldoInicial::AceptarBtnClick);
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// Runs on each keystroke but acts only on a complete code: 0012 does nothing, 00123 is looked up.
// Until then the label keeps the name it had.
void TFrmRecSaldoInicial::codigoTecleado(QLineEdit *edt, QLabel *nombre)
{
    const QString codigo = edt->text().trimmed();
    if (codigo.size() < 5)
        return;
    const QVariant nom = m_dm.ProveedoresAux->lookup(QStringLiteral("CODI"), {codigo}, QStringLiteral("NOM"));
    // An unknown code empties both the box and the label, so a name never stands beside a code
    // that it does not belong to.
    if (nom.isNull()) {
        data::prompt().error(QStringLiteral("El proveedor NO existe"));
        edt->clear();
        nombre->clear();
        return;
    }
    nombre->setText(nom.toString().trimmed());
}

void TFrmRecSaldoInicial::AceptarBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    // Stays false if the data action breaks off, which keeps the dialog open with the values
    // entered so that the user can correct them and try again.
    bool ok = false;
    {
        // The block restores the cursor before the dialog closes.
        HourglassGuard hourglass;
        RunDataAction([&] {
            ok = sales::RecalculaSaldosIniciales(m_dm, EmpresaCombo->currentData().toString(), AnyEdt->value(),
                                                 DesdeEdt->text().trimmed(), HastaEdt->text().trimmed());
        });
    }
    if (ok)
        accept();
}
