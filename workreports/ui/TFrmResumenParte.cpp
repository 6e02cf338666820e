/*
 * Shows the header and totals of one work report and lets its date, works, project or type be
 * changed. The report's key as last read is in m_clave; each handler copies it, changes what the
 * user chose and passes it to aplica, which stores the change, takes over the resulting number and
 * reads header and totals again. m_cambiado records that something was stored, so that accepting
 * recalculates and the caller is told. With Seleccion set, the two combos and the recalculation
 * store nothing, and ClaveElegida gives the caller the key shown. MuestraResumenParte wraps all
 * this around the current record.
 */
#include "workreports/ui/TFrmResumenParte.h"

#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "core/ui/TInputBoxFrm.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/HourglassGuard.h"
#include "workreports/ReglasComun.h"
#include "workreports/ReglasVentanaPartes.h"
#include "workreports/ui/LiberaParte.h"
#include "works/ui/EligeObra.h"
#include "widgets/WindowAccess.h"

#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

using namespace workreports;

// Replaces the works search when set. Empty by default, in which case CambioObraBtnClick runs the
// search itself; an empty text returned means no works was chosen.
std::function<QString(TDMGeneral &dm, QWidget *parent)> TFrmResumenParte::EligeObra;

namespace {

const QString kFormato = QStringLiteral("###,###,##0.00");

QString importe(data::Currency c)
{
    return data::FormatFloat(kFormato, c.toDouble());
}

// A box for one amount. Its minimum width is measured on "999.999.999,99" in the label's font plus
// 12 pixels, so the columns keep their width when the totals change.
QLabel *cifra(QWidget *parent)
{
    auto *l = new QLabel(parent);
    l->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    l->setFrameShape(QFrame::StyledPanel);
    l->setMinimumWidth(QFontMetrics(l->font()).horizontalAdvance(QStringLiteral("999.999.999,99")) + 12);
    return l;
}

QToolButton *boton(QWidget *parent, const char *icono, int fallback, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(IconoTema(QLatin1String(icono), fallback));
    b->setToolTip(hint);
    return b;
}

} // namespace

