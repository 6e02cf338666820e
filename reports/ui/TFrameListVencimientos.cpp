/*
 * Builds the form for a listing of supplier due dates and turns its boxes into one options record
 * for the report. The constructor lays out the date, supplier and bank boxes and wires each code
 * box to its table; Inicia then fills them, and that filling runs the same name look-ups as typing
 * does. Accion reads the boxes into the options first, and the callback it gives to Ejecuta
 * prepares the rows and hands them over in TDMInformes.
 */
#include "reports/ui/TFrameListVencimientos.h"

#include "core/Servicios.h"
#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "reports/AccountReportRows.h"
#include "reports/ReportRows.h"
#include "reports/TDMInformes.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

reports::ReglasCodigo reglasProveedor()
{
    // ceros and nombresJuntos stay true for suppliers: a typed 7 becomes 00007 on leaving the box,
    // and the two names hide together.
    reports::ReglasCodigo r;
    r.nombre = [](const QString &c) { return reports::NombreEnTabla(QStringLiteral("Proveedor.DBF"), "CODI", "NOM", c); };
    r.noExiste = [] { return QStringLiteral("El proveedor NO existe"); };
    r.busca = [](QWidget *parent) {
        // The purchases service may supply its own supplier search; when that function is empty,
        // the plain code and name dialog over the table is used.
        const auto &busca = core::servicios().compras.buscaProveedor;
        return busca ? busca(parent)
                     : reports::BuscaEnTabla(parent, QStringLiteral("Búsqueda de Proveedores"), QStringLiteral("Proveedor.DBF"),
                                             "CODI", "NOM");
    };
    return r;
}

} // namespace

TFrameListVencimientos::TFrameListVencimientos(QWidget *parent) : TFrameListado(parent)
{
    setObjectName(QStringLiteral("FrameListVencimientos"));
    auto *v = new QVBoxLayout(this);

    auto *emp = new QGroupBox(QStringLiteral(" Empresa "), this);
    auto *el = new QVBoxLayout(emp);
    EmpresaCombo = new QComboBox(emp);
    el->addWidget(EmpresaCombo);
    v->addWidget(emp);

    v->addWidget(reports::GrupoFechas(this, DesdeFecha, HastaFecha));

    auto *prov = new QGroupBox(QStringLiteral(" Selección de Proveedores "), this);
    auto *pl = new QGridLayout(prov);
    const reports::CajaCodigo pd = reports::CajaCodigo::crea(prov, pl, 0, QStringLiteral("&Desde "), 5, true);
    const reports::CajaCodigo ph = reports::CajaCodigo::crea(prov, pl, 1, QStringLiteral("&Hasta"), 5, true);
    DesdeEdt = pd.edit;
    HastaEdt = ph.edit;
    NomProveedorDesde = pd.nombre;
    NomProveedorHasta = ph.nombre;
    // One call connects only the signals of its first box, so the pair is wired once in each
    // direction.
    reports::ConectaCodigo(this, pd, ph, reglasProveedor());
    reports::ConectaCodigo(this, ph, pd, reglasProveedor());
    v->addWidget(prov);

    auto *banc = new QGroupBox(QStringLiteral(" Selección de Bancos "), this);
    auto *bl = new QGridLayout(banc);
    const reports::CajaCodigo bd = reports::CajaCodigo::crea(banc, bl, 0, QStringLiteral("&Desde "), 4, false);
    const reports::CajaCodigo bh = reports::CajaCodigo::crea(banc, bl, 1, QStringLiteral("&Hasta"), 4, false);
    DesdeBancEdt = bd.edit;
    HastaBancEdt = bh.edit;
    NomBancDesde = bd.nombre;
    NomBancHasta = bh.nombre;
    reports::ReglasCodigo rb;
    rb.nombre = [](const QString &c) { return reports::NombreEnTabla(QStringLiteral("Bancos.dbf"), "BANC", "NOMBANC", c); };
    rb.noExiste = [] { return QStringLiteral("El Banco NO existe"); };
    rb.busca = [](QWidget *parent) {
        return reports::BuscaEnTabla(parent, QStringLiteral("Búsqueda de Bancos"), QStringLiteral("Bancos.dbf"), "BANC", "NOMBANC");
    };
    // A short bank code stays as typed and is not looked up, since only a text of all 4 characters
    // is.
    rb.ceros = false;
    // Each bank name follows its own box: cutting 1234 to 123 leaves the name in view, and it goes
    // once the box is empty.
    rb.nombresJuntos = false;
    reports::ConectaCodigo(this, bd, bh, rb);
    reports::ConectaCodigo(this, bh, bd, rb);
    v->addWidget(banc);

    PendientesChk = new QCheckBox(QStringLiteral("Mostrar sólo Pendientes de Pago"), this);
    PendientesChk->setChecked(true);
    v->addWidget(PendientesChk);
    v->addStretch();
}

void TFrameListVencimientos::Inicia()
{
    EmpresaCombo->clear();
    if (DMGeneral && DMGeneral->BravonettaGeneral) {
        const reports::Rows emp = reports::readRows(*DMGeneral->BravonettaGeneral, QStringLiteral("Config.DBF"),
                                                    {QStringLiteral("NOMBRE")}, {});
        for (size_t r = 0; r < emp.rows.size(); ++r)
            EmpresaCombo->addItem(emp.s(r, "NOMBRE"));
    }
    // A table without codes gives an empty pair, which leaves both boxes blank. Full-length codes
    // set here fire textChanged and so look up their names at once.
    const QPair<QString, QString> prov = reports::PrimerYUltimoCodigo(QStringLiteral("Proveedor.DBF"), "CODI");
    DesdeEdt->setText(prov.first);
    HastaEdt->setText(prov.second);
    const QPair<QString, QString> banc = reports::PrimerYUltimoCodigo(QStringLiteral("Bancos.dbf"), "BANC");
    DesdeBancEdt->setText(banc.first);
    HastaBancEdt->setText(banc.second);
    reports::PonFecha(DesdeFecha, QDate(QDate::currentDate().year(), 1, 1));
    reports::PonFecha(HastaFecha, QDate::currentDate());
}

void TFrameListVencimientos::Accion(int tag)
{
    reports::OpcionesVencimientos op;
    op.desde = reports::FechaDe(DesdeFecha);
    op.hasta = reports::FechaDe(HastaFecha);
    op.desdeProveedor = DesdeEdt->text();
    op.hastaProveedor = HastaEdt->text();
    op.desdeBanco = DesdeBancEdt->text();
    op.hastaBanco = HastaBancEdt->text();
    op.soloPendientes = PendientesChk->isChecked();
    Ejecuta(tag, [&](TDMGeneral &g, TDMInformes &inf, report::Report &) {
        inf.FechaDesde = op.desde;
        // An open end stays invalid in the options, while TDMInformes gets kSinFechaFinal in its
        // place.
        inf.FechaHasta = op.hasta.isValid() ? op.hasta : reports::kSinFechaFinal;
        reports::InformePresupuesto rows = reports::PreparaInformeVencimientos(*g.BravonettaGeneral, op);
        reports::ReportTable emp = reports::TablaEmpresa(inf.Empresa());
        // The company table joins the report's own tables under its name, and has to do so before
        // rows is moved away.
        rows.tablas[emp.name()] = std::move(emp);
        inf.Informe = std::move(rows);
        return true;
    });
}
