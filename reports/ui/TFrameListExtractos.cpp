/*
 * One panel serves three account listings, and Tag says which. Proveedores() works out from Tag,
 * and for type 16 from the combo, whether accounts are suppliers or clients; the code tables, the
 * searches, the category box and the account letter all follow from it. Tag must therefore be set
 * before Inicia, which shows or hides boxes and loads the lists by it. Accion then turns the
 * controls into options and a contact filter, and the callback given to Ejecuta passes them to
 * PreparaListadoContactos, which reports its progress to the label and the bar.
 */
#include "reports/ui/TFrameListExtractos.h"
#include "xbase/FilterText.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "reports/AccountReportRows.h"
#include "reports/ReportRows.h"
#include "reports/TDMInformes.h"
#include "works/ui/TFrmFichaObra.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QVBoxLayout>

namespace {

// A list of `campoTexto` of `fichero` in that order, each item carrying its `campoValor`.
void cargaLista(QComboBox *c, const QString &fichero, const char *campoValor, const char *campoTexto, bool conVacio)
{
    // Inicia may run more than once; without clearing, the items would be repeated.
    c->clear();
    if (conVacio)
        c->addItem(QString(), QString());
    // With no database the combo gets no rows. Its currentData() then converts to an empty text,
    // which Accion treats as no condition.
    if (!DMGeneral || !DMGeneral->BravonettaGeneral)
        return;
    const reports::Rows rows = reports::readRows(*DMGeneral->BravonettaGeneral, fichero,
                                                 {QLatin1String(campoValor), QLatin1String(campoTexto)}, {});
    // Row numbers are sorted instead of the rows, since values are read by row number. The sort is
    // stable, so equal captions keep their file order: captions B, A, A in rows 0, 1, 2 give the
    // order 1, 2, 0.
    std::vector<size_t> orden;
    for (size_t r = 0; r < rows.rows.size(); ++r)
        orden.push_back(r);
    std::stable_sort(orden.begin(), orden.end(),
                     [&](size_t a, size_t b) { return rows.s(a, campoTexto) < rows.s(b, campoTexto); });
    for (size_t r : orden)
        c->addItem(rows.s(r, campoTexto), rows.s(r, campoValor));
}

} // namespace

