// The quantity dialog's rules: the list of an item's quantities per certification, the
// percentage of the budget quantity, the measurement lines of the certification prepared and
// what OK writes (the item's quantity to origin and prices in CODCERT, one RESCERT row per
// certification).
//
// The RESCERT rows are rewritten through a cursor of our own: no re-sum runs while they are
// half written, and the item's CANTCERT is written once, from the same list.

#include "certifications/EntradaCertificacion.h"

#include "certifications/CertificacionComun.h"
#include "certifications/CertificacionImportes.h"
#include "certifications/CertificacionReglas.h"

#include "data/Bulk.h"
#include "data/DataError.h"
#include "data/Prompt.h"

using namespace certifications::comun;

namespace certifications {

namespace {

// Wording for the dialog's list. Acepta stores it in RESCERT only for a typed quantity; other rows
// get their own "Certificación nº" text there.
QString textoLinea(int n)
{
    return QStringLiteral("Certificacion nº %1").arg(n);
}

} // namespace

// Copies the keys and figures of Certific's current row, then builds Lista from the issued
// certifications plus the one being prepared. The row is read here once; Acepta finds it again
// through m_clave, so the shared table may move meanwhile.
EntradaCertificacion::EntradaCertificacion(TDMObra &obra) : m_obra(obra)
{
    data::Table &c = *obra.Certific;
    m_nobra = c["NOBRA"].asString();
    m_numpre = c["NUMPRE"].asString().left(4);
    m_master = c["MASTER"].asString();
    m_cap = c["CAP"].asString();
    m_subcap = c["SUBCAP"].asString();
    m_orden = c["ORDEN"].asFloat();
    // Same field order as the tree index (NUMPRE;MASTER;NIVEL;ORDEN), because Acepta compares it
    // with claveArbol and searches by it. It holds the full NUMPRE, while m_numpre is cut to four
    // characters.
    m_clave = {c["NUMPRE"].asString(), m_master, c["NIVEL"].asInteger(), m_orden};

    Extra = c.fieldByName(QStringLiteral("EXTRA")).asBoolean();
    MedPresupuesto = c["CANTPRE"].asFloat();
    Porcentaje = c.fieldByName(QStringLiteral("PORC")).asBoolean();
    PorcentajeValor = c["POREJEC"].asFloat();
    PrecioUnitario = c["PREMOB"].asFloat();
    PorMAux = c["MEDAUX"].asFloat();
    PorBenInd = c["BENIND"].asFloat();
    m_totpreu = works::PrecioUnitarioVenta(PrecioUnitario, PorMAux, PorBenInd, obra.DecPrecio);
    PrecioTotal = m_totpreu;
    Fecha = QDate::currentDate();

    {
        auto d = cursor(obra, "DESCOMP.DBF", QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
        // ORDEN, the last field of the index, is left open: one row under the other four is enough
        // to say the item has a decomposition.
        d->setRange({m_nobra, m_numpre, m_master, m_subcap});
        TieneDescompuesto = !d->isEmpty();
    }
    releeMediciones();
    {
        auto f = cursor(obra, "FITPRE.DBF");
        // Without a card row both flags stay false, and CalculaPrecio then leaves PorBenInd out.
        if (f->locate(QStringLiteral("NUMERO"), {m_numpre})) {
            FichaPresupuesto = true;
            BenPto = f->fieldByName(QStringLiteral("BENPTO")).asBoolean();
        }
    }

    // The issued certifications of the budget, with the item's quantity in each.
    auto res = cursor(obra, "RESCERT.dbf", QStringLiteral("NOBRA;NUMPRE;MASTER;CAP;SUBCAP;NUMCERT"));
    res->setRange({m_nobra, m_numpre, m_master, m_cap, m_subcap});
    // Scans the item's rows for a level 9 row of certification n and gives 0 when there is none.
    // It moves the cursor of res, so later code has to position it again before reading.
    auto cantidadDe = [&](int n) {
        for (res->first(); !res->eof(); res->next())
            if ((*res)["NUMCERT"].asInteger() == n && (*res)["NIVEL"].asInteger() == 9)
                return (*res)["CANT"].asFloat();
        return 0.0;
    };
    auto tab = cursor(obra, "TabCert.dbf", QStringLiteral("NUMPRE;NUMCERT"));
    tab->setRange({m_numpre});
    int emitidas = 0;
    for (tab->first(); !tab->eof(); tab->next()) {
        if (!tab->fieldByName(QStringLiteral("EMIT")).asBoolean())
            continue;
        const int n = (*tab)["NUMCERT"].asInteger();
        Lista.push_back({n, tab->fieldByName(QStringLiteral("DATA")).asDate(), textoLinea(n), cantidadDe(n)});
        ++emitidas;
    }
    // Counts the issued rows: with three issued, the one being prepared is number 4.
    NumCert = emitidas + 1;
    Linea actual{NumCert, QDate::currentDate(), textoLinea(NumCert), 0};
    if (!res->isEmpty()) {
        // The index ends in NUMCERT, so the last row has the highest number. With NumCert 3, a
        // last row numbered 3 gives its CANT as the starting quantity; a last row numbered 2
        // leaves it at 0.
        res->last();
        if ((*res)["NUMCERT"].asInteger() == NumCert)
            actual.total = (*res)["CANT"].asFloat();
    }
    Medicion = actual.total;
    Descripcion = actual.descripcion;
    // Has to be the last element, since CambiaMedicion writes to Lista.back().
    Lista.push_back(actual);
}

void EntradaCertificacion::releeMediciones()
{
    auto m = cursor(m_obra, "MEDICERT.DBF", QStringLiteral("NUMPRE;MASTER;SUBCAP;ORDEN"));
    m->setRange({m_numpre, m_master, m_subcap});
    TieneMediciones = !m->isEmpty();
}

// Plain sum without rounding; Acepta rounds line by line when it writes through Certific.
double EntradaCertificacion::TotalOrigen() const
{
    double s = 0;
    for (const Linea &l : Lista)
        s += l.total;
    return s;
}

void EntradaCertificacion::CambiaMedicion(double valor)
{
    Medicion = valor;
    if (!Lista.empty())
        Lista.back().total = valor;
}

// Works on quantities to origin. With 200 in the budget and 50 %, the target is 100; if earlier
// certifications hold 30 and 20, the one prepared gets 50. When the earlier ones already exceed
// the target the result is negative: at 10 % it would be 20 - 50 = -30.
void EntradaCertificacion::AplicaPorcentaje()
{
    const double objetivo = MedPresupuesto * PorcentajeValor / 100;
    double valor = objetivo;
    if (NumCert != 1) {
        bool tieneFila = false;
        double anteriores = 0;
        for (const Linea &l : Lista) {
            if (l.num == NumCert)
                tieneFila = true;
            else if (l.num < NumCert)
                anteriores += l.total;
        }
        valor = tieneFila ? objetivo - anteriores : objetivo - TotalOrigen();
    }
    CambiaMedicion(valor);
}

// Applies the percentages one on the other: 100 with PorMAux 5 gives 105, and with BenPto and
// PorBenInd 10 it gives 115.5. The result is not rounded here.
double EntradaCertificacion::CalculaPrecio() const
{
    double p = PrecioUnitario * (1 + PorMAux / 100);
    if (BenPto)
        p *= 1 + PorBenInd / 100;
    return p;
}

int EntradaCertificacion::NumeroDetallada() const
{
    // The open certification: the first one of a budget that has none yet is number 1.
    return CertificacionAbierta(m_obra, m_numpre);
}

// Sums the item's measurement lines of one certification, stores the sum in its RESCERT row
// (created if missing) and brings Lista, Medicion and TieneMediciones up to date. It writes at
// once, without waiting for Acepta.
void EntradaCertificacion::TrasDetallada(int numero)
{
    int n = numero;
    double suma = 0;
    {
        auto m = cursor(m_obra, "MEDICERT.DBF", QStringLiteral("NUMPRE;MASTER;SUBCAP;ORDEN"));
        m->setRange({m_numpre, m_master, m_subcap});
        if (!m->isEmpty()) {
            m->last();
            // The item's last line by ORDEN can raise the number: called with 2, and that line
            // belonging to 3, the sum and the stored row are those of 3.
            n = std::max(n, (*m)["NUMCERT"].asInteger());
        }
        for (m->first(); !m->eof(); m->next())
            if ((*m)["NUMCERT"].asInteger() == n)
                suma += TotalLineaMedicion(*m);
    }
    {
        auto r = cursor(m_obra, "RESCERT.dbf", QStringLiteral("NOBRA;NUMPRE;MASTER;CAP;SUBCAP;NUMCERT"));
        if (r->findKey({m_nobra, m_numpre, m_master, m_cap, m_subcap, n})) {
            r->edit();
        } else {
            r->append();
            for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"NOBRA", m_nobra}, {"NUMPRE", m_numpre}, {"MASTER", m_master}, {"CAP", m_cap},
                     {"SUBCAP", m_subcap}, {"ORDEN", m_orden}, {"NUMCERT", n}})
                (*r)[f].setValue(v);
        }
        (*r)["NIVEL"].setValue(9);
        (*r)["CANT"].setValue(suma);
        (*r)["DESC"].setValue(Descripcion.left(20));
        r->post();
    }
    for (Linea &l : Lista)
        if (l.num == n)
            l.total = suma;
    Medicion = suma;
    releeMediciones();
    // A table in the middle of an edit is not refreshed, so its pending row is left alone.
    if (m_obra.ResCert->active() && !m_obra.ResCert->editing())
        m_obra.ResCert->refresh();
}

