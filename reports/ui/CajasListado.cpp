/*
 * Builds the code boxes, the date interval and the works-and-budget group of the listing frames,
 * and wires what they do while the user types. A ReglasCaja gathers what differs between kinds of
 * code, and ConectaCaja turns it into handlers: the name is looked up at each change of the text,
 * and the code is completed and checked when the box is left. The group structs hold plain
 * pointers to widgets that Qt parents own, so copies of a struct, as the lambdas take, act on the
 * same widgets. Look-ups depend on the global DMGeneral, and where it is tested for null the
 * result is an empty or missing value.
 */
#include "reports/ui/CajasListado.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/ReportRows.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "workreports/Personal.h"
#include "works/ProyectosObra.h"
#include "works/ui/EligeObra.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QRadioButton>
#include <QShortcut>
#include <QToolButton>
#include <QVBoxLayout>

namespace reports {

// Pads only a text shorter than `longitud`: with 5, "12" becomes "00012", while an empty text or
// one already long enough comes back merely trimmed.
QString CompletaCodigo(const QString &texto, int longitud, bool soloNumeros)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() >= longitud)
        return t;
    // The conversion serves only as a test, its value is dropped. "A12" fails it and comes back
    // unpadded. At the length of 15 used for materials, a text reaching this point has at most 14
    // characters, so a run of digits cannot overflow the conversion.
    if (soloNumeros) {
        bool numero = false;
        t.toLongLong(&numero);
        if (!numero)
            return t;
    }
    return core::PadZeros(t, longitud);
}

// The lambdas keep their own copies of `reglas` and of the widget pointers, so the caller's
// structs may be temporaries. `owner` is the context of the connections, which end when it is
// destroyed, and the parent given to the look-up.
void ConectaCaja(QWidget *owner, const CajaCodigo &caja, const ReglasCaja &reglas)
{
    QLineEdit *edit = caja.edit;
    QLabel *nombre = caja.nombre;
    QObject::connect(edit, &QLineEdit::textChanged, owner, [=](const QString &texto) {
        // The text is looked up as typed, before any padding. When the handler below puts the
        // completed code in the box, this one runs again and shows the name of that code.
        const QString t = texto.trimmed();
        const std::optional<QString> n = t.isEmpty() ? std::nullopt : reglas.nombre(t);
        nombre->setText(n.value_or(QString()));
        nombre->setToolTip(n.value_or(QString()));
        nombre->setVisible(!t.isEmpty());
    });
    // The message box takes the focus away, which would leave the box a second time.
    auto comprobando = std::make_shared<bool>(false);
    // The flag lives behind a shared pointer because the lambda captures by value and is not
    // mutable: the outer call and the one nested under the message box must see the same bool.
    QObject::connect(edit, &QLineEdit::editingFinished, owner, [=] {
        if (*comprobando || edit->text().trimmed().isEmpty())
            return;
        *comprobando = true;
        const QString codigo = reglas.completa(edit->text());
        if (codigo != edit->text())
            edit->setText(codigo);
        // The completed code is the one checked and shown in the message, not the text as typed.
        if (!reglas.nombre(codigo)) {
            data::prompt().error(reglas.noExiste(codigo), reglas.titulo);
            // Clearing also hides the name through textChanged. An empty box passes the first test
            // of this handler, so the user can then leave it without giving a code.
            edit->clear();
            edit->setFocus();
        }
        *comprobando = false;
    });
    auto busca = [=] {
        const QVariant elegido = reglas.busca(owner);
        // A cancelled look-up leaves the typed text alone. A chosen code is not checked here: the
        // focus returns to the box, and leaving it runs the usual check.
        if (elegido.isValid())
            edit->setText(elegido.toString().trimmed());
        edit->setFocus();
    };
    QObject::connect(caja.boton, &QToolButton::clicked, owner, busca);
}