TFrameListExtractos::TFrameListExtractos(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FrameListExtractos"));
    auto *v = new QVBoxLayout(this);
    ClienteLbl = new QLabel(this);
    ClienteLbl->hide();
    v->addWidget(ClienteLbl);

    TipoCuentaGrp = new QGroupBox(QStringLiteral(" Tipo de Cuenta "), this);
    auto *tl = new QHBoxLayout(TipoCuentaGrp);
    TipoCuentaCombo = new QComboBox(TipoCuentaGrp);
    TipoCuentaCombo->addItems({QStringLiteral("Proveedores"), QStringLiteral("Clientes")});
    tl->addWidget(TipoCuentaCombo);
    TipoCuentaGrp->hide();
    v->addWidget(TipoCuentaGrp);

    v->addWidget(reports::GrupoFechas(this, DesdeFecha, HastaFecha));

    auto *cont = new QGroupBox(QStringLiteral(" Listado de Contactos "), this);
    auto *cl = new QGridLayout(cont);
    const reports::CajaCodigo d = reports::CajaCodigo::crea(cont, cl, 0, QStringLiteral("&Desde "), 5, true);
    const reports::CajaCodigo h = reports::CajaCodigo::crea(cont, cl, 1, QStringLiteral("&Hasta"), 5, true);
    DesdeEdt = d.edit;
    HastaEdt = h.edit;
    NomDesde = d.nombre;
    NomHasta = h.nombre;
    // Codes are looked up among the kind of account the frame lists.
    reports::ReglasCodigo reglas;
    // The rules ask Proveedores() each time they run, not once here, because Tag and the combo can
    // change after construction.
    reglas.nombre = [this](const QString &c) {
        return Proveedores() ? reports::NombreEnTabla(QStringLiteral("Proveedor.DBF"), "CODI", "NOM", c)
                             : reports::NombreEnTabla(QStringLiteral("Clientes.DBF"), "CODI", "NOM", c);
    };
    reglas.busca = [this](QWidget *parent) -> QVariant {
        if (Proveedores()) {
            // The purchases module's own supplier search is preferred; the plain table search
            // stands in when none is installed.
            const auto &busca = core::servicios().compras.buscaProveedor;
            return busca ? busca(parent)
                         : reports::BuscaEnTabla(parent, QStringLiteral("Búsqueda de Proveedores"), QStringLiteral("Proveedor.DBF"),
                                                 "CODI", "NOM");
        }
        const QString c = DMGeneral ? BuscaClienteDialogo(*DMGeneral, parent) : QString();
        // An empty code becomes an invalid QVariant, so that no choice is not passed on as a code.
        return c.isEmpty() ? QVariant() : QVariant(c);
    };
    reglas.noExiste = [this] {
        return Proveedores() ? QStringLiteral("El proveedor NO existe") : QStringLiteral("El Cliente NO existe");
    };
    // Each box is connected with the other as its partner, hence the two calls with the arguments
    // swapped.
    auto conecta = [&](const reports::CajaCodigo &a, const reports::CajaCodigo &b) { reports::ConectaCodigo(this, a, b, reglas); };
    conecta(d, h);
    conecta(h, d);
    ProgresCalcul = new QProgressBar(cont);
    ProgresCalcul->setTextVisible(false);
    ProgresCalcul->setMaximumHeight(8);
    cl->addWidget(ProgresCalcul, 2, 0, 1, 4);
    v->addWidget(cont);

    auto *fp = new QGroupBox(this);
    auto *fpl = new QGridLayout(fp);
    FormaPagoChk = new QCheckBox(QStringLiteral("Forma de Pago"), fp);
    FormaPagoCombo = new QComboBox(fp);
    // Starts disabled to match its unticked check box; the toggled connection below keeps the two
    // in step.
    FormaPagoCombo->setEnabled(false);
    SaldoNoCeroChk = new QCheckBox(QStringLiteral("Listar sólo saldo <> 0"), fp);
    SaldoNoCeroChk->setChecked(true);
    fpl->addWidget(FormaPagoChk, 0, 0);
    fpl->addWidget(FormaPagoCombo, 1, 0);
    fpl->addWidget(SaldoNoCeroChk, 2, 0);
    connect(FormaPagoChk, &QCheckBox::toggled, FormaPagoCombo, &QWidget::setEnabled);
    v->addWidget(fp);

    auto *emp = new QGroupBox(QStringLiteral(" Empresa "), this);
    auto *el = new QVBoxLayout(emp);
    EmpresaCombo = new QComboBox(emp);
    el->addWidget(EmpresaCombo);
    v->addWidget(emp);

    CategoriaGrp = new QGroupBox(this);
    auto *catl = new QVBoxLayout(CategoriaGrp);
    CategoriaChk = new QCheckBox(QStringLiteral("Categoría de Contactos"), CategoriaGrp);
    CategoriaCombo = new QComboBox(CategoriaGrp);
    CategoriaCombo->setEnabled(false);
    catl->addWidget(CategoriaChk);
    catl->addWidget(CategoriaCombo);
    connect(CategoriaChk, &QCheckBox::toggled, CategoriaCombo, &QWidget::setEnabled);
    v->addWidget(CategoriaGrp);
    v->addStretch();

    // Connected last on purpose: adding items to the empty combo changes its index, and the
    // handler uses boxes that did not exist at that point. A change of kind reloads both limits,
    // because codes of one table mean nothing in the other.
    connect(TipoCuentaCombo, &QComboBox::currentIndexChanged, this, [this] {
        CategoriaGrp->setVisible(Proveedores());
        cargaCodigos();
    });
}

// For type 16 only index 1 means clients, so an unset index (-1) counts as suppliers. For the
// other types the combo is ignored: 11 gives clients, and any other value suppliers.
bool TFrameListExtractos::Proveedores() const
{
    if (Tag == 16)
        return TipoCuentaCombo->currentIndex() != 1;
    return Tag != 11;
}

// Sets the range to the whole table and overwrites what was typed, so it is called only when the
// frame starts or the kind of account changes.
void TFrameListExtractos::cargaCodigos()
{
    const QPair<QString, QString> c = reports::PrimerYUltimoCodigo(
        Proveedores() ? QStringLiteral("Proveedor.DBF") : QStringLiteral("Clientes.DBF"), "CODI");
    DesdeEdt->setText(c.first);
    HastaEdt->setText(c.second);
}