// A refused question or an aborted delete returns false before the fields change. After that
// MedicionBorrada makes Acepta leave the RESCERT rows as they are.
bool EntradaCertificacion::BorraMedicion()
{
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la medición de la certificación actual ?")))
        return false;
    data::Table &m = *m_obra.Medicert;
    if (m.active() && !m.isEmpty()) {
        try {
            m.deleteRecord();
        } catch (const data::AbortError &) {
            return false;
        }
    }
    Medicion = 0;
    Descripcion.clear();
    Fecha = QDate::currentDate();
    // With its line gone from the list, the certification prepared no longer counts in the
    // quantity to origin that Acepta writes.
    std::erase_if(Lista, [this](const Linea &l) { return l.num == NumCert; });
    MedicionBorrada = true;
    releeMediciones();
    return true;
}

// Writes the item's row first, through Certific when it can stand on the item and otherwise
// through a cursor on CODCERT, then replaces the item's RESCERT rows and refreshes the shared
// tables that show them.
void EntradaCertificacion::Acepta()
{
    data::Table &c = *m_obra.Certific;
    const int decCant = m_obra.DecCantidad;
    double origen = 0;
    const bool enCertific = c.active() && (claveArbol(c) == m_clave || c.locate(kOrdenArbol, m_clave));
    if (enCertific) {
        // Rounds before adding, so the total matches the lines as displayed: with two decimals,
        // 1.234 + 1.234 gives 1.23 + 1.23 = 2.46, whereas rounding the sum would give 2.47.
        for (const Linea &l : Lista)
            origen += data::RoundDec(l.total, decCant);
    } else {
        origen = TotalOrigen();
    }

    // The item's row: the budget's prices when they changed since, the quantity to origin.
    auto escribe = [&](data::Dataset &fila) {
        if (!Extra) {
            auto p = cursor(m_obra, "CODPRE.DBF", kOrdenArbol);
            if (p->findKey(m_clave)) {
                const double presupuesto = works::PrecioUnitarioVenta(
                    (*p)["PREMOB"].asFloat(), (*p)["MEDAUX"].asFloat(), (*p)["BENIND"].asFloat(), m_obra.DecPrecio);
                const double certificado = works::PrecioUnitarioVenta(
                    fila["PREMOB"].asFloat(), fila["MEDAUX"].asFloat(), fila["BENIND"].asFloat(), m_obra.DecPrecio);
                // Compared at two decimals: sale prices of 12.341 and 12.344 count as equal and
                // the row keeps its figures, while 12.34 against 12.35 copies the five price
                // fields together.
                if (data::RoundDec(presupuesto, 2) != data::RoundDec(certificado, 2))
                    for (const char *f : {"PREMAT", "PREMOB", "PREOFI", "BENIND", "MEDAUX"})
                        fila[f].setValue((*p)[f].value());
            }
        } else {
            fila["PREMOB"].setValue(PrecioUnitario);
            fila["MEDAUX"].setValue(PorMAux);
            fila["BENIND"].setValue(PorBenInd);
        }
        fila["PORC"].setValue(Porcentaje);
        fila["CANTCERT"].setValue(origen);
    };
    if (enCertific) {
        if (!c.editing())
            c.edit();
        try {
            escribe(c);
            c.post();
        } catch (...) {
            // The shared table must not stay in edit after a failed write; the error still goes on
            // to the caller.
            if (c.editing())
                c.cancel();
            throw;
        }
    } else {
        auto a = cursor(m_obra, "CODCERT.DBF", kOrdenArbol);
        if (a->findKey(m_clave)) {
            a->edit();
            escribe(*a);
            a->post();
        }
    }

    if (!MedicionBorrada) {
        auto r = cursor(m_obra, "RESCERT.dbf", QStringLiteral("NOBRA;NUMPRE;MASTER;CAP;SUBCAP;NUMCERT"));
        // The range limits the cursor to this item, and deleteRows below works on that cursor.
        r->setRange({m_nobra, m_numpre, m_master, m_cap, m_subcap});
        // Held from the delete to the last append, since in between the item's rows are
        // incomplete.
        data::TableLockGuard lock(*r);
        data::deleteRows(*r);
        for (const Linea &l : Lista) {
            const bool actual = l.num == NumCert;
            r->append();
            for (const auto &[f, v] : std::initializer_list<std::pair<const char *, QVariant>>{
                     {"NOBRA", m_nobra}, {"NUMPRE", m_numpre}, {"MASTER", m_master}, {"CAP", m_cap},
                     {"SUBCAP", m_subcap}, {"NIVEL", 9}, {"ORDEN", m_orden}, {"NUMCERT", l.num},
                     {"PORC", Porcentaje}})
                (*r)[f].setValue(v);
            // A typed quantity counts only for the certification prepared and only without
            // measurement lines; otherwise the line's total is stored with the standard text. That
            // text fits the 20 characters kept for numbers up to 999.
            const bool tecleada = actual && !TieneMediciones;
            (*r)["DESC"].setValue((tecleada ? Descripcion : QStringLiteral("Certificación nº %1").arg(l.num)).left(20));
            (*r)["CANT"].setValue(tecleada ? Medicion : l.total);
            r->post();
        }
        lock.release();
    }
    for (data::Table *t : {m_obra.ResCert, m_obra.CertificAux, m_obra.CertificCalculs})
        if (t->active() && !t->editing())
            t->refresh();
}

// Sets CANT in the row being edited and does not post it: a budget quantity of 80 and a share of
// 25 give 20. Outside an edit, or with a null or zero budget quantity, CANT is left untouched.
void CantidadDesdePorcentaje(TDMObra &obra)
{
    data::Table &r = *obra.ResCert;
    const data::Field &cantpre = obra.Certific->fieldByName(QStringLiteral("CANTPRE"));
    if (!r.editing() || obra.Certific->isEmpty() || cantpre.isNull() || cantpre.asFloat() == 0)
        return;
    const double porcentaje = r.fieldByName(QStringLiteral("PORCERT")).asFloat();
    r.fieldByName(QStringLiteral("CANT")).setAsFloat(cantpre.asFloat() * porcentaje / 100);
}

} // namespace certifications