// Reads the header itself but not the totals, which the caller must give through MuestraTotales.
// The projects come from the caller too, and are fetched again here only when the works changes.
TFrmResumenParte::TFrmResumenParte(TDMGeneral &dm, int numPart, const QVector<ProyectoObra> &proyectos, QWidget *parent)
    : QDialog(parent), m_dm(dm), m_num(numPart)
{
    setObjectName(QStringLiteral("FrmResumenParte"));
    setWindowTitle(QStringLiteral("Resumen del Parte de Obra"));

    NumObra = new QLabel(this);
    NombreObra = new QLabel(this);
    NombreObra->setMinimumWidth(QFontMetrics(font()).horizontalAdvance(QLatin1Char('X')) * 32);
    CambioObraBtn = boton(this, "go-jump", QStyle::SP_ArrowRight, QStringLiteral("Cambiar el parte de obra..."));
    DBText1 = new QLabel(this);
    NumResumPresupCombo = new QComboBox(this);
    NumResumPresupCombo->setMinimumContentsLength(36);
    NumResumPresupCombo->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    FechaLbl = new QLabel(this);
    CambiaFechaBtn = boton(this, "x-office-calendar", QStyle::SP_FileDialogDetailedView, QStringLiteral("Cambiar Fecha del Parte..."));
    NumPartLbl = new QLabel(this);
    TipoBombo = new QComboBox(this);
    TipoBombo->addItems(TiposParte());

    TotMOBCost = cifra(this);
    TotMOBFact = cifra(this);
    TotMatCost = cifra(this);
    TotMatFact = cifra(this);
    TotMAUXCost = cifra(this);
    TotMAUXFact = cifra(this);
    TOTIndCost = cifra(this);
    TotIndFact = cifra(this);
    TOTALCOST = cifra(this);
    TOTALFACT = cifra(this);
    for (QLabel *l : {TOTALCOST, TOTALFACT})
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    DBMemo1 = new QPlainTextEdit(this);
    DBMemo1->setReadOnly(true);
    RecalculoBtn = new QPushButton(IconoTema(QStringLiteral("view-refresh"), QStyle::SP_BrowserReload), QStringLiteral("&Recalculo"), this);
    LiberarBtn = new QPushButton(IconoTema(QStringLiteral("edit-undo"), QStyle::SP_ArrowBack), QStringLiteral("Liberar"), this);
    BitBtn1 = new QPushButton(IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    // Enter in the window presses this button, and so also runs the recalculation in BitBtn1Click
    // when something was changed.
    BitBtn1->setDefault(true);

    auto *cab = new QGridLayout;
    auto fila = [](std::initializer_list<QWidget *> ws) {
        auto *h = new QHBoxLayout;
        for (QWidget *w : ws)
            h->addWidget(w);
        h->addStretch();
        return h;
    };
    cab->addWidget(new QLabel(QStringLiteral("Obra"), this), 0, 0);
    cab->addLayout(fila({NumObra, NombreObra, CambioObraBtn}), 0, 1, 1, 3);
    cab->addWidget(new QLabel(QStringLiteral("Pto."), this), 1, 0);
    cab->addLayout(fila({DBText1, NumResumPresupCombo}), 1, 1, 1, 3);
    cab->addWidget(new QLabel(QStringLiteral("Fecha "), this), 2, 0);
    cab->addLayout(fila({FechaLbl, CambiaFechaBtn}), 2, 1);
    cab->addWidget(new QLabel(QStringLiteral("Num. Parte "), this), 2, 2);
    cab->addLayout(fila({NumPartLbl}), 2, 3);
    cab->addWidget(Etiqueta(QStringLiteral("Tipo"), TipoBombo, this), 3, 0);
    cab->addLayout(fila({TipoBombo}), 3, 1, 1, 3);

    auto *tot = new QGridLayout;
    auto *coste = new QLabel(QStringLiteral("COSTE"), this);
    auto *fact = new QLabel(QStringLiteral("FACTURACION"), this);
    for (QLabel *l : {coste, fact}) {
        l->setAlignment(Qt::AlignCenter);
        l->setStyleSheet(QStringLiteral("font-weight: bold;"));
    }
    tot->addWidget(coste, 0, 1);
    tot->addWidget(fact, 0, 2);
    const std::pair<const char *, std::pair<QLabel *, QLabel *>> filas[] = {
        {"Tot. Mano de Obra", {TotMOBCost, TotMOBFact}},
        {"Tot. Materiales", {TotMatCost, TotMatFact}},
        {"Tot. Med. Auxiliares", {TotMAUXCost, TotMAUXFact}},
        {"Tot. Industriales", {TOTIndCost, TotIndFact}},
        {"TOTAL", {TOTALCOST, TOTALFACT}},
    };
    int r = 1;
    for (const auto &[texto, ls] : filas) {
        tot->addWidget(new QLabel(QString::fromUtf8(texto), this), r, 0);
        tot->addWidget(ls.first, r, 1);
        tot->addWidget(ls.second, r, 2);
        ++r;
    }
    tot->setColumnStretch(3, 1);

    auto *botones = new QHBoxLayout;
    botones->addWidget(RecalculoBtn);
    botones->addWidget(LiberarBtn);
    botones->addStretch();
    botones->addWidget(BitBtn1);

    auto *lay = new QVBoxLayout(this);
    lay->addLayout(cab);
    lay->addLayout(tot);
    lay->addWidget(new QLabel(QStringLiteral("Trabajo Realizado"), this));
    lay->addWidget(DBMemo1, 1);
    lay->addLayout(botones);

    // Has to come first: the project list, the type and the enabled state below are taken from the
    // m_clave and m_fact it fills.
    leeCabecera();
    llenaProyectos(proyectos, m_clave.presup);
    TipoBombo->setCurrentIndex(IndiceTipoParte(m_clave.tipo));
    // An invoiced report keeps its key; only the release is offered.
    for (QWidget *w : std::initializer_list<QWidget *>{CambioObraBtn, NumResumPresupCombo, CambiaFechaBtn, TipoBombo, RecalculoBtn})
        w->setEnabled(!m_fact);
    LiberarBtn->setVisible(m_fact);

    connect(CambiaFechaBtn, &QToolButton::clicked, this, [this] { CambiaFechaBtnClick(); });
    connect(CambioObraBtn, &QToolButton::clicked, this, [this] { CambioObraBtnClick(); });
    // activated fires for a choice by the user only. The setCurrentIndex calls that refill or put
    // back a combo therefore do not start another change of the report.
    connect(NumResumPresupCombo, &QComboBox::activated, this, [this] { NumResumPresupComboExit(); });
    connect(TipoBombo, &QComboBox::activated, this, [this] { TipoBomboExit(); });
    connect(RecalculoBtn, &QPushButton::clicked, this, [this] { RecalculoBtnClick(); });
    connect(LiberarBtn, &QPushButton::clicked, this, [this] { LiberarBtnClick(); });
    // Changing the report's key or figures takes the change level; taking it off its invoice
    // undoes a closed document, as an unlock does.
    for (QAbstractButton *b : std::initializer_list<QAbstractButton *>{CambiaFechaBtn, CambioObraBtn, RecalculoBtn})
        widgets::GuardButton(b, data::Operacion::Modificar);
    widgets::GuardButton(LiberarBtn, data::Operacion::Desbloquear);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { BitBtn1Click(); });
}