QString LlenaPresupuestosObra(const QString &codigo, QComboBox &presupuestos, QLabel &denom)
{
    // Emptying and filling the combo would emit currentIndexChanged along the way. With the
    // signals held back, the caller must refresh whatever depends on the chosen budget, as
    // cargaPresupuestos does.
    const QSignalBlocker quiet(&presupuestos);
    presupuestos.clear();
    QString nombre;
    // Only a text of exactly 8 characters is searched for in the register, so a half-typed code
    // costs no look-up and leaves both the folder and the name empty.
    const QString carpeta = DMGeneral && codigo.size() == 8 ? works::CarpetaDeCodigoObra(*DMGeneral, codigo, &nombre) : QString();
    denom.setText(nombre);
    denom.setVisible(!codigo.isEmpty());
    // The folder is returned even when it is not on the disk; the combo then stays empty.
    if (carpeta.isEmpty() || !QDir(carpeta).exists())
        return carpeta;
    bool accBase = false;
    // DMGeneral cannot be null here, since the folder is only filled in when it is set.
    TDMGeneral *dm = DMGeneral;
    if (dm->Configuracion && dm->Configuracion->active() && !dm->Configuracion->isEmpty())
        if (const data::Field *f = dm->Configuracion->findField(QStringLiteral("ACCBASE")))
            accBase = f->asBoolean();
    try {
        // A budget passes with an empty state or "D", and number "0000" passes whatever its state.
        // The number goes in as item data, which is where cargaPresupuestos reads it from.
        for (const works::ProyectoObra &p : works::LeeProyectosObra(carpeta, codigo, nombre, accBase))
            // Annulled and invoiced budgets are not offered.
            if (p.estat.isEmpty() || p.estat == QLatin1String("D") || p.numpre == QLatin1String("0000"))
                presupuestos.addItem(p.denompre, p.numpre);
    } catch (const std::exception &) {
        // A works folder that cannot be read offers no budget; the listing still runs on the works.
    }
    return carpeta;
}

QGroupBox *ParDeCodigos(QWidget *owner, QWidget *parent, const QString &titulo, int longitud, const ReglasCaja &reglas,
                        QLineEdit *&desde, QLineEdit *&hasta, QLabel *&nomDesde, QLabel *&nomHasta)
{
    auto *grupo = new QGroupBox(titulo, parent);
    auto *l = new QGridLayout(grupo);
    const CajaCodigo d = CajaCodigo::crea(grupo, l, 0, QStringLiteral("Desde "), longitud, false);
    const CajaCodigo h = CajaCodigo::crea(grupo, l, 1, QStringLiteral("Hasta "), longitud, false);
    ConectaCaja(owner, d, reglas);
    ConectaCaja(owner, h, reglas);
    desde = d.edit;
    hasta = h.edit;
    nomDesde = d.nombre;
    nomHasta = h.nombre;
    // Both names are the same in each group made here, so in a frame with several groups a search
    // by object name has to start from the group.
    desde->setObjectName(QStringLiteral("Desde"));
    hasta->setObjectName(QStringLiteral("Hasta"));
    return grupo;
}

QGroupBox *ParTrabajadores(QWidget *owner, QWidget *parent, QLineEdit *&desde, QLineEdit *&hasta, QLabel *&nomDesde,
                           QLabel *&nomHasta)
{
    // The length of 5 must match the one ReglasTrabajador completes to, or completed codes would
    // not fit the box.
    return ParDeCodigos(owner, parent, QStringLiteral(" Selección de Personal "), 5, ReglasTrabajador(), desde, hasta,
                        nomDesde, nomHasta);
}

QButtonGroup *Radios(QWidget *owner, QGroupBox *g, const QStringList &textos, int marcado, bool vertical)
{
    auto *grupo = new QButtonGroup(owner);
    QBoxLayout *l = vertical ? static_cast<QBoxLayout *>(new QVBoxLayout(g)) : new QHBoxLayout(g);
    for (int i = 0; i < textos.size(); ++i) {
        auto *r = new QRadioButton(textos[i], g);
        // The id is the position in `textos`, so the group's checkedId() can be used directly as
        // the option's number.
        grupo->addButton(r, i);
        l->addWidget(r);
    }
    l->addStretch();
    // `marcado` must be a position within `textos`: button() gives null for any other id.
    grupo->button(marcado)->setChecked(true);
    return grupo;
}

