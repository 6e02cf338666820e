/*
 * Shows a budget's summary lines, its cost per square metre and a grid of its first-level
 * chapters. Rellena runs first and leaves the budget total in TotalPresup; Activa, run when the
 * dialog is shown, combines it with the surface on the works card. The first Activa also loads the
 * chapter totals, opens the table and numbers its rows, while later ones only renew the figures
 * that depend on the surface. calcula fills the calculated columns from the members Activa has
 * set, so those must be ready before rows are read. Both ways of changing the surface, typing it
 * or editing its detail, end in Activa.
 */
#include "works/ui/TFrmResumenPresup.h"

#include "data/Connection.h"
#include "data/FormatFloat.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/FormBinding.h"
#include "widgets/HourglassGuard.h"
#include "works/ResumenPresup.h"
#include "works/TDMObra.h"
#include "works/ui/TFrmSuperficies.h"

#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

TFrmResumenPresup::TFrmResumenPresup(TDMObra &dm, const QString &numPre, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_numPre(numPre)
{
    setWindowTitle(QStringLiteral("Resumen Comparativo Presupuesto"));
    setObjectName(QStringLiteral("FrmResumenPresup"));

    Resumen = new QPlainTextEdit(this);
    Resumen->setObjectName(QStringLiteral("Resumen"));
    Valores = new QPlainTextEdit(this);
    Valores->setObjectName(QStringLiteral("Valores"));
    // The two panes read as one table, line by line. Wrapping would put a label and its figure on
    // different rows, and with no scroll bars the size set in Rellena has to hold the whole text.
    for (QPlainTextEdit *m : {Resumen, Valores}) {
        m->setReadOnly(true);
        m->setLineWrapMode(QPlainTextEdit::NoWrap);
        m->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        m->setFrameShape(QFrame::NoFrame);
        m->setStyleSheet(QStringLiteral("background: transparent"));
    }
    QFont bold = Resumen->font();
    bold.setBold(true);
    Resumen->setFont(bold);
    Valores->setFont(bold);
    // Measured after the bold font is set, since bold characters are usually wider.
    Resumen->setMinimumWidth(Resumen->fontMetrics().horizontalAdvance(QLatin1Char('X')) * 34);
    Valores->setMinimumWidth(Valores->fontMetrics().horizontalAdvance(QLatin1Char('9')) * 18);

    // The budget's chapters, on a table of the window's own over the works' budget.
    LocPresup = new data::Table(*dm.DBObra, QStringLiteral("CODPRE.DBF"), QStringLiteral("LocPresup"), this);
    // The four calculated fields are not stored in CODPRE.DBF; calcula supplies them for each row.
    LocPresup->addCalcField(QStringLiteral("POSPART"), data::FieldType::String, 3).setDisplayLabel(QStringLiteral("POS"));
    LocPresup->addCalcField(QStringLiteral("TOTAL"), data::FieldType::Float, 0, 2).setDisplayFormat(QStringLiteral("###,###,##0.00"));
    LocPresup->addCalcField(QStringLiteral("POROBRA"), data::FieldType::Float, 0, 2).setDisplayFormat(QStringLiteral("##0.00"));
    LocPresup->addCalcField(QStringLiteral("REPM2"), data::FieldType::Float, 0, 2).setDisplayFormat(QStringLiteral("###,##0.00"));
    // The cast holds because this handler is attached only to LocPresup, which is a data::Table.
    LocPresup->onCalcFields += [this](data::Dataset &ds) { calcula(static_cast<data::Table &>(ds)); };
    LocPresup->setReadOnly(true);

    Grid = new DBGrid(this);
    Grid->setObjectName(QStringLiteral("ResumenGrid"));
    Grid->SetReadOnly(true);

    auto *supLbl = new QLabel(QStringLiteral("Superfície Construida Total"), this);
    TotalSupEdt = new QLineEdit(this);
    TotalSupEdt->setObjectName(QStringLiteral("TotalSupEdt"));
    TotalSupEdt->setAlignment(Qt::AlignRight);
    TotalSupEdt->setFixedWidth(TotalSupEdt->fontMetrics().horizontalAdvance(QStringLiteral("99.999.999,99")) + 16);
    supLbl->setBuddy(TotalSupEdt);
    DetalleSupBtn = new QToolButton(this);
    DetalleSupBtn->setIcon(QIcon::fromTheme(QStringLiteral("view-list-details"), style()->standardIcon(QStyle::SP_FileDialogDetailedView)));
    DetalleSupBtn->setToolTip(QStringLiteral("Detalle de la superficie Total Constuida"));

    auto *calculo = new QGroupBox(QStringLiteral(" Cálculo Repercusión x m² "), this);
    RepM2 = new QLabel(calculo);
    RepM2->setObjectName(QStringLiteral("RepM2"));
    QFont grande = RepM2->font();
    grande.setBold(true);
    grande.setPointSizeF(grande.pointSizeF() * 1.6);
    RepM2->setFont(grande);
    RepM2->setAlignment(Qt::AlignCenter);
    Repm2Pta = new QLabel(calculo);
    Repm2Pta->setObjectName(QStringLiteral("Repm2Pta"));
    QFont italic = Repm2Pta->font();
    italic.setItalic(true);
    Repm2Pta->setFont(italic);
    Repm2Pta->setAlignment(Qt::AlignCenter);
    auto *cl = new QVBoxLayout(calculo);
    cl->addWidget(RepM2);
    cl->addWidget(Repm2Pta);

    AceptarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(DetalleSupBtn, &QToolButton::clicked, this, &TFrmResumenPresup::DetalleSupBtnClick);

    auto *lineas = new QHBoxLayout;
    lineas->addWidget(Resumen);
    lineas->addWidget(Valores);
    lineas->addStretch(1);
    auto *sup = new QHBoxLayout;
    sup->addWidget(supLbl);
    sup->addWidget(TotalSupEdt);
    sup->addWidget(DetalleSupBtn);
    sup->addStretch(1);
    auto *izquierda = new QVBoxLayout;
    izquierda->addLayout(lineas);
    izquierda->addLayout(sup);
    auto *arriba = new QHBoxLayout;
    arriba->addLayout(izquierda, 1);
    arriba->addWidget(calculo);
    auto *abajo = new QHBoxLayout;
    abajo->addStretch(1);
    abajo->addWidget(AceptarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(arriba);
    lay->addWidget(Grid, 1);
    lay->addLayout(abajo);

    // Without a works card there is no binding, and the surface counts as 0 in Activa.
    if (dm.FitObra) {
        m_ficha = new FormBinding(dm.FitObra, this);
        m_ficha->bind(QStringLiteral("SUPCONST"), TotalSupEdt);
        m_ficha->Load();
        // A typed surface counts at once.
        connect(TotalSupEdt, &QLineEdit::editingFinished, this, [this] {
            // Leaving the field unchanged posts nothing. Activa reads SUPCONST back from the card,
            // so it runs only once the post has succeeded.
            if (m_ficha->Dirty() && RunDataAction([this] {
                    m_ficha->Store();
                    m_dm.FitObra->post();
                }))
                Activa();
        });
    }
    resize(900, 560);
}

TFrmResumenPresup::~TFrmResumenPresup() = default;

// Writes the summary lines and sets TotalPresup. It must run before Activa, which works out the
// cost per square metre from that total.
void TFrmResumenPresup::Rellena(const QString &totalTexto)
{
    // The concepts shown are the current card's: so is the profit.
    double benInd = 0;
    bool benPto = false;
    // With no open card, or an empty one, the profit stays at 0 and benPto at false.
    if (data::Table *f = m_dm.FitObra; f && f->active() && !f->isEmpty()) {
        benInd = f->fieldByName(QStringLiteral("BENIND")).asFloat();
        benPto = f->fieldByName(QStringLiteral("BENPTO")).asBoolean();
    }
    const works::LineasResumen l = works::CalculaLineasResumen(totalTexto, *m_dm.Conceptos, benInd, benPto);
    Resumen->setPlainText(l.resumen.join(QLatin1Char('\n')));
    Valores->setPlainText(l.valores.join(QLatin1Char('\n')));
    // Plain text has no alignment of its own, so the document's default option puts the figures on
    // the right.
    Valores->document()->setDefaultTextOption(QTextOption(Qt::AlignRight));
    Valores->setPlainText(l.valores.join(QLatin1Char('\n')));
    // Both panes take their height from the number of labels, which keeps their rows level. With
    // 10 lines and a line spacing of 16 pixels the height is 10 * 18 + 12 = 192.
    const int alto = int(l.resumen.size()) * (Resumen->fontMetrics().lineSpacing() + 2) + 12;
    Resumen->setFixedHeight(alto);
    Valores->setFixedHeight(alto);
    TotalPresup = l.total;
}

// Recomputes the cost per square metre, then loads the chapters on the first call or refreshes
// them on later ones. The table being open is what marks the first call as done.
void TFrmResumenPresup::Activa()
{
    const double sup = m_dm.FitObra && m_dm.FitObra->active() && !m_dm.FitObra->isEmpty()
                           ? m_dm.FitObra->fieldByName(QStringLiteral("SUPCONST")).asFloat()
                           : 0;
    const works::Repercusion r = works::CalculaRepercusion(TotalPresup, sup);
    RepM2->setText(r.euros);
    Repm2Pta->setText(r.pesetas);
    // Set before the table is opened or refreshed, because calcula multiplies by it.
    RepercusionM2 = r.porM2;

    if (!LocPresup->active()) {
        HourglassGuard wait;
        // Totals and budget amount are loaded before open, so that calcula finds them when rows
        // are read. They are not reloaded on later calls.
        m_totales = works::TotalesCapitulos(m_dm, m_numPre);
        m_importe = works::ImportePresupuesto(m_dm, m_numPre);
        // NUMPRE leads the index so that setRange can pick out this budget by that field alone;
        // CAP and SUBCAP then give the chapter order used for the numbering.
        LocPresup->setIndexFieldNames(QStringLiteral("NUMPRE;CAP;SUBCAP"));
        LocPresup->open();
        LocPresup->setFilter(QStringLiteral("NIVEL = 1"));
        LocPresup->setFiltered(true);
        LocPresup->setRange({m_numPre});
        // A row cannot tell its own place in the filtered order, so one walk over the range
        // records it by record number: the first chapter gets 1, the second 2. The filter and
        // range must already be in force, or rows not shown would be counted.
        int pos = 0;
        for (LocPresup->first(); !LocPresup->eof(); LocPresup->next())
            m_posiciones.insert(LocPresup->recNo(), ++pos);
        // The walk ends past the last row; the grid is attached only after returning to the first.
        LocPresup->first();
        Grid->SetDataSource(LocPresup);
        QList<GridColumn> cols;
        for (auto [field, width, title] : {std::tuple{"POSPART", 4, "POS"}, std::tuple{"DENOMPRE", 42, "RESUMEN"},
                                           std::tuple{"TOTAL", 15, "TOTAL"}, std::tuple{"POROBRA", 8, "    %"},
                                           std::tuple{"REPM2", 12, "REP. m²"}}) {
            GridColumn c(QLatin1String(field), width);
            // The titles are read as UTF-8 because of the ² in the last one.
            c.title = QString::fromUtf8(title);
            c.readOnly = true;
            cols << c;
        }
        Grid->SetDesignColumns(cols);
    } else {
        // The per-chapter figures follow the new surface.
        Grid->viewport()->update();
        // REPM2 is worked out again with the new RepercusionM2, while the chapter totals and
        // positions keep their first values.
        LocPresup->refresh();
    }
}

void TFrmResumenPresup::calcula(data::Table &ds)
{
    // m_totales is looked up by the chapter code without surrounding blanks; a chapter with no
    // entry gets a total of 0.
    const QString cap = ds["CODIGO"].asString().trimmed();
    const double total = m_totales.value(cap);
    const double porObra = works::PorcentajeObra(total, m_importe);
    // Padded with zeros to the three characters of the field: position 7 becomes 007. A record not
    // yet numbered gives 000.
    ds.fieldByName(QStringLiteral("POSPART")).setAsString(QStringLiteral("%1").arg(m_posiciones.value(ds.recNo()), 3, 10, QLatin1Char('0')));
    ds.fieldByName(QStringLiteral("TOTAL")).setAsFloat(total);
    ds.fieldByName(QStringLiteral("POROBRA")).setAsFloat(porObra);
    // The chapter's share of the cost per square metre: with porObra at 25 and RepercusionM2 at
    // 600, it is 25 * 600 / 100 = 150.
    ds.fieldByName(QStringLiteral("REPM2")).setAsFloat(porObra * RepercusionM2 / 100);
}

void TFrmResumenPresup::DetalleSupBtnClick()
{
    // When the detail window reports a change, the field is reloaded from the card before Activa
    // recomputes, so the surface shown and the one used agree.
    if (EditaSuperficies(m_dm, TotalSupEdt->text(), this)) {
        if (m_ficha)
            m_ficha->Load();
        Activa();
    }
}

// Runs on every show, but Activa opens the table only if it is not open yet.
void TFrmResumenPresup::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    RunDataAction([this] { Activa(); });
}

// Blocks until the dialog closes. Rellena comes before exec because showing the dialog triggers
// Activa, which needs TotalPresup.
void MuestraResumenPresup(TDMObra &dm, const QString &numPre, const QString &totalTexto, QWidget *parent)
{
    TFrmResumenPresup f(dm, numPre, parent);
    f.Rellena(totalTexto);
    f.exec();
}
