// Deleting branches of the certification tree through the rules, and the clipboard tables of
// the certification window.

#include "certifications/EdicionCertificacion.h"

#include "certifications/CertificacionComun.h"
#include "certifications/CertificacionImportes.h"

#include "core/PimbrelData.h"
#include "core/TDMGeneral.h"
#include "data/Bulk.h"
#include "data/Currency.h"
#include "works/PortapapelesPresupuesto.h"
#include "data/MemTable.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStandardPaths>

using namespace certifications::comun;

namespace certifications {

// Only the first four characters of numPre count; one CODPRE row in that range is enough.
bool PresupuestoExiste(TDMObra &obra, const QString &numPre)
{
    auto p = cursor(obra, "CODPRE.DBF", kOrdenArbol);
    p->setRange({numPre.left(4)});
    return !p->isEmpty();
}

// The range keeps the search inside one budget, so the same code in another budget does not match.
bool CapituloEnPresupuesto(TDMObra &obra, const QString &numPre, const QString &codigo)
{
    auto p = cursor(obra, "CODPRE.DBF", kOrdenArbol);
    p->setRange({numPre.left(4)});
    return p->locate(QStringLiteral("CODIGO"), {codigo});
}

namespace {

struct Nodo {
    data::Bookmark marca = 0;
    QString master, codigo;
    int nivel = 0;
};

// Reads the budget's rows once, in tree order, so that branches can be worked out in memory
// without moving a cursor.
std::vector<Nodo> filasDe(TDMObra &obra, const QString &numPre)
{
    auto t = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    t->setRange({numPre.left(4)});
    std::vector<Nodo> out;
    for (t->first(); !t->eof(); t->next())
        out.push_back({t->bookmark(), (*t)["MASTER"].asString(), (*t)["CODIGO"].asString(), (*t)["NIVEL"].asInteger()});
    return out;
}

// Post-order walk: the children of a row before the row.
void recoge(const QHash<QString, std::vector<const Nodo *>> &hijos, const Nodo &n, QSet<data::Bookmark> &vistos,
            std::vector<data::Bookmark> &out)
{
    // Level 9 is an item, which ends the branch: no row is looked up as its child.
    if (n.nivel >= 9)
        return;
    for (const Nodo *h : hijos.value(n.codigo)) {
        if (vistos.contains(h->marca))
            continue;
        // Marked before descending, so rows whose MASTER links form a loop are visited once and
        // the recursion ends.
        vistos.insert(h->marca);
        recoge(hijos, *h, vistos, out);
        out.push_back(h->marca);
    }
}

} // namespace

// Returns the descendants of the row but not the row itself. A chapter 01 holding sub-chapter 02
// with items A and B gives A, B, 02. The result is empty for a null or invalid mark.
std::vector<data::Bookmark> RamaCertificacion(TDMObra &obra, data::Bookmark marca)
{
    auto t = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    if (marca == 0 || !t->bookmarkValid(marca))
        return {};
    t->gotoBookmark(marca);
    const std::vector<Nodo> filas = filasDe(obra, (*t)["NUMPRE"].asString());
    QHash<QString, std::vector<const Nodo *>> hijos;
    const Nodo *raiz = nullptr;
    for (const Nodo &n : filas) {
        // The mark came from another cursor on the same table, so this comparison relies on
        // bookmarks naming the record and not a cursor's position.
        if (n.marca == marca)
            raiz = &n;
        // Holds pointers into filas, which must therefore stay unchanged until the walk is over.
        hijos[n.master].push_back(&n);
    }
    std::vector<data::Bookmark> out;
    if (!raiz)
        return out;
    // A first-level chapter made in the certification is its own MASTER: never its own child.
    QSet<data::Bookmark> vistos{marca};
    recoge(hijos, *raiz, vistos, out);
    return out;
}

// Unlike RamaCertificacion, this includes the root, and it orders by NIVEL alone without following
// MASTER links.
std::vector<data::Bookmark> FilasPresupuestoCertificacion(TDMObra &obra, const QString &numPre)
{
    const std::vector<Nodo> filas = filasDe(obra, numPre);
    std::vector<data::Bookmark> out;
    // Items first, then chapters from the deepest level up, the root last.
    for (int nivel = 9; nivel >= 0; --nivel)
        for (const Nodo &n : filas)
            if (n.nivel == nivel)
                out.push_back(n.marca);
    return out;
}

// Deletes in the order given, so callers pass children before their parents. Returns the number of
// rows deleted here. The range, filter and index of Certific are not put back afterwards.
int BorraFilasCertificacion(TDMObra &obra, const std::vector<data::Bookmark> &marcas)
{
    data::Table &c = *obra.Certific;
    // A pending edit is dropped, not posted, before the cursor moves.
    if (c.editing())
        c.cancel();
    data::TagGuard<data::Dataset> bulk(c, 1);
    // A range or filter left on could hide rows that the marks point to.
    c.cancelRange();
    c.setFiltered(false);
    c.setIndexFieldNames(kOrdenArbol);
    int n = 0;
    for (data::Bookmark b : marcas) {
        // A mark whose row has already gone is skipped and not counted.
        if (!c.bookmarkValid(b))
            continue;
        c.gotoBookmark(b);
        c.deleteRecord();
        ++n;
    }
    // These datasets are refreshed to show the deletions; one being edited is left alone so its
    // pending changes survive.
    for (data::Table *t : {obra.CertificAux, obra.CertificCalculs, obra.PointerCertific, obra.CapitulosCertific})
        if (t->active() && !t->editing())
            t->refresh();
    return n;
}

QString CarpetaPortapapeles()
{
    // The budget window's item clipboard: an item copied in either window pastes in the other.
    if (DMGeneral)
        return works::CarpetaPortapapelesPartida(*DMGeneral, true);
    const QString carpeta = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation) + QStringLiteral("/tmp");
    if (!QDir(carpeta).exists()) {
        QDir().mkpath(carpeta);
        // Owner-only access is set just when the folder is created; an existing one keeps its
        // permissions.
        QFile::setPermissions(carpeta, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    return carpeta;
}

namespace {

// `nombre` in `carpeta`, made with the structure of `modelo` when missing, emptied.
std::unique_ptr<data::Table> tablaVacia(data::Connection &carpeta, const data::Dataset &modelo, const QString &nombre)
{
    // An existing file keeps the structure it has; modelo matters only when the file is missing.
    if (!QFile::exists(QDir(carpeta.folder()).filePath(nombre)))
        data::copyStructure(modelo, carpeta, nombre);
    auto t = std::make_unique<data::Table>(carpeta, nombre, nombre);
    t->open();
    data::TableLockGuard lock(*t);
    data::deleteRows(*t);
    // The lock covers only the emptying; the caller adds its rows without it.
    lock.release();
    return t;
}

} // namespace

// Copies an item with its decomposition and measurement lines into three tables. A chapter or an
// invalid mark returns false before the clipboard is touched.
bool CopiaPartida(TDMObra &obra, data::Bookmark marca, const QString &carpeta)
{
    auto cert = cursor(obra, "CODCERT.DBF", kOrdenArbol);
    if (marca == 0 || !cert->bookmarkValid(marca))
        return false;
    cert->gotoBookmark(marca);
    if ((*cert)["NIVEL"].asInteger() != 9)
        return false;
    QDir().mkpath(carpeta);
    // Declared before the tables opened on it, so it is destroyed after them.
    data::Connection destino(carpeta);
    auto presup = cursor(obra, "CODPRE.DBF", kOrdenArbol);
    auto medic = cursor(obra, "MEDIC.DBF", QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));
    auto descomp = cursor(obra, "DESCOMP.DBF", QStringLiteral("NPRE;NUMPRE;MASTER;SUBCAP;ORDEN"));

    auto filas = tablaVacia(destino, *presup, QStringLiteral("codprepp.dbf"));
    core::CopyRecord(*cert, *filas, 0, false, false);
    // The budgeted quantity replaces the certification row's: with 120 budgeted and 45 certified,
    // 120 is stored. Without a matching budget row, CANT stays as CopyRecord left it.
    if (presup->findKey(claveArbol(*cert)))
        (*filas)["CANT"].setValue((*presup)["CANT"].value());
    filas->post();

    // Four values for a five-field index: ORDEN stays free, so the item's lines are read in their
    // own order.
    const QVariantList lineas{(*cert)["NOBRA"].asString(), (*cert)["NUMPRE"].asString().left(4),
                              (*cert)["MASTER"].asString(), (*cert)["SUBCAP"].asString()};
    auto descompp = tablaVacia(destino, *descomp, QStringLiteral("descompp.dbf"));
    descomp->setRange(lineas);
    for (descomp->first(); !descomp->eof(); descomp->next())
        core::CopyRecord(*descomp, *descompp, 0, true, false);
    auto medicpp = tablaVacia(destino, *medic, QStringLiteral("medicpp.dbf"));
    medic->setRange(lineas);
    for (medic->first(); !medic->eof(); medic->next())
        core::CopyRecord(*medic, *medicpp, 0, true, false);
    return true;
}

// An empty map means failure, with the reason in error: one code for a missing folder, another for
// a missing or empty item table. Success clears error.
QVariantMap LeePortapapeles(const QString &carpeta, QString &error)
{
    if (!QDir(carpeta).exists()) {
        error = QStringLiteral("(DNE)");
        return {};
    }
    if (!QFile::exists(carpeta + QStringLiteral("/codprepp.dbf"))) {
        error = QStringLiteral("(FBU)");
        return {};
    }
    data::Connection origen(carpeta);
    data::Table t(origen, QStringLiteral("codprepp.dbf"), QStringLiteral("codprepp"));
    t.open();
    if (t.isEmpty()) {
        error = QStringLiteral("(FBU)");
        return {};
    }
    t.first();
    QVariantMap out;
    for (const auto &f : t.fields())
        out.insert(f->fieldName(), f->value());
    error.clear();
    return out;
}

// Writes to the current row of Certific, so the caller must be on the target row. Code and
// quantity are not pasted, and without precios the row keeps its prices.
void PegaPartida(works::TDMObra &obra, const QVariantMap &fila, bool precios)
{
    data::Table &c = *obra.Certific;
    if (!c.editing())
        c.edit();
    for (const char *f : {"DENOMPRE", "DESC1", "UD"})
        c.fieldByName(QLatin1String(f)).setValue(fila.value(QLatin1String(f)));
    if (precios) {
        // Prices are rounded to four decimals, so 12.34567 becomes 12.3457; a price missing from
        // fila becomes 0.
        for (const char *f : {"PREMOB", "PREMAT", "PREOFI"})
            c.fieldByName(QLatin1String(f)).setAsFloat(data::RoundDec(fila.value(QLatin1String(f)).toDouble(), 4));
        for (const char *f : {"MEDAUX", "BENIND"})
            c.fieldByName(QLatin1String(f)).setValue(fila.value(QLatin1String(f)));
    }
    c.post();
}

} // namespace certifications