QDateEdit *CajaDia(QWidget *parent)
{
    auto *e = new DateEdit(parent);
    e->setCalendarPopup(true);
    e->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    return e;
}

IntervaloListado IntervaloListado::crea(QWidget *owner, QWidget *parent)
{
    IntervaloListado i;
    i.grupo = new QGroupBox(parent);
    auto *fl = new QGridLayout(i.grupo);
    i.activo = new QCheckBox(QStringLiteral("Intervalo de Fechas "), i.grupo);
    fl->addWidget(i.activo, 0, 0, 1, 2);
    widgets::FormRows filas(nullptr, i.grupo, fl, 0, 1);
    i.desde = filas.AddDate(QStringLiteral("Desde ")).edit;
    i.hasta = filas.AddDate(QStringLiteral("Hasta")).edit;
    // The start stays where the date limit put it.
    auto activas = [i] {
        // Being ticked is not enough for the start date: aplicaLimite disables the check box, and
        // that is what keeps the start closed if this runs afterwards.
        i.desde->setEnabled(i.activo->isChecked() && i.activo->isEnabled());
        i.hasta->setEnabled(i.activo->isChecked());
    };
    QObject::connect(i.activo, &QCheckBox::toggled, owner, activas);
    // A new check box emits no toggled signal, so the first state of the dates is set by hand.
    activas();
    return i;
}

void IntervaloListado::aplicaLimite() const
{
    const std::optional<QDate> limite = FechaLimiteUsuario();
    if (!limite)
        return;
    activo->setChecked(true);
    activo->setEnabled(false);
    desde->setMinimumDate(*limite);
    desde->setDate(*limite);
    // Ticking the box above ran the toggled handler while the box was still enabled, which opened
    // the start date; it has to be closed again here, after that.
    desde->setEnabled(false);
}

namespace {

void activaPresupuestos(const CajaObraListado &c)
{
    // Called after either input changes: the "Todas las SubObras " box or the number of budgets in
    // the combo.
    const bool activos = !c.todas->isChecked() && c.presupuestos->count() > 0;
    for (QWidget *w : {static_cast<QWidget *>(c.presupLbl), static_cast<QWidget *>(c.numero), static_cast<QWidget *>(c.presupuestos)})
        w->setEnabled(activos);
}

void cargaPresupuestos(const CajaObraListado &c)
{
    LlenaPresupuestosObra(c.codigoObra(), *c.presupuestos, *c.denom);
    // The filling was silent, so the number is brought up to date here. The first budget added
    // becomes the current one; with none, the item data is invalid and the text empty.
    c.numero->setText(c.presupuestos->currentData().toString());
    c.numero->setVisible(c.presupuestos->count() > 0);
    activaPresupuestos(c);
}

} // namespace