// Opens its own table on the reports, so looking up m_num does not move the dataset the caller is
// standing on. If the number is not found, the key, the invoiced mark and the labels stay as they
// were.
void TFrmResumenParte::leeCabecera()
{
    data::Table p(*m_dm.BravonettaGeneral, QStringLiteral("Partes.dbf"));
    p.setIndexFieldNames(QStringLiteral("NUMPART"));
    p.open();
    if (!p.findKey({m_num}))
        return;
    m_clave = claveDe(p, "TIPO");
    m_fact = p.fieldByName(QStringLiteral("FACT")).asBoolean();
    NumObra->setText(m_clave.obra);
    // The names table may be missing or closed; the name is then left empty and the code alone
    // identifies the works.
    NombreObra->setText(m_dm.DenomObras && m_dm.DenomObras->active()
                            ? m_dm.DenomObras->lookup(QStringLiteral("NUMP"), {m_clave.obra}, QStringLiteral("DENOM")).toString()
                            : QString());
    DBText1->setText(m_clave.presup);
    FechaLbl->setText(m_clave.fecha.toString(QStringLiteral("dd/MM/yyyy")));
    NumPartLbl->setText(QString::number(m_num));
    DBMemo1->setPlainText(p.fieldByName(QStringLiteral("DESCTREB")).asString());
}

void TFrmResumenParte::llenaProyectos(const QVector<ProyectoObra> &proyectos, const QString &numPre)
{
    NumResumPresupCombo->clear();
    for (const ProyectoObra &p : proyectos)
        NumResumPresupCombo->addItem(p.denomPre.trimmed(), p.numPre);
    int i = NumResumPresupCombo->findData(numPre);
    // A report can carry a project that is not in the list given. It is added with its number as
    // text: with projects "1" and "2" and a report on "7", "7" becomes the third item and is
    // selected. Without it the combo would show no project. An empty number adds nothing and
    // leaves no selection.
    if (i < 0 && !numPre.trimmed().isEmpty()) {
        NumResumPresupCombo->addItem(numPre, numPre);
        i = NumResumPresupCombo->count() - 1;
    }
    NumResumPresupCombo->setCurrentIndex(i);
    // Makes the popup tall enough for the whole list, and asks for at least one row when it is
    // empty.
    NumResumPresupCombo->setMaxVisibleItems(std::max(1, NumResumPresupCombo->count()));
}

void TFrmResumenParte::MuestraTotales(const TotalesParte &t)
{
    TotMOBCost->setText(importe(t.costePersonal));
    TotMOBFact->setText(importe(t.ventaPersonal));
    TotMatCost->setText(importe(t.costeMaterial));
    TotMatFact->setText(importe(t.ventaMaterial));
    TotMAUXCost->setText(importe(t.costeAuxiliar));
    TotMAUXFact->setText(importe(t.ventaAuxiliar));
    TOTIndCost->setText(importe(t.costeIndustrial));
    TotIndFact->setText(importe(t.ventaIndustrial));
    // Both bottom figures are worked out from the same t as the rows above, so they cannot come
    // from another reading.
    const ResumenTotales r{t};
    TOTALCOST->setText(importe(r.coste()));
    TOTALFACT->setText(importe(r.venta()));
}

