/*
 * A modal dialog collects a works code and two dates; it applies no filter itself, and the caller
 * takes the values from Obra(), Desde() and Hasta(). The works search is reached by its button, by
 * F3 in the box, or by leaving the box empty, and all three run buscaObra(). The event filter
 * handles the last two.
 */
#include "workreports/ui/TFrmFiltro.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "widgets/DBText.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"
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
    // The list is filled before the starting text is set, because the first item added to an empty
    // QComboBox becomes current and would replace that text. A combo box has a line edit only
    // while editable, hence the null tests.
    works::LlenaCodigosObra(*BuscaObras, dm);
    BuscaObras->setEditText(obra.trimmed());
    if (BuscaObras->lineEdit())
        BuscaObras->lineEdit()->setMaxLength(8);
    BuscaObrasBtn = works::BotonBuscaObras(this);
    TipoObraLbl = new DBText(this);
    TipoObraLbl->SetDataSource(dm.Partes);
    TipoObraLbl->SetDataField(QStringLiteral("TIPOOBRA"));
    TipoObraLbl->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QStringLiteral("XXXX")));

    widgets::FormRows obraFila(nullptr, this);
    widgets::CodeRow caja;
    caja.label = QStringLiteral("Obra ");
    caja.box = BuscaObras;
    caja.after = {BuscaObrasBtn, TipoObraLbl};
    obraFila.AddCode(caja);
    auto *fechas = new QGroupBox(QStringLiteral(" Fechas "), this);
    widgets::FormRows intervalo(nullptr, fechas, new QGridLayout(fechas));
    FechaIni = intervalo.AddDate(QStringLiteral("Desde")).edit;
    FechaFin = intervalo.BesideDate(QStringLiteral("Hasta")).edit;
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(obraFila.Grid());
    lay->addWidget(fechas);
    lay->addLayout(botones);

    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(BuscaObrasBtn, &QToolButton::clicked, this, [this] { buscaObra(); });
    // Both the combo box and its line edit are watched, so a key or a focus change is caught
    // whichever of them receives it.
    BuscaObras->installEventFilter(this);
    if (BuscaObras->lineEdit())
        BuscaObras->lineEdit()->installEventFilter(this);
}

QString TFrmFiltro::Obra() const
{
    // Read from the text and not from the selected item, so a typed code counts as well as a
    // listed one.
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
    // A search that leaves the box empty or with the same code brings the focus back to it. When a
    // new code arrives, the focus stays where the user had moved it, for instance in a date.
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
        // The search waits for the event loop, when the new focus is settled and can be compared
        // with CancelarBtn. Passing this as context drops the call if the dialog is destroyed
        // first. The FocusOut event itself is not consumed, so the box still handles it.
        QTimer::singleShot(0, this, [this] {
            QWidget *f = focusWidget();
            if (f == CancelarBtn || !isVisible() || BuscaObras->hasFocus())
                return;
            buscaObra();
        });
    }
    return QDialog::eventFilter(o, e);
}