void TFrameListExtractos::Inicia()
{
    TipoCuentaGrp->setVisible(Tag == 16);
    // The combo's handler does not run for types 10 and 11, so the category box has to be set here
    // too.
    CategoriaGrp->setVisible(Proveedores());
    cargaLista(FormaPagoCombo, QStringLiteral("FPAGO.DBF"), "CODIGO", "DESC", false);
    cargaLista(CategoriaCombo, QStringLiteral("Categorias.dbf"), "CATEG", "DESCRIP", false);
    EmpresaCombo->clear();
    // The blank first item carries an empty number, which leaves the listing without a company
    // condition. Companies follow in file order, not sorted as in cargaLista.
    EmpresaCombo->addItem(QString(), QString());
    if (DMGeneral && DMGeneral->BravonettaGeneral) {
        const reports::Rows emp = reports::readRows(*DMGeneral->BravonettaGeneral, QStringLiteral("Config.DBF"),
                                                    {QStringLiteral("NUMERO"), QStringLiteral("NOMBRE")}, {});
        for (size_t r = 0; r < emp.rows.size(); ++r)
            EmpresaCombo->addItem(emp.s(r, "NOMBRE"), emp.s(r, "NUMERO"));
    }
    cargaCodigos();
    reports::PonFecha(DesdeFecha, QDate(QDate::currentDate().year(), 1, 1));
    reports::PonFecha(HastaFecha, QDate::currentDate());
}

void TFrameListExtractos::Accion(int tag)
{
    reports::OpcionesSaldos op;
    op.tipCuen = Proveedores() ? QStringLiteral("P") : QStringLiteral("C");
    op.desdeCodigo = DesdeEdt->text();
    op.hastaCodigo = HastaEdt->text();
    op.numEmp = EmpresaCombo->currentData().toString();
    // The combo keeps its selection while disabled, so the tick decides and not the combo's value.
    if (FormaPagoChk->isChecked())
        op.formaPago = FormaPagoCombo->currentData().toString();
    // The kind is tested as well because the category box keeps its tick when hidden: ticked under
    // "Proveedores" and then switched to "Clientes", it must not filter clients.
    if (Proveedores() && CategoriaChk->isChecked())
        op.categoria = CategoriaCombo->currentData().toString();
    op.desde = reports::FechaDe(DesdeFecha);
    op.soloSaldoNoCero = SaldoNoCeroChk->isChecked();
    // The contacts of the selection: the code range, and the payment method and category asked.
    reports::VistaContactos vista;
    // Gathered in a list so that " AND " appears only between two conditions: with one, the filter
    // is that condition alone, and with none it is empty.
    QStringList condiciones;
    if (!op.formaPago.trimmed().isEmpty())
        condiciones << QString::fromStdString(xbase::filterEquals("FPAGO", op.formaPago.trimmed().toStdString()));
    if (!op.categoria.trimmed().isEmpty())
        condiciones << QString::fromStdString(xbase::filterEquals("CATEG", op.categoria.trimmed().toStdString()));
    vista.filtro = condiciones.join(QStringLiteral(" AND "));
    const QString desde = op.desdeCodigo.trimmed(), hasta = op.hastaCodigo.trimmed();
    // The code range is tested by a function, apart from the filter text. It captures the trimmed
    // limits by value, so it does not depend on the edit boxes or on this call's locals.
    vista.acepta = [desde, hasta](const QString &codigo) { return reports::EntreLimites(codigo, desde, hasta); };
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &rep) {
        ClienteLbl->show();
        return reports::PreparaListadoContactos(g, inf, rep, op, vista, [this](const QString &cuenta, int hechas, int total) {
            ClienteLbl->setText(cuenta);
            // The maximum goes first, because QProgressBar ignores a value outside its range.
            ProgresCalcul->setMaximum(total);
            ProgresCalcul->setValue(hechas);
            // Paints at once; a plain update would wait for the event loop, which the running
            // calculation may be holding up.
            ClienteLbl->repaint();
        });
    });
}
