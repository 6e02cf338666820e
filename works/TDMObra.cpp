/*
 * Builds the datasets of a works folder over its DBF files, opens and closes them together, and
 * answers two questions about budgets: how many decimals they round to and what they add up to.
 * One table list drives creation, opening and closing. Construction creates the datasets, hooks
 * their rules on and loads default decimals; after that Conecta chooses the folder and OpenTables
 * opens it. Several methods move shared cursors: Decimales and TotalPresupuesto move FitObra, and
 * the branch total puts a range and a filter on PresupCalculs.
 */
#include "works/TDMObra.h"

#include "works/ObraWiring.h"
#include "works/PrecioUnitario.h"
#include "works/TDMObraPresupComun.h"
#include "data/Currency.h"
#include "data/Table.h"

#include <QMap>

#include "xbase/FilterText.h"
#include "xbase/ReadScope.h"

namespace {

// The member name also becomes the dataset's name, through #member, so renaming a member renames
// its dataset.
#define T(member, file, order, master, masterFields, filter) \
    {&TDMObra::member, #member, file, order, master, masterFields, filter}
using TableDef = core::TableDef<TDMObra>;

// The budget number must stay the first field: TotalRama sets a range with that value alone.
// Several datasets below share one file and this order so that each has its own cursor, and
// calculations on PresupCalculs do not move the row shown in Presup.
const char kTreeOrder[] = "NUMPRE;MASTER;NIVEL;ORDEN";

// In creation order, which is also the order they are opened in: masters before details.
const TableDef kTables[] = {
    T(Presup, "CODPRE.DBF", kTreeOrder, "", "", ""),
    T(PresupAux, "CODPRE.DBF", kTreeOrder, "", "", ""),
    T(PresupCalculs, "CODPRE.DBF", kTreeOrder, "", "", ""),
    T(PointerPresup, "CODPRE.DBF", kTreeOrder, "", "", ""),
    T(CapitulosPresup, "CODPRE.DBF", "NUMPRE;CAP;SUBCAP", "", "", ""),
    T(TotPresup, "CODPRE.DBF", kTreeOrder, "", "", ""),
    T(PartidasContrata, "CODPRE.DBF", "CODIPRO", "", "", ""),
    T(ListaPresup, "CODPRE.DBF", kTreeOrder, "", "", "NIVEL=0"),
    T(Medicion, "MEDIC.DBF", "NPRE;NUMPRE;MASTER;SUBCAP;ORDEN", "Presup", "NOBRA;NUMPRE;MASTER;SUBCAP", ""),
    T(MedicionAux, "MEDIC.DBF", "NPRE;NUMPRE;MASTER;SUBCAP;ORDEN", "", "", ""),
    T(Descompuesto, "DESCOMP.dbf", "NPRE;NUMPRE;MASTER;SUBCAP;ORDEN", "Presup", "NOBRA;NUMPRE;MASTER;SUBCAP", ""),
    T(DescompuestoAux, "DESCOMP.dbf", "NPRE;NUMPRE;MASTER;SUBCAP;ORDEN", "", "", ""),
    T(Totales, "TOTALES.DBF", "NUMPRE;CODIGO", "", "", ""),
    T(ConcDescomp, "CONCDESCOMP.DBF", "MASTER;CODIGO", "Totales", "CODIGO", ""),
    T(FitObra, "FITPRE.DBF", "NUMP;NUMERO", "", "", ""),
    T(FitObraAux, "Fitpre.DBF", "NUMP;NUMERO", "", "", ""),
    T(Conceptos, "concept.dbf", "OBRA;NUMPRE;ORDEN", "FitObra", "NUMP;NUMERO", ""),
    T(ConceptosAux, "CONCEPT.DBF", "OBRA;NUMPRE;ORDEN", "", "", ""),
    T(Notas, "NotaPre.dbf", "NOBRA;NUMPRE;CAP;SUBCAP", "", "", ""),
    T(SubCont, "SUBCONT.dbf", "ORDEN", "", "", ""),
    T(Segur, "Segur.dbf", "", "", "", ""),
    T(DetSuperficies, "DETSUPERF.dbf", "", "", "", ""),
    T(Certific, "CODCERT.dbf", kTreeOrder, "", "", ""),
    T(CertificAux, "CODCERT.dbf", kTreeOrder, "", "", ""),
    T(CertificCalculs, "CODCERT.DBF", kTreeOrder, "", "", ""),
    T(PointerCertific, "CODCERT.DBF", kTreeOrder, "", "", ""),
    T(CapitulosCertific, "CODCERT.DBF", "NUMPRE;SUBCAP;ORDEN", "", "", ""),
    T(Medicert, "MEDICERT.dbf", "NUMPRE;MASTER;SUBCAP;ORDEN", "Certific", "NUMPRE;MASTER;SUBCAP;ORDEN", ""),
    T(MedicertAux, "MEDICERT.dbf", "NUMPRE;MASTER;SUBCAP;ORDEN", "", "", ""),
    T(DescompCert, "DESCOMP.dbf", "NPRE;NUMPRE;MASTER;SUBCAP;ORDEN", "Certific", "NOBRA;NUMPRE;MASTER;SUBCAP", ""),
    T(DescompCertAux, "DESCOMP.dbf", "NPRE;NUMPRE;MASTER;SUBCAP;ORDEN", "", "", ""),
    T(TabCert, "TabCert.dbf", "NUMPRE;NUMCERT", "", "", ""),
    T(TabCertAux, "TabCert.dbf", "NUMPRE;NUMCERT", "", "", ""),
    T(ResCert, "RESCERT.dbf", "NOBRA;NUMPRE;MASTER;CAP;SUBCAP;NUMCERT", "Certific", "NOBRA;NUMPRE;MASTER;CAP;SUBCAP", ""),
    T(ResCertAux, "RESCERT.dbf", "NOBRA;NUMPRE;MASTER;SUBCAP;NUMCERT", "", "", ""),
    T(NotasCert, "NOTACERT.DBF", "NOBRA;NUMPRE;CAP;SUBCAP", "", "", ""),
    T(CapCost, "CAPCOST.DBF", "NOBRA;NUMPRE;CAP;SUBCAP", "", "", ""),
    T(CabOferta, "CABOFERTA.dbf", "NUMPRE;CODOFERTA;DATAOFERTA", "", "", ""),
    T(DetOferta, "DETOFERTA.dbf", "NUMPRE;CODOFERTA;POS", "CabOferta", "NUMPRE;CODOFERTA", ""),
};
#undef T

} // namespace

TDMObra::TDMObra(const works::TDMObraEnlaces &enlaces, QObject *owner) : core::DataModule(QStringLiteral("DMObra"), owner), m_enlaces(enlaces)
{
    // Has to run before the wiring, which works on the datasets created here, and before
    // DataModuleCreate, which uses the connection.
    buildComponents();
    // The closed-budget check first: it runs before the other rules of a row.
    wireCierre();
    wirePresup();
    wireMedicion();
    wireDescompuesto();
    wireFicha();
    DataModuleCreate();
    // The other subsystems' rules on this module's datasets (certifications, costs, offers):
    // hooked on now, before any table opens.
    works::RunObraWirings(*this);
}

TDMObra::~TDMObra()
{
    // Runs while the members still exist, since closing needs the datasets and their connection.
    DataModuleDestroy();
}

void TDMObra::buildComponents()
{
    // The connection holds no folder until the opener points it at the works folder.
    DBObra = std::make_unique<data::Connection>();
    DBObra->setName(QStringLiteral("DBObra"));

    BuildTables<TDMObra>(*DBObra, this, kTables);

    using data::FieldType;
    // The links to other modules are optional. Without one, its lookup fields are not added at
    // all, so code that reads them must allow for their absence. Here RESPONS is searched in CODI
    // and the matching NOMCOMPLETO is shown.
    if (m_enlaces.personalAux)
        FitObra->addLookupField(QStringLiteral("NOMRESPONSABLE"), FieldType::String, 60, QStringLiteral("RESPONS"),
                                *m_enlaces.personalAux, QStringLiteral("CODI"), QStringLiteral("NOMCOMPLETO"));
    if (m_enlaces.materialesAux) {
        // Both datasets lie over DESCOMP.dbf and show the unit; the date and supplier lookups are
        // added to Descompuesto only.
        for (data::Table *t : {Descompuesto, DescompCert})
            t->addLookupField(QStringLiteral("UD"), FieldType::String, 3, QStringLiteral("CODIGO"), *m_enlaces.materialesAux,
                              QStringLiteral("CODI"), QStringLiteral("UNIDAD"));
        Descompuesto->addLookupField(QStringLiteral("DATAMAT"), FieldType::Date, 8, QStringLiteral("CODIGO"),
                                     *m_enlaces.materialesAux, QStringLiteral("CODI"), QStringLiteral("FECHAMOD"));
    }
    if (m_enlaces.proveedoresAux)
        Descompuesto->addLookupField(QStringLiteral("NOMPROVEEDOR"), FieldType::String, 45, QStringLiteral("CODPROV"),
                                     *m_enlaces.proveedoresAux, QStringLiteral("CODI"), QStringLiteral("NOM"));

    // Second names for the same datasets, not new cursors: moving one moves the other. They can
    // only be set once BuildTables has filled the members.
    FitObraSrc = FitObra;
    ConceptosSrc = Conceptos;
    PresupSrc = Presup;
    MedicionSrc = Medicion;
    DescompuestoSrc = Descompuesto;
    SubContSrc = SubCont;
    SegurSrc = Segur;
    NotasPreSrc = Notas;
    TotalesSrc = Totales;
    CertificSrc = Certific;
    DetSuperficiesSrc = DetSuperficies;
    MediCertSrc = Medicert;
    TabCertSrc = TabCert;
    DescompCertSrc = DescompCert;
    ResCertSrc = ResCert;
    ListaPresupSrc = ListaPresup;
    NotasCertSrc = NotasCert;
    CabOfertaSrc = CabOferta;
    DetOfertaSrc = DetOferta;
}

void TDMObra::DataModuleCreate()
{
    DBObra->setTipoConn(m_enlaces.tipoConn);
    // No table is open yet, so the decimals that follow come from the company settings, or are 2
    // without them.
    NodoActual = nullptr;
    DecPrecio = Decimales(2);
    DecCantidad = Decimales(1);
    DecTotal = Decimales(3);
}

void TDMObra::DataModuleDestroy()
{
    // Closing must not stop the destruction: a dataset that cannot close (a post refused
    // by a rule) is left to go with the module.
    CloseAllQuietly();
    // Called after the tables have been closed, and only if the owner supplied it.
    if (m_enlaces.liberaInformes)
        m_enlaces.liberaInformes();
}

// Tables are closed before the folder changes, so none stays open on the old one. They are left
// closed: the caller must call OpenTables next.
void TDMObra::Conecta(const QString &folder)
{
    CloseTables();
    DBObra->setFolder(folder);
    DBObraAfterConnect();
}

void TDMObra::DBObraAfterConnect()
{
    // FitObra is closed when Conecta gets here, so these are the company's values. A card's own
    // decimals are found only by calling Decimales after the tables are open.
    DecPrecio = Decimales(2);
    DecTotal = Decimales(3);
    DecCantidad = Decimales(1);
}

// Lists the datasets in the order of kTables. Opening and closing both go through it, so a new row
// in that list needs no change here.
std::vector<data::Table *> TDMObra::Tablas() const
{
    std::vector<data::Table *> out;
    for (const TableDef &def : kTables)
        out.push_back(this->*def.member);
    return out;
}

void TDMObra::CloseTables()
{
    for (data::Table *t : Tablas())
        t->close();
}

void TDMObra::OpenTables()
{
    // One look at each file for all the datasets over it (see TDMGeneral::openDatasets).
    xbase::ReadScope look;
    // Master tables come before their details in the list. If one fails to open, the exception
    // leaves and those before it stay open.
    for (data::Table *t : Tablas())
        t->open();
}

// tipo must be 1 (quantity), 2 (price) or 3 (total), because it indexes the array unchecked;
// Decimales tests it first and TotalPresupuesto passes 2. The 0 given below stands for a card
// without a value, the same as a null field in Decimales.
int TDMObra::decimalesEmpresa(int tipo) const
{
    static const char *const kFields[] = {"DECCANTPRE", "DECPRPRE", "DECTOTPRE"};
    data::Dataset *config = m_enlaces.configuracion;
    if (!config || !config->active() || config->isEmpty())
        return 2;
    return works::DecimalesPresupuesto(0, config->fieldByName(QLatin1String(kFields[tipo - 1])).asInteger());
}

// Looks in turn at the card of the current budget, the first card, and the company settings. It
// can leave FitObra on another row, so callers must not count on its position.
int TDMObra::Decimales(int tipo)
{
    if (tipo < 1 || tipo > 3)
        return 0;
    // Same order as the array in decimalesEmpresa: quantity, price, total. The two must change
    // together.
    static const char *const kFields[] = {"REDCANT", "REDPREC", "REDTOTAL"};
    auto deLaFicha = [&](data::Dataset &card) {
        const data::Field &f = card.fieldByName(QLatin1String(kFields[tipo - 1]));
        return works::DecimalesPresupuesto(f.isNull() ? 0 : f.asInteger(), decimalesEmpresa(tipo));
    };
    if (FitObra->active()) {
        // With no current budget the first card decides. When the search fails and FitObraAux is
        // closed, the row FitObra stands on is used.
        if (PresupActual.isEmpty())
            FitObra->first();
        else if (!FitObra->locate(QStringLiteral("NUMERO"), {PresupActual}) && FitObraAux->active()) {
            // A budget without a card of its own yet (one being imported) gets a copy of the
            // first card's decimals: it rounds with those meanwhile. The card shown stays.
            data::CursorGuard keep(*FitObraAux);
            FitObraAux->first();
            // The value is read before the guard puts the cursor of FitObraAux back, since the
            // guard ends with this block.
            if (!FitObraAux->isEmpty())
                return deLaFicha(*FitObraAux);
        }
        if (!FitObra->isEmpty())
            return deLaFicha(*FitObra);
    }
    return decimalesEmpresa(tipo);
}

// Three decimals give "###,###,##0.000". A count of 0, which is also the answer for an unknown
// tipo, gives the mask with two.
QString TDMObra::FormatoDecimales(int tipo)
{
    const int n = Decimales(tipo);
    if (n <= 0)
        return QStringLiteral("###,###,##0.00");
    return QStringLiteral("###,###,##0.") + QString(n, QLatin1Char('0'));
}

// Adds the stored TOTAL and TOTCOST of the rows that the caller's range and filter let through,
// and leaves the cursor at the end. Unlike TotalPresupuesto, it computes nothing from prices and
// quantities.
works::Importes TDMObra::sumaPartidas()
{
    works::Importes sum;
    data::ControlsGuard quiet(*PresupCalculs);
    for (PresupCalculs->first(); !PresupCalculs->eof(); PresupCalculs->next()) {
        // Items are the rows of level 9; budget and chapter rows are skipped.
        if (PresupCalculs->fieldByName(QStringLiteral("NIVEL")).asInteger() != 9)
            continue;
        sum.venta += PresupCalculs->fieldByName(QStringLiteral("TOTAL")).asFloat();
        sum.coste += PresupCalculs->fieldByName(QStringLiteral("TOTCOST")).asFloat();
    }
    return sum;
}

works::Importes TDMObra::TotalPresupuesto(const QString &numPre, bool completo, const QString &tipo)
{
    // Each budget's items summed on a cursor of their own, each item rounded once at its own
    // budget's unit-price decimals, as the budget itself shows them; the base card "0000"
    // stands for the works: the sum of its budgets' totals.
    const int decEmpresa = decimalesEmpresa(2);
    // Decimals already found, by budget number, so a budget's card is looked up once and not for
    // each of its items.
    QMap<QString, int> decimales;
    works::Importes sum;
    {
        data::Table items(*DBObra, QStringLiteral("CODPRE.DBF"), QStringLiteral("TotalPresupuesto"));
        // The order is set before the range, whose single value applies to the leading index
        // field.
        items.setIndexFieldNames(QLatin1String(works::presup::kOrdenArbol));
        items.open();
        // For "0000" no range is set and the items of all the budgets in the file are read.
        if (numPre != QLatin1String("0000"))
            items.setRange({numPre});
        data::Currency venta, coste;
        for (items.first(); !items.eof(); items.next()) {
            if (items.fieldByName(QStringLiteral("NIVEL")).asInteger() != 9)
                continue;
            // Trimmed so that padding cannot give one budget two entries in the map.
            const QString numero = items["NUMPRE"].asString().trimmed();
            auto d = decimales.constFind(numero);
            if (d == decimales.constEnd())
                d = decimales.insert(numero, works::DecimalesPrecioPresupuesto(*DBObra, numero, decEmpresa));
            const double medaux = items["MEDAUX"].asFloat();
            // Sale and cost use this same quantity, already brought to Currency precision.
            const double q = data::Currency::fromDouble(items["CANT"].asFloat()).toDouble();
            venta += data::Currency::fromDouble(works::ImportePartidaVenta(items["PREMOB"].asFloat(), medaux,
                                                                           items["BENIND"].asFloat(), q, *d));
            // The unit cost is rounded before it meets the quantity, then the amount is rounded
            // again. With PREMAT 12.34, MEDAUX 3 and 2 decimals, 12.7102 becomes 12.71, and 100
            // units cost 1271.00, not 1271.02.
            coste += data::Currency::fromDouble(
                data::RoundDec(data::RoundDec(items["PREMAT"].asFloat() * (medaux / 100 + 1), *d) * q, *d));
        }
        sum.venta = venta.toDouble();
        sum.coste = coste.toDouble();
    }

    // FitObra's key is NUMP;NUMERO, so the works code is needed as well; it is taken from the
    // current row of Presup, or is empty when there is none.
    const QString nobra = Presup->active() && !Presup->isEmpty() ? Presup->fieldByName(QStringLiteral("NOBRA")).asString() : QString();
    // Without a matching card nothing is stored, but the sum is still returned. With one, FitObra
    // is left on that card.
    if (FitObra->findKey({nobra, numPre})) {
        // The total alone: nothing of the card's percentages to hand on.
        data::TagGuard<data::Dataset> soloImporte(*FitObra, kTagSoloImporte);
        FitObra->edit();
        // Only the sale amount is kept on the card; the cost goes back to the caller alone.
        FitObra->fieldByName(QStringLiteral("IMPO")).setAsFloat(sum.venta);
        FitObra->post();
    }
    return sum;
}

works::Importes TDMObra::TotalRama(const QString &numPre, const QString &codigo)
{
    // The range holds the budget; the filter picks the rows below the chapter, its
    // sub-chapters included (their MASTER begins with the chapter's code).
    PresupCalculs->cancelRange();
    // Reads again the rows that other datasets over the same file may have changed.
    PresupCalculs->refresh();
    PresupCalculs->setRange({numPre});
    // The match is by prefix: codigo "01" takes rows whose MASTER is "01" and also those with
    // "0102".
    PresupCalculs->setFilter(QString::fromStdString(xbase::filterBeginsWith("MASTER", codigo.toStdString())));
    PresupCalculs->setFiltered(true);
    works::Importes sum;
    try {
        sum = sumaPartidas();
    } catch (...) {
        // PresupCalculs is shared, so a filter left on would hide rows from its next user; it is
        // removed on the error path too. The range on the budget stays.
        PresupCalculs->setFiltered(false);
        throw;
    }
    PresupCalculs->setFiltered(false);
    return sum;
}
