#include "workreports/ui/TFrmFiltro.h"

#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "data/Prompt.h"
#include "widgets/DBText.h"
#include "widgets/DateEdit.h"
#include "works/ui/EligeObra.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

TFrmFiltro::TFrmFiltro(TDMGeneral &dm, const QString &obra, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmFiltro"));
    setWindowTitle(QStringLiteral("Filtro de Búsquedas de Partes de Obra"));
    BuscaObras = new QComboBox(this);
    works::LlenaCodigosObra(*BuscaObras, dm);
    BuscaObras->setEditText(obra.trimmed());
    if (BuscaObras->lineEdit())
        BuscaObras->lineEdit()->setMaxLength(8);
    BuscaObrasBtn = works::BotonBuscaObras(this);
    TipoObraLbl = new DBText(this);
    TipoObraLbl->SetDataSource(dm.Partes);
    TipoObraLbl->SetDataField(QStringLiteral("TIPOOBRA"));
    TipoObraLbl->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("XXXX")));
    FechaIni = new DateEdit(QDate::currentDate(), this);
    FechaFin = new DateEdit(QDate::currentDate(), this);
    for (QDateEdit *e : {FechaIni, FechaFin}) {
        e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
        e->setCalendarPopup(true);
    }
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);

    auto *obraFila = new QHBoxLayout;
    obraFila->addWidget(Etiqueta(QStringLiteral("Obra "), BuscaObras, this));
    obraFila->addWidget(BuscaObras);
    obraFila->addWidget(BuscaObrasBtn);
    obraFila->addWidget(TipoObraLbl);
    obraFila->addStretch();
    auto *fechas = new QGroupBox(QStringLiteral(" Fechas "), this);
    auto *fl = new QGridLayout(fechas);
    fl->addWidget(Etiqueta(QStringLiteral("Desde"), FechaIni, fechas), 0, 0);
    fl->addWidget(FechaIni, 0, 1);
    fl->addWidget(Etiqueta(QStringLiteral("Hasta"), FechaFin, fechas), 0, 2);
    fl->addWidget(FechaFin, 0, 3);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(obraFila);
    lay->addWidget(fechas);
    lay->addLayout(botones);

    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BuscaObrasBtn, &QToolButton::clicked, this, [this] { buscaObra(); });
    BuscaObras->installEventFilter(this);
    if (BuscaObras->lineEdit())
        BuscaObras->lineEdit()->installEventFilter(this);
}

QString TFrmFiltro::Obra() const
{
    return works::CodigoObraDeCaja(BuscaObras->currentText());
}

QDate TFrmFiltro::Desde() const
{
    return FechaIni->date();
}

QDate TFrmFiltro::Hasta() const
{
    return FechaFin->date();
}

void TFrmFiltro::buscaObra()
{
    const QString antes = Obra();
    works::BuscaCodigoObra(this, *BuscaObras, m_dm);
    if (Obra().isEmpty() || Obra() == antes)
        BuscaObras->setFocus();
}

bool TFrmFiltro::eventFilter(QObject *o, QEvent *e)
{
    const bool caja = o == BuscaObras || o == BuscaObras->lineEdit();
    if (caja && e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        buscaObra();
        return true;
    }
    // Leaving the box empty asks for a works, unless the user is on his way out.
    if (caja && e->type() == QEvent::FocusOut && Obra().isEmpty()) {
        QTimer::singleShot(0, this, [this] {
            QWidget *f = focusWidget();
            if (f == CancelarBtn || !isVisible() || BuscaObras->hasFocus())
                return;
            buscaObra();
        });
    }
    return QDialog::eventFilter(o, e);
}