// The stored key with only the type taken from its combo; the project stays the stored one. An
// index outside the list, such as -1, keeps the stored type.
ClaveParte TFrmResumenParte::claveSeleccionada() const
{
    ClaveParte c = m_clave;
    const int t = TipoBombo->currentIndex();
    if (t >= 0 && t < ValoresTipoParte().size())
        c.tipo = ValoresTipoParte().at(t);
    return c;
}

// Adds the project shown to claveSeleccionada. A disabled combo or an empty number does not count
// as a choice, and the stored project stays.
ClaveParte TFrmResumenParte::ClaveElegida() const
{
    ClaveParte c = claveSeleccionada();
    const QString presup = NumResumPresupCombo->currentData().toString();
    if (NumResumPresupCombo->isEnabled() && !presup.isEmpty())
        c.presup = presup;
    return c;
}

// The one way a changed key is stored from this window. False means that m_num, m_clave and
// m_cambiado are untouched, so the callers can put their combo back from m_clave.
bool TFrmResumenParte::aplica(const ClaveParte &destino, bool anadeTexto)
{
    CambioClave c;
    RunDataAction([&] { c = CambiaClaveParte(m_dm, m_num, m_clave, destino, anadeTexto); });
    if (!c.aplicado)
        return false;
    // The change may leave the report under another number. It must be taken over before
    // leeCabecera, which searches by m_num, and the totals then use the key just read.
    m_num = c.numParte;
    m_cambiado = true;
    leeCabecera();
    MuestraTotales(TotalesResumenParte(m_dm, m_clave).t);
    return true;
}

void TFrmResumenParte::CambiaFechaBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    // The question starts from today, not from the report's own date.
    QDate fecha = QDate::currentDate();
    if (!InputDate(QStringLiteral("Cambio de fecha del parte"), QStringLiteral("Nueva Fecha:"), fecha) || !fecha.isValid())
        return;
    ClaveParte destino = m_clave;
    destino.fecha = fecha;
    aplica(destino, false);
}

void TFrmResumenParte::CambioObraBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    QString obra;
    if (EligeObra) {
        obra = EligeObra(m_dm, this);
    } else {
        // This combo is never shown; it only carries the codes into the search and the choice
        // back. Its text is cleared first so that the first code in the list is not taken for a
        // choice.
        QComboBox caja;
        works::LlenaCodigosObra(caja, m_dm);
        caja.setCurrentIndex(-1);
        caja.setEditText(QString());
        works::BuscaCodigoObra(this, caja, m_dm);
        obra = works::CodigoObraDeCaja(caja.currentText());
    }
    obra = obra.trimmed();
    // Compared without outer spaces, so picking the same works again is not treated as a change.
    if (obra.isEmpty() || obra == m_clave.obra.trimmed())
        return;
    // The project the report takes in that works: its own number when the works has it, else
    // the first open project; none without a folder or budgets.
    ProyectosParte pp;
    if (!RunDataAction([&] { pp = ProyectosDeParte(m_dm, obra); }))
        return;
    QString presup;
    // For a report on project "3", a works with "1" and "3" keeps "3", and one with "1" and "2"
    // takes "1".
    if (pp.carpeta && !pp.proyectos.isEmpty())
        presup = pp.indice(m_clave.presup) >= 0 ? m_clave.presup : pp.proyectos.first().numPre;
    ClaveParte destino = m_clave;
    destino.obra = obra;
    destino.presup = presup;
    if (!aplica(destino, false))
        return;
    // Done only after the change was stored, so a refused one leaves the old works' projects in
    // the combo. The enabled state is worked out again because the new works may have projects
    // where the old one had none, or the reverse.
    llenaProyectos(pp.proyectos, presup);
    NumResumPresupCombo->setEnabled(pp.carpeta && !pp.proyectos.isEmpty() && !m_fact);
    TipoBombo->setCurrentIndex(IndiceTipoParte(m_clave.tipo));
}

void TFrmResumenParte::NumResumPresupComboExit()
{
    if (Seleccion)
        return;
    const QString presup = NumResumPresupCombo->currentData().toString();
    // Choosing the project already stored also fires activated, and must not count as a change.
    if (presup == m_clave.presup)
        return;
    ClaveParte destino = m_clave;
    destino.presup = presup;
    // The change was not stored, so the combo goes back to the project the report still has.
    if (!aplica(destino, false))
        NumResumPresupCombo->setCurrentIndex(NumResumPresupCombo->findData(m_clave.presup));
}

