/*
 * Lets the user edit the surfaces per floor in a modal grid and carries the result to the works
 * card. EditaSuperficies makes the dialog, binds it with Enlaza and runs it; meanwhile a callback
 * held by the works reports posted changes, setting Cambiado and the shown total. How the dialog
 * was closed and Cambiado together decide whether the built surface is updated.
 */
#include "works/ui/TFrmSuperficies.h"

#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "works/ResumenPresup.h"
#include "works/TDMObra.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

QPointer<TFrmSuperficies> FrmSuperficies;

TFrmSuperficies::TFrmSuperficies(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Detalle Superficies"));
    setObjectName(QStringLiteral("FrmSuperficies"));
    FrmSuperficies = this;

    Grid = new DBGrid(this);
    Grid->setObjectName(QStringLiteral("SuperficiesGrid"));
    auto *totalLbl = new QLabel(QStringLiteral("TOTAL SUPERFÍCIE CONSTRUIDA"), this);
    TotSupLbl = new QLabel(this);
    TotSupLbl->setObjectName(QStringLiteral("TotSupLbl"));
    TotSupLbl->setFrameShape(QFrame::Panel);
    TotSupLbl->setFrameShadow(QFrame::Sunken);
    TotSupLbl->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    TotSupLbl->setMinimumWidth(TotSupLbl->fontMetrics().horizontalAdvance(QStringLiteral("999.999,99")) + 16);
    QFont bold = TotSupLbl->font();
    bold.setBold(true);
    TotSupLbl->setFont(bold);
    totalLbl->setFont(bold);
    AceptarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);

    auto *total = new QHBoxLayout;
    total->addStretch(1);
    total->addWidget(totalLbl);
    total->addWidget(TotSupLbl);
    auto *botones = new QHBoxLayout;
    botones->addStretch(1);
    botones->addWidget(AceptarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addWidget(Grid, 1);
    lay->addLayout(total);
    lay->addLayout(botones);
    resize(520, 360);
}

TFrmSuperficies::~TFrmSuperficies()
{
    // The callback captures this dialog, so it must not outlive it. m_dm is null if the works was
    // destroyed first.
    if (m_dm)
        m_dm->SuperficiesCambiadas = nullptr;
    if (FrmSuperficies == this)
        FrmSuperficies = nullptr;
}

void TFrmSuperficies::Enlaza(TDMObra &dm)
{
    m_dm = &dm;
    Grid->SetDataSource(dm.DetSuperficies);
    QList<GridColumn> cols;
    for (auto [field, width, title, ro] : {std::tuple{"DESCPLANTA", 16, "DESCRIPCION", false}, std::tuple{"UD", 4, "UD", false},
                                           std::tuple{"SUP", 10, "SUP", false}, std::tuple{"TOTSUP", 10, "TOTAL", true}}) {
        GridColumn c(QLatin1String(field), width);
        c.title = QString::fromLatin1(title);
        c.readOnly = ro;
        cols << c;
    }
    Grid->SetDesignColumns(cols);
    // Calculated cells read as not for typing.
    Grid->Model()->CellColors = [](data::Field &f, GridCellStyle &style) {
        if (f.isCalculated())
            style.background = QColor(255, 255, 225);
    };
    // The works holds a single callback, so binding a dialog replaces the one set before.
    dm.SuperficiesCambiadas = [this](const QString &total) {
        Cambiado = true;
        TotSupLbl->setText(total);
    };
}

bool EditaSuperficies(TDMObra &dm, const QString &totalTexto, QWidget *parent)
{
    if (!dm.DetSuperficies || !dm.FitObra)
        return false;
    TFrmSuperficies f(parent);
    // The callback brings a total only after a change, so the opening one comes from the caller.
    f.TotSupLbl->setText(QLatin1Char(' ') + totalTexto.trimmed());
    f.Enlaza(dm);
    data::Table &det = *dm.DetSuperficies;
    if (det.isEmpty())
        RunDataAction([&det] { det.append(); });
    // Cleared after binding and appending, so that only changes made while the dialog is shown
    // count.
    f.Cambiado = false;
    const bool ok = f.exec() == QDialog::Accepted;
    // Cancelling stops here only if nothing was posted. Rows already posted stay in the table, so
    // after them even a cancelled dialog goes on to update the card, which would otherwise
    // disagree with their sum.
    if (!ok && !f.Cambiado) {
        if (det.editing())
            det.cancel();
        return false;
    }
    return RunDataAction([&dm] { works::ActualizaSuperficieConstruida(dm); });
}