CajaObraListado CajaObraListado::crea(QWidget *owner, QWidget *parent)
{
    CajaObraListado c;
    c.grupo = new QGroupBox(QStringLiteral(" Código de Obra "), parent);
    auto *og = new QGridLayout(c.grupo);
    c.obra = new QComboBox(c.grupo);
    QToolButton *buscaObra = works::BotonBuscaObras(c.grupo);
    c.denom = new QLabel(c.grupo);
    c.denom->hide();
    c.presupLbl = new QLabel(QStringLiteral("Pto. "), c.grupo);
    c.presupuestos = new QComboBox(c.grupo);
    c.presupuestos->setMinimumContentsLength(30);
    c.numero = new QLabel(c.grupo);
    c.numero->hide();
    c.todas = new QCheckBox(QStringLiteral("Todas las SubObras "), c.grupo);
    c.noActivas = new QCheckBox(QStringLiteral("Incluir Obras No Activas"), c.grupo);
    og->addWidget(c.obra, 0, 0);
    og->addWidget(buscaObra, 0, 1);
    og->addWidget(c.denom, 0, 2, 1, 3);
    og->addWidget(c.presupLbl, 1, 0, Qt::AlignRight);
    og->addWidget(c.presupuestos, 1, 1, 1, 3);
    og->addWidget(c.numero, 1, 4);
    og->addWidget(c.todas, 2, 0, 1, 2);
    og->addWidget(c.noActivas, 2, 2, 1, 3);
    og->setColumnStretch(3, 1);

    // The lambdas copy the struct as it stands, so they must come after all its pointers are set.
    QObject::connect(c.todas, &QCheckBox::toggled, owner, [c] { activaPresupuestos(c); });
    QObject::connect(c.presupuestos, &QComboBox::currentIndexChanged, owner, [c] {
        c.numero->setText(c.presupuestos->currentData().toString());
        c.numero->setVisible(!c.presupuestos->currentText().isEmpty());
    });
    // Runs at each change of the text, so the budgets of one works disappear as soon as its code
    // is altered.
    QObject::connect(c.obra, &QComboBox::editTextChanged, owner, [c] { cargaPresupuestos(c); });
    auto buscaObras = [owner, obra = c.obra] {
        if (DMGeneral)
            works::BuscaCodigoObra(owner, *obra, *DMGeneral);
    };
    QObject::connect(buscaObra, &QToolButton::clicked, owner, buscaObras);
    // The focus is in the combo's inner editor, a child widget, hence this context. It also
    // confines F3 to the works box, leaving the key free for other boxes of the window.
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), c.obra, nullptr, nullptr, Qt::WidgetWithChildrenShortcut);
    QObject::connect(f3, &QShortcut::activated, owner, buscaObras);
    activaPresupuestos(c);
    return c;
}

void CajaObraListado::inicia(const QString &codigo) const
{
    {
        // Filling the list and setting the text would each reload the budgets. They are loaded
        // once instead, after the blocker has gone out of scope.
        const QSignalBlocker quiet(obra);
        if (DMGeneral && DMGeneral->ObrasAux)
            works::LlenaCodigosObra(*obra, *DMGeneral);
        obra->setEditText(codigo);
    }
    cargaPresupuestos(*this);
}

QString CajaObraListado::codigoObra() const
{
    return works::CodigoObraDeCaja(obra->currentText());
}

// The flag changes more than the message: with it only numbers are padded to 15, so "A12" stays as
// typed; without it "A12" gets twelve zeros in front.
ReglasCaja ReglasMaterial(bool codigoEnMensaje)
{
    ReglasCaja r;
    r.nombre = [](const QString &c) { return NombreEnTabla(QStringLiteral("Materiales.dbf"), "CODI", "DESCRIPCIO", c); };
    if (codigoEnMensaje) {
        r.completa = [](const QString &t) { return CompletaCodigo(t, 15, true); };
        r.noExiste = [](const QString &c) { return QStringLiteral("El código de Material (") + c + QStringLiteral(") no existe"); };
    } else {
        r.completa = [](const QString &t) { return CompletaCodigo(t, 15); };
        r.noExiste = [](const QString &) { return QStringLiteral("El código de Material no existe"); };
    }
    r.titulo = QStringLiteral("Error de Datos");
    r.busca = [](QWidget *parent) {
        return BuscaEnTabla(parent, QStringLiteral("Búsqueda de Materiales"), QStringLiteral("Materiales.dbf"), "CODI",
                            "DESCRIPCIO");
    };
    return r;
}

ReglasCaja ReglasFamilia()
{
    ReglasCaja r;
    r.nombre = [](const QString &c) { return NombreEnTabla(QStringLiteral("Familias.dbf"), "CODI", "DESC", c); };
    r.completa = [](const QString &t) { return CompletaCodigo(t, 3); };
    r.noExiste = [](const QString &) { return QStringLiteral("El código de Familia no existe"); };
    r.titulo = QStringLiteral("Error de Datos");
    r.busca = [](QWidget *parent) {
        return BuscaEnTabla(parent, QStringLiteral("Búsqueda de Familias"), QStringLiteral("Familias.dbf"), "CODI", "DESC");
    };
    return r;
}