void TFrmResumenParte::TipoBomboExit()
{
    if (Seleccion)
        return;
    const ClaveParte destino = claveSeleccionada();
    if (destino.tipo == m_clave.tipo)
        return;
    // The only change that passes true for anadeTexto; date, works and project pass false.
    if (!aplica(destino, true))
        TipoBombo->setCurrentIndex(IndiceTipoParte(m_clave.tipo));
}

void TFrmResumenParte::RecalculoBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    if (Seleccion)
        return;
    // Holds the wait cursor until the method returns, by whichever path.
    HourglassGuard hourglass;
    TotalesParte t;
    // The figures are replaced only when the recalculation worked; otherwise the earlier ones stay
    // on view.
    if (RunDataAction([&] { t = RecalculaParte(m_dm, m_num, claveSeleccionada()); }))
        MuestraTotales(t);
}

void TFrmResumenParte::LiberarBtnClick()
{
    if (!widgets::Require(this, data::Operacion::Desbloquear))
        return;
    bool liberado = false;
    RunDataAction([&] { liberado = LiberaParteFactura(m_dm, m_num); });
    // Stays false both when the release fails and when it is not carried out, and the window then
    // remains open. A release closes it directly, without the recalculation of BitBtn1Click.
    if (liberado) {
        m_cambiado = true;
        accept();
    }
}

void TFrmResumenParte::BitBtn1Click()
{
    // Changes are stored one by one as they are made, and the recalculation is left until here.
    // Its result is not shown because the window closes.
    if (m_cambiado && !Seleccion) {
        TotalesParte t;
        RunDataAction([&] { t = RecalculaParte(m_dm, m_num, claveSeleccionada()); });
    }
    accept();
}

void TFrmResumenParte::keyPressEvent(QKeyEvent *e)
{
    // Closing this way undoes nothing: what aplica stored stays stored, and m_cambiado still
    // reports it to the caller.
    if (e->key() == Qt::Key_Escape) {
        reject();
        return;
    }
    QDialog::keyPressEvent(e);
}

namespace workreports {

// Needs a current record that is already stored, as the window looks it up by number. A closed or
// empty dataset, or a row still being inserted, returns the result untouched without opening
// anything.
ResultadoResumen MuestraResumenParte(QWidget *parent, TDMGeneral &dm, const OrigenResumen &origen)
{
    ResultadoResumen r;
    data::Dataset &partes = *dm.Partes;
    if (!partes.active() || partes.isEmpty() || partes.state() == data::DatasetState::Insert)
        return r;
    const int num = partes.fieldByName(QStringLiteral("NUMPART")).asInteger();
    TFrmResumenParte w(dm, num, origen.proyectos, parent);
    // Set before exec, because the handlers look at it when they run and not when they are
    // connected.
    w.Seleccion = origen.seleccion;
    w.MuestraTotales(TotalesResumenParte(dm, w.Clave(), origen.totales).t);
    // Only ever disables. Enabling here would open the project of an invoiced report, which the
    // constructor has locked.
    if (!origen.proyectoActivo)
        w.NumResumPresupCombo->setEnabled(false);
    r.aceptado = w.exec() == QDialog::Accepted;
    r.cambiado = w.Cambiado();
    // Read back from the window, since a change of key can have given the report another number
    // than num.
    r.numParte = w.NumParte();
    r.clave = w.Clave();
    // In selection mode nothing was applied: the caller takes the key the selectors show.
    if (w.Seleccion && r.aceptado)
        r.clave = w.ClaveElegida();
    // The caller goes on with the report as it now is.
    if (partes.active() && !partes.editing()) {
        // Skipped while the dataset is being edited. If the report went from number 120 to 121,
        // the refreshed dataset may still stand on 120, and it is then placed by the new key.
        partes.refresh();
        if (partes.fieldByName(QStringLiteral("NUMPART")).asInteger() != r.numParte)
            situaEnClave(partes, r.clave);
    }
    return r;
}

} // namespace workreports