// A subfamily is looked up by its own CODI alone, padded to 3 characters; no family takes part in
// the search.
ReglasCaja ReglasSubfamilia()
{
    ReglasCaja r;
    r.nombre = [](const QString &c) { return NombreEnTabla(QStringLiteral("SubFamilias.dbf"), "CODI", "DESC", c); };
    r.completa = [](const QString &t) { return CompletaCodigo(t, 3); };
    r.noExiste = [](const QString &) { return QStringLiteral("El código de SubFamilia no existe"); };
    r.titulo = QStringLiteral("Error de datos");
    r.busca = [](QWidget *parent) {
        return BuscaEnTabla(parent, QStringLiteral("Búsqueda de Subfamilias"), QStringLiteral("SubFamilias.dbf"), "CODI",
                            "DESC");
    };
    return r;
}

ReglasCaja ReglasTrabajador()
{
    ReglasCaja r;
    // The return type is spelled out because nullopt and a name would not deduce to one type. The
    // name is put together from three fields, which is why NombreEnTabla is not used as for the
    // other codes.
    r.nombre = [](const QString &c) -> std::optional<QString> {
        if (!DMGeneral || !DMGeneral->BravonettaGeneral)
            return std::nullopt;
        const Rows rows = readRows(*DMGeneral->BravonettaGeneral, QStringLiteral("Personal.dbf"),
                                   {QStringLiteral("CODI"), QStringLiteral("NOM"), QStringLiteral("LLIN1"), QStringLiteral("LLIN2")},
                                   {}, "CODI", c.trimmed());
        if (rows.rows.empty())
            return std::nullopt;
        return workreports::NombreCompleto(rows.s(0, "NOM"), rows.s(0, "LLIN1"), rows.s(0, "LLIN2"));
    };
    r.completa = [](const QString &t) { return CompletaCodigo(t, 5); };
    r.noExiste = [](const QString &) { return QStringLiteral("El trabajador no existe"); };
    r.titulo = QStringLiteral("Error de Datos");
    r.busca = [](QWidget *parent) -> QVariant {
        if (!DMGeneral || !DMGeneral->BravonettaGeneral)
            return {};
        data::Table t(*DMGeneral->BravonettaGeneral, QStringLiteral("Personal.dbf"));
        t.open();
        return BuscaCodigo(parent, QStringLiteral("Búsqueda de Personal"), t,
                           GridColumns({{"CODI", 6, "CODIGO"}, {"LLIN1", 20, "1er. APELLIDO"}, {"LLIN2", 20, "2º APELLIDO"},
                                        {"NOM", 25, "NOMBRE"}}),
                           QStringLiteral("CODI"), QStringLiteral("LLIN1;LLIN2;NOM"));
    };
    return r;
}

} // namespace reports

// The public pointers are aliases of the widgets in m_obra and m_fechas, not widgets of their own.
// The works box is not filled nor the date limit applied here: that takes calls to inicia and
// aplicaLimite.
TFrameListadoObra::TFrameListadoObra(QWidget *parent)
    : TFrameListado(parent), m_obra(reports::CajaObraListado::crea(this, this)),
      m_fechas(reports::IntervaloListado::crea(this, this))
{
    ObraOrigenEdt = m_obra.obra;
    DenomObraOrigen = m_obra.denom;
    PresupLbl = m_obra.presupLbl;
    NumPresupCombo = m_obra.presupuestos;
    TodasChk = m_obra.todas;
    NoActivasChk = m_obra.noActivas;
    FechasChk = m_fechas.activo;
    DesdeFecha = m_fechas.desde;
    HastaFecha = m_fechas.hasta;
}
