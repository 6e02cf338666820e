/*
 * Turns work reports and their lines into print tables, and supplies the works' names and cards
 * they need. PreparaInformePartes reads the files once, indexes the lines under the text key made
 * by clave, then walks the chosen reports, fetching each one's lines by that key and summing them
 * as it goes. NombresObras loads a works' folder the first time that works is asked for and
 * answers from memory afterwards. PreparaInformeSuministros takes a shorter path: material and
 * subcontract lines in date order, with no report above them.
 */
#include "reports/WorkReportRows.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelError.h"
#include "data/Connection.h"
#include "reports/ListingCalc.h"
#include "reports/ListingTables.h"

#include <QDir>
#include <QFileInfo>
#include <algorithm>
#include <tuple>

namespace reports {

namespace {

const QString kFrPartes = QStringLiteral("FrPartes");

// The key a report's lines hang from: works, budget, kind and date.
QString clave(const QString &nobra, const QString &numPre, const QString &tipo, const QDate &fecha)
{
    // The bars keep the parts from running together: works 1 with budget 23 and works 12 with
    // budget 3 would both start with 123 without them. The ISO date puts the year first, so keys
    // that differ only in date also sort by date as plain text.
    return nobra + QLatin1Char('|') + numPre + QLatin1Char('|') + tipo + QLatin1Char('|') +
           fecha.toString(Qt::ISODate);
}

// The kind's field is a parameter because material lines keep the report's kind in TIPPART; their
// TIPO is the kind of the line itself (M, Q or X).
QString claveFila(const Rows &rows, size_t r, const char *campoTipo)
{
    return clave(rows.s(r, "NOBRA"), rows.s(r, "NUMPRE"), rows.s(r, campoTipo), rows.v(r, "DATA").toDate());
}

Rows leePorObra(data::Connection &general, const QString &file, const QString &nobra)
{
    // An empty works code means the lines of every works, so the whole file is read.
    return nobra.isEmpty() ? readAllRows(general, file) : readAllRows(general, file, "NOBRA", nobra);
}

QHash<QString, QVector<size_t>> agrupa(const Rows &rows, const char *campoTipo)
{
    // Indexes are appended as the records come, so the lines of a report print in record order.
    QHash<QString, QVector<size_t>> out;
    for (size_t r = 0; r < rows.rows.size(); ++r)
        out[claveFila(rows, r, campoTipo)].append(r);
    return out;
}

} // namespace

// --- Works names and cards -------------------------------------------------------------------

struct NombresObras::Impl {
    // Held by reference: the connection has to outlive the NombresObras made on it.
    data::Connection &general;
    QString raiz;
    bool registroLeido = false;
    QHash<QString, QPair<QString, QString>> registro;   // NUMP -> (DENOM, UBICACION)
    struct Carpeta {
        Ficha base;
        Rows fichas;
        QHash<QString, QString> presupuestos;           // NUMPRE -> root DENOMPRE
        bool leida = false;
    };
    QHash<QString, Carpeta> carpetas;
    // The answer of obra() is kept here, so each call overwrites what the reference returned by
    // the call before it shows.
    Ficha actual;

    Impl(data::Connection &g, QString r) : general(g), raiz(std::move(r)) {}

    // Loads the register on the first call and each works once. The load can end early: a works
    // not in the register gets no name or path, and one whose folder is missing or refused gets
    // its path but no cards or budgets. The reference points into a QHash, so it holds only until
    // another works is inserted.
    Carpeta &carpeta(const QString &nobra)
    {
        if (!registroLeido) {
            registroLeido = true;
            const Rows obras = readRows(general, QStringLiteral("Obras.DBF"),
                                        {QStringLiteral("NUMP"), QStringLiteral("DENOM"), QStringLiteral("UBICACION")}, {});
            // When a works number is repeated in the register, its first record wins.
            for (size_t r = 0; r < obras.rows.size(); ++r)
                if (!registro.contains(obras.s(r, "NUMP")))
                    registro.insert(obras.s(r, "NUMP"), {obras.s(r, "DENOM"), obras.s(r, "UBICACION")});
        }
        Carpeta &c = carpetas[nobra];
        if (c.leida)
            return c;
        // Marked before the load so that the early returns below are remembered too; otherwise a
        // missing folder would be looked for again with every report of that works.
        c.leida = true;
        const auto it = registro.constFind(nobra);
        if (it == registro.constEnd())
            return c;
        c.base.enRegistro = true;
        c.base.denom = it->first;
        try {
            c.base.ruta = core::RutaCarpetaObra(raiz, it->second);
        } catch (const core::Refusal &) {
            // A register text that names no folder inside the data root opens nothing.
            c.base.ruta = QDir(raiz).filePath(it->second);
            return c;
        }
        c.base.carpeta = QFileInfo(c.base.ruta).isDir();
        if (!c.base.carpeta)
            return c;
        // The works' own tables lie in its folder, so they need a connection apart from the
        // general one. It serves these two reads and closes with the function; what they give
        // stays in the cache.
        data::Connection obra(c.base.ruta);
        c.fichas = readAllRows(obra, QStringLiteral("FITPRE.DBF"));
        const Rows raices = readRows(obra, QStringLiteral("CODPRE.DBF"),
                                     {QStringLiteral("NUMPRE"), QStringLiteral("SUBCAP"), QStringLiteral("DENOMPRE")}, {});
        // Only the "0000" record of a budget carries the name wanted here, and the first one wins
        // when there are several.
        for (size_t r = 0; r < raices.rows.size(); ++r)
            if (raices.s(r, "SUBCAP") == QLatin1String("0000") && !c.presupuestos.contains(raices.s(r, "NUMPRE")))
                c.presupuestos.insert(raices.s(r, "NUMPRE"), raices.s(r, "DENOMPRE"));
        return c;
    }
};

NombresObras::NombresObras(data::Connection &general, QString carpetaDatos)
    : d(std::make_unique<Impl>(general, std::move(carpetaDatos)))
{
}

// Defined here, where Impl is a complete type, because unique_ptr needs that to delete it.
NombresObras::~NombresObras() = default;

// Picks the card whose NUMERO is the budget, else the first card: with cards 1 and 2, budget 2
// gives the second and budget 7 the first. With no cards at all, ficha comes back empty. The
// reference is to one shared member, so use it before the next call to obra or nombrePresupuesto,
// which rewrites it.
const NombresObras::Ficha &NombresObras::obra(const QString &nobra, const QString &numPre)
{
    Impl::Carpeta &c = d->carpeta(nobra);
    d->actual = c.base;
    // Cleared before filling, so the fields shown are those of the card picked now and of no
    // other.
    d->actual.ficha.clear();
    size_t fila = c.fichas.rows.size();
    for (size_t r = 0; r < c.fichas.rows.size(); ++r)
        if (c.fichas.s(r, "NUMERO") == numPre) {
            fila = r;
            break;
        }
    if (fila == c.fichas.rows.size() && !c.fichas.rows.empty())
        fila = 0;
    if (fila < c.fichas.rows.size())
        for (int i = 0; i < c.fichas.fields.size(); ++i)
            d->actual.ficha.insert(c.fichas.fields[i], c.fichas.rows[fila][i]);
    return d->actual;
}

// The answer has three levels. An unknown works or an empty budget number gives an empty text; a
// works whose folder is not there gives the path where it was expected; otherwise
// NombrePresupuestoParte makes the name from the number, the card's DENOM and the budget's root
// name, which goes as a null value when CODPRE.DBF has none.
QString NombresObras::nombrePresupuesto(const QString &nobra, const QString &numPre)
{
    Impl::Carpeta &c = d->carpeta(nobra);
    if (!c.base.enRegistro || numPre.isEmpty())
        return {};
    if (!c.base.carpeta)
        return c.base.ruta;
    const auto it = c.presupuestos.constFind(numPre);
    // The works is already loaded, so this call inserts nothing in the cache and both c and it
    // stay valid.
    const Ficha &f = obra(nobra, numPre);
    return NombrePresupuestoParte(numPre, f.ficha.value(QStringLiteral("DENOM")).toString(),
                                  it == c.presupuestos.constEnd() ? QVariant() : QVariant(*it));
}

// --- Work reports ----------------------------------------------------------------------------

InformePresupuesto PreparaInformePartes(data::Connection &general, const OpcionesPartes &op)
{
    InformePresupuesto out;
    const QString nobra = op.nobra.trimmed();

    // The reports of the selection, in NOBRA;NUMPRE;TIPO;DATA order (record order among equals).
    const Rows partes = leePorObra(general, QStringLiteral("Partes.dbf"), nobra);
    std::vector<size_t> orden;
    const SeleccionPartes &sel = op.seleccion;
    // Wraps one row as the field reader that the selection's conditions take. It refers to the
    // rows without copying them, so they must live as long as the reader.
    auto campo = [](const Rows &rows, size_t r) { return [&rows, r](const char *f) { return rows.v(r, f); }; };
    for (size_t r = 0; r < partes.rows.size(); ++r) {
        if (!EnFechas(partes.v(r, "DATA").toDate(), op.desde, op.hasta))
            continue;
        // An empty list of numbers sets no condition.
        if (!op.numPartes.isEmpty() && !op.numPartes.contains(partes.n(r, "NUMPART")))
            continue;
        if (!sel.parte(campo(partes, r)))
            continue;
        orden.push_back(r);
    }
    // By kind, the whole text key is compared. Otherwise the kind is left out, so reports of one
    // works, budget and day stay in record order whatever their kinds. Both ways compare works and
    // budget as text: "10" comes before "9".
    std::stable_sort(orden.begin(), orden.end(), [&](size_t a, size_t b) {
        if (op.porTipo)
            return claveFila(partes, a, "TIPO") < claveFila(partes, b, "TIPO");
        const auto k = [&](size_t r) {
            return std::make_tuple(partes.s(r, "NOBRA"), partes.s(r, "NUMPRE"), partes.v(r, "DATA").toDate());
        };
        return k(a) < k(b);
    });

    const Rows personal = leePorObra(general, QStringLiteral("PartePersonal.dbf"), nobra);
    const Rows material = leePorObra(general, QStringLiteral("ParteMaterial.dbf"), nobra);
    const Rows industrial = leePorObra(general, QStringLiteral("ParteIndustrial.dbf"), nobra);
    const Rows totales = leePorObra(general, QStringLiteral("TotalParte.dbf"), nobra);
    const Rows dataParte = leePorObra(general, QStringLiteral("DataParte.dbf"), nobra);
    const Rows trabajos = leePorObra(general, QStringLiteral("TrabajoInd.dbf"), nobra);
    const Rows profesiones = readRows(general, QStringLiteral("Profesiones.dbf"),
                                      {QStringLiteral("CODI"), QStringLiteral("GRUPO"), QStringLiteral("DESCCURTA")}, {});
    const QHash<QString, QVector<size_t>> porPersonal = agrupa(personal, "TIPO");
    const QHash<QString, QVector<size_t>> porMaterial = agrupa(material, "TIPPART");
    const QHash<QString, QVector<size_t>> porIndustrial = agrupa(industrial, "TIPO");
    const QHash<QString, QVector<size_t>> porTotales = agrupa(totales, "TIPO");
    // Site data belongs to a works and a day, so budget and kind are not in its key and the
    // reports of that day share one row. The first record wins.
    QHash<QString, size_t> porDataParte;
    for (size_t r = 0; r < dataParte.rows.size(); ++r) {
        const QString k = dataParte.s(r, "NOBRA") + QLatin1Char('|') + dataParte.v(r, "DATA").toDate().toString(Qt::ISODate);
        if (!porDataParte.contains(k))
            porDataParte.insert(k, r);
    }
    // A description hangs from its report's key plus the supplier. The subcontract lines below
    // build the same text to find it, so the two have to change together.
    QHash<QString, QString> trabajo;
    for (size_t r = 0; r < trabajos.rows.size(); ++r) {
        const QString k = claveFila(trabajos, r, "TIPO") + QLatin1Char('|') + trabajos.s(r, "CODPROV");
        if (!trabajo.contains(k))
            trabajo.insert(k, trabajos.s(r, "TRABAJO"));
    }
    QHash<QString, QString> categoria;
    for (size_t r = 0; r < profesiones.rows.size(); ++r) {
        const QString grupo = profesiones.s(r, "GRUPO");
        // A category is named by its group and falls back on its short description when it has
        // none.
        if (!categoria.contains(profesiones.s(r, "CODI")))
            categoria.insert(profesiones.s(r, "CODI"), grupo.isEmpty() ? profesiones.s(r, "DESCCURTA") : grupo);
    }

    // Columns added to the report's own fields. The values set on tPartes below use names from
    // this list and the next, so a new total or text has to be added here as well.
    static const QStringList kTotales = {
        QStringLiteral("TOTALMOBRA"),   QStringLiteral("TOTALMATERIALES"), QStringLiteral("TOTALMAUX"),
        QStringLiteral("TOTALIND"),     QStringLiteral("TOTPARTE"),        QStringLiteral("TOTFACT"),
        QStringLiteral("TOTCOSTMOBRA"), QStringLiteral("TOTCOSTMAT"),      QStringLiteral("TOTCOSTMAUX"),
        QStringLiteral("TOTALCOSTIND"), QStringLiteral("TOTCOSTPARTE")};
    static const QStringList kTextos = {
        QStringLiteral("NOMCLI1"), QStringLiteral("DNICLI1"), QStringLiteral("NOMCLI2"), QStringLiteral("DNICLI2"),
        QStringLiteral("DIRCLI"),  QStringLiteral("CP"),      QStringLiteral("POBLACIO"), QStringLiteral("TIPOBRA"),
        QStringLiteral("UBOBRA"),  QStringLiteral("POBOBRA"), QStringLiteral("TEL1CLI"),  QStringLiteral("TEL2CLI"),
        QStringLiteral("NOMPRESUP"), QStringLiteral("RUPTURA")};
    ReportTable tPartes = TablaListado(kFrPartes, partes, kTotales + kTextos);
    ReportTable tPersonal = TablaListado(QStringLiteral("FrPartesPersonal"), personal,
                                         {QStringLiteral("PVPNET"), QStringLiteral("TOTLINCOST"), QStringLiteral("TOTLINCOSTREAL"),
                                          QStringLiteral("TOTLINFACT"), QStringLiteral("PORBEN"), QStringLiteral("NOMCATEGORIA")},
                                         kFrPartes);
    const QStringList calcMat = {QStringLiteral("PCOSTNET"), QStringLiteral("PVPNET"), QStringLiteral("TOTLINCOST"),
                                 QStringLiteral("TOTLINFACT"), QStringLiteral("PORBEN")};
    // The material and auxiliary tables take their fields from the same file; the TIPO of each
    // line decides which of the two it goes to.
    ReportTable tMaterial = TablaListado(QStringLiteral("FrPartesMaterial"), material, calcMat, kFrPartes);
    ReportTable tAux = TablaListado(QStringLiteral("FrPartesMediosAuxiliares"), material, calcMat, kFrPartes);
    ReportTable tInd = TablaListado(QStringLiteral("FrPartesIndustrial"), industrial,
                                    {QStringLiteral("TOTLINCOST"), QStringLiteral("TOTLINFACT"), QStringLiteral("PORBEN"),
                                     QStringLiteral("DESCTREB")},
                                    kFrPartes);
    ReportTable tData = TablaListado(QStringLiteral("frDataParte"), dataParte, {}, kFrPartes);
    // Made without a master table: these rows are listed on their own and not below a report.
    ReportTable tTrabajo = TablaListado(QStringLiteral("FrTrabajoInd"), trabajos, {QStringLiteral("NOMPRESUP")});

    // One object serves the whole listing, so reports that share a works do not read its folder
    // again.
    NombresObras nombres(general, op.carpetaDatos);
    auto d = [](const Rows &rows, size_t r, const char *f) { return rows.d(r, f); };

    for (size_t p : orden) {
        const int row = tPartes.addRow();
        CopiaFila(partes, p, tPartes, row);
        const QString obra = partes.s(p, "NOBRA"), numPre = partes.s(p, "NUMPRE"), tipo = partes.s(p, "TIPO");
        const QDate fecha = partes.v(p, "DATA").toDate();
        const QString k = clave(obra, numPre, tipo, fecha);

        // Lines, each with its own amounts; the sums give the report's totals.
        double fMo = 0, cMo = 0, fMat = 0, cMat = 0, fAux = 0, cAux = 0, fInd = 0, cInd = 0;
        // A report with no lines under its key gets an empty list here, and so prints with totals
        // of zero.
        for (size_t l : porPersonal.value(k)) {
            // A line the selection leaves out adds nothing to the sums either, so the totals
            // worked out here are those of the lines printed.
            if (!sel.personalListado(campo(personal, l)))
                continue;
            const ImportesLinea i = LineaPersonal(d(personal, l, "CANTHN"), d(personal, l, "CANTHE"), d(personal, l, "CANTFACT"),
                                                  d(personal, l, "PREUCOSTHN"), d(personal, l, "PREUCOSTHE"),
                                                  d(personal, l, "PREUFACT"), d(personal, l, "DTO"));
            const int lr = tPersonal.addRow(row);
            CopiaFila(personal, l, tPersonal, lr);
            tPersonal.set(lr, QStringLiteral("PVPNET"), i.pvpNet);
            tPersonal.set(lr, QStringLiteral("TOTLINCOST"), i.totCost);
            tPersonal.set(lr, QStringLiteral("TOTLINCOSTREAL"), i.totCostReal);
            tPersonal.set(lr, QStringLiteral("TOTLINFACT"), i.totFact);
            tPersonal.set(lr, QStringLiteral("PORBEN"), i.porBen);
            tPersonal.set(lr, QStringLiteral("NOMCATEGORIA"), categoria.value(personal.s(l, "CODCATE")));
            fMo += i.totFact;
            cMo += i.totCost;
        }
        for (size_t l : porMaterial.value(k)) {
            const QString t = material.s(l, "TIPO");
            const bool aux = t == QLatin1String("X");
            // Kinds other than X, M and Q neither print nor count. The selection's material
            // conditions are put to M and Q lines only, so auxiliary means are listed whatever
            // those conditions say.
            if (!aux && t != QLatin1String("M") && t != QLatin1String("Q"))
                continue;
            if (!aux && !sel.material(campo(material, l)))
                continue;
            const ImportesLinea i = LineaMaterial(d(material, l, "CANT"), d(material, l, "PREUCOST"), d(material, l, "DTO"),
                                                  d(material, l, "PREUFACT"), d(material, l, "DTOVTA"));
            ReportTable &tt = aux ? tAux : tMaterial;
            const int lr = tt.addRow(row);
            CopiaFila(material, l, tt, lr);
            tt.set(lr, QStringLiteral("PCOSTNET"), i.pCostNet);
            tt.set(lr, QStringLiteral("PVPNET"), i.pvpNet);
            tt.set(lr, QStringLiteral("TOTLINCOST"), i.totCost);
            tt.set(lr, QStringLiteral("TOTLINFACT"), i.totFact);
            tt.set(lr, QStringLiteral("PORBEN"), i.porBen);
            (aux ? fAux : fMat) += i.totFact;
            (aux ? cAux : cMat) += i.totCost;
        }
        for (size_t l : porIndustrial.value(k)) {
            if (!sel.industrialLinea(campo(industrial, l)))
                continue;
            const ImportesLinea i = LineaIndustrial(d(industrial, l, "CANT"), d(industrial, l, "PCOST"), d(industrial, l, "DTO"),
                                                    d(industrial, l, "PFACT"), d(industrial, l, "DTOVTA"));
            const int lr = tInd.addRow(row);
            CopiaFila(industrial, l, tInd, lr);
            tInd.set(lr, QStringLiteral("TOTLINCOST"), i.totCost);
            tInd.set(lr, QStringLiteral("TOTLINFACT"), i.totFact);
            tInd.set(lr, QStringLiteral("PORBEN"), i.porBen);
            tInd.set(lr, QStringLiteral("DESCTREB"), trabajo.value(k + QLatin1Char('|') + industrial.s(l, "CODPROV")));
            fInd += i.totFact;
            cInd += i.totCost;
        }
        // The stored totals replace the sums just made, even when the selection left lines out.
        // They are zeroed first, so a report with no stored row shows zeros and not the sums of
        // its lines.
        if (op.totalesGuardados) {
            fMo = cMo = fMat = cMat = fAux = cAux = fInd = cInd = 0;
            const QVector<size_t> t = porTotales.value(k);
            if (!t.isEmpty()) {
                const size_t s = t.first();
                fMo = d(totales, s, "TOTALMOBRA");
                fMat = d(totales, s, "TOTMAT");
                fAux = d(totales, s, "TOTALMAUX");
                fInd = d(totales, s, "TOTALIND");
                cMo = d(totales, s, "TCOSTMOBRA");
                cMat = d(totales, s, "TCOSTMAT");
                cAux = d(totales, s, "TCOSTMAUX");
                cInd = d(totales, s, "TCOSTIND");
            }
        }
        tPartes.set(row, QStringLiteral("TOTALMOBRA"), fMo);
        tPartes.set(row, QStringLiteral("TOTALMATERIALES"), fMat);
        tPartes.set(row, QStringLiteral("TOTALMAUX"), fAux);
        tPartes.set(row, QStringLiteral("TOTALIND"), fInd);
        tPartes.set(row, QStringLiteral("TOTPARTE"), fMo + fMat + fAux + fInd);
        // TOTFACT repeats the sale total of TOTPARTE, but only on reports whose FACT is true.
        if (partes.b(p, "FACT"))
            tPartes.set(row, QStringLiteral("TOTFACT"), fMo + fMat + fAux + fInd);
        tPartes.set(row, QStringLiteral("TOTCOSTMOBRA"), cMo);
        tPartes.set(row, QStringLiteral("TOTCOSTMAT"), cMat);
        tPartes.set(row, QStringLiteral("TOTCOSTMAUX"), cAux);
        tPartes.set(row, QStringLiteral("TOTALCOSTIND"), cInd);
        tPartes.set(row, QStringLiteral("TOTCOSTPARTE"), cMo + cMat + cAux + cInd);

        // Client and site texts: the report's own data, else the works card.
        const QString kd = obra + QLatin1Char('|') + fecha.toString(Qt::ISODate);
        // One map serves both sources, the day's site data and the works card, because their
        // fields have the same names; the caller passes the reader for the source it found.
        auto textos = [&](auto valor) {
            static const std::pair<const char *, const char *> kMapa[] = {
                {"NOM1", "NOMCLI1"}, {"NIF1", "DNICLI1"}, {"NOM2", "NOMCLI2"},   {"NIF2", "DNICLI2"}, {"DIR", "DIRCLI"},
                {"CP", "CP"},        {"POBLACIO", "POBLACIO"}, {"OBRA", "TIPOBRA"}, {"EMPLA", "UBOBRA"}, {"TERM", "POBOBRA"}};
            for (const auto &[de, a] : kMapa)
                tPartes.set(row, QLatin1String(a), valor(de));
        };
        if (porDataParte.contains(kd)) {
            const size_t r = porDataParte.value(kd);
            textos([&](const char *f) { return dataParte.v(r, f); });
            const int dr = tData.addRow(row);
            CopiaFila(dataParte, r, tData, dr);
        } else {
            const NombresObras::Ficha &f = nombres.obra(obra, numPre);
            if (!f.ficha.isEmpty())
                textos([&](const char *c) { return f.ficha.value(QLatin1String(c)); });
        }
        // The budget's name, with the card's client texts.
        const QString nomPresup = nombres.nombrePresupuesto(obra, numPre);
        // Asked for after nombrePresupuesto, which may call obra itself and rewrite the card an
        // earlier reference shows.
        const NombresObras::Ficha &f = nombres.obra(obra, numPre);
        if (f.enRegistro && !numPre.isEmpty())
            tPartes.set(row, QStringLiteral("NOMPRESUP"), nomPresup);
        // This has to come after the texts above, since the card wins over the site data for
        // names, tax numbers and the site's place. DIRCLI, CP, POBLACIO and TIPOBRA are not in
        // this map, so they keep what the first source gave.
        if (f.enRegistro && f.carpeta && !numPre.isEmpty() && !f.ficha.isEmpty()) {
            static const std::pair<const char *, const char *> kCard[] = {
                {"NOM1", "NOMCLI1"}, {"NIF1", "DNICLI1"}, {"NOM2", "NOMCLI2"}, {"NIF2", "DNICLI2"},
                {"TELEF1", "TEL1CLI"}, {"TELEF2", "TEL2CLI"}, {"EMPLA", "UBOBRA"}, {"TERM", "POBOBRA"}};
            for (const auto &[de, a] : kCard)
                tPartes.set(row, QLatin1String(a), f.ficha.value(QLatin1String(de)));
        }
        tPartes.set(row, QStringLiteral("RUPTURA"), RupturaParte(fecha, tipo, partes.n(p, "NUMPART")));
    }

    // Subcontract work descriptions of the works, with their budget's name.
    for (size_t r = 0; r < trabajos.rows.size(); ++r) {
        // Only the works and the dates limit these rows. The selection's conditions and report
        // numbers are not applied, so a description can print while its report is left out.
        if (!EnFechas(trabajos.v(r, "DATA").toDate(), op.desde, op.hasta))
            continue;
        const int row = tTrabajo.addRow();
        CopiaFila(trabajos, r, tTrabajo, row);
        const QString n = nombres.nombrePresupuesto(trabajos.s(r, "NOBRA"), trabajos.s(r, "NUMPRE"));
        if (!n.isEmpty())
            tTrabajo.set(row, QStringLiteral("NOMPRESUP"), n);
    }

    // The stored totals of the selection's reports: a row whose report is not listed stays out,
    // and one whose report is now another (same key, other number) prints no amounts.
    QHash<QString, int> numeroDe;
    // Also serves as the list of the keys printed. When reports share a key, the number of the
    // first in listing order is the one compared below.
    for (size_t p : orden)
        if (const QString k = claveFila(partes, p, "TIPO"); !numeroDe.contains(k))
            numeroDe.insert(k, partes.n(p, "NUMPART"));
    ReportTable tTotal = TablaListado(QStringLiteral("TotalParte"), totales,
                                      {QStringLiteral("IMOBRA"), QStringLiteral("IMATERIAL"), QStringLiteral("IMAUX"),
                                       QStringLiteral("IIND"), QStringLiteral("IMOBRACOST"), QStringLiteral("IMATERIALCOST"),
                                       QStringLiteral("IMAUXCOST"), QStringLiteral("IINDCOST"), QStringLiteral("TOTPARTCOST"),
                                       QStringLiteral("TOTPARTPVP")});
    std::vector<size_t> ordenTotales;
    for (size_t r = 0; r < totales.rows.size(); ++r)
        if (numeroDe.contains(claveFila(totales, r, "TIPO")))
            ordenTotales.push_back(r);
    // Ordered by the key with the kind in it, whichever order the reports themselves were given.
    std::stable_sort(ordenTotales.begin(), ordenTotales.end(), [&](size_t a, size_t b) {
        return claveFila(totales, a, "TIPO") < claveFila(totales, b, "TIPO");
    });
    for (size_t r : ordenTotales) {
        const int row = tTotal.addRow();
        CopiaFila(totales, r, tTotal, row);
        // With a stored row of number 12 whose report is now number 15, this is false: the row
        // still prints, with zeros in its eight amounts and in both sums.
        const bool mismo = numeroDe.value(claveFila(totales, r, "TIPO")) == totales.n(r, "NUMPART");
        static const std::pair<const char *, const char *> kVenta[] = {
            {"TOTALMOBRA", "IMOBRA"}, {"TOTMAT", "IMATERIAL"}, {"TOTALMAUX", "IMAUX"}, {"TOTALIND", "IIND"}};
        static const std::pair<const char *, const char *> kCoste[] = {{"TCOSTMOBRA", "IMOBRACOST"},
                                                                      {"TCOSTMAT", "IMATERIALCOST"},
                                                                      {"TCOSTMAUX", "IMAUXCOST"},
                                                                      {"TCOSTIND", "IINDCOST"}};
        // The two sums are built from the amounts as printed, so they agree with the columns
        // beside them.
        double venta = 0, coste = 0;
        for (const auto &[de, a] : kVenta) {
            const double x = mismo ? d(totales, r, de) : 0;
            tTotal.set(row, QLatin1String(a), x);
            venta += x;
        }
        for (const auto &[de, a] : kCoste) {
            const double x = mismo ? d(totales, r, de) : 0;
            tTotal.set(row, QLatin1String(a), x);
            coste += x;
        }
        tTotal.set(row, QStringLiteral("TOTPARTCOST"), coste);
        tTotal.set(row, QStringLiteral("TOTPARTPVP"), venta);
    }

    // The tables are moved only here, once nothing more is added to them. std::move is just a
    // cast, so name() is still read from the intact table before the assignment takes it.
    for (ReportTable *t : {&tPartes, &tPersonal, &tMaterial, &tAux, &tInd, &tData, &tTrabajo, &tTotal})
        out.tablas[t->name()] = std::move(*t);
    return out;
}

InformePresupuesto PreparaInformeSuministros(data::Connection &general, const QString &nobraDada, const QDate &desde,
                                             const QDate &hasta)
{
    InformePresupuesto out;
    const QString nobra = nobraDada.trimmed();
    const QStringList calc = {QStringLiteral("TOTCOST"), QStringLiteral("TOTPVP")};
    // Shared by both files, which need only have a DATA field. It sorts indexes and not records,
    // and the stable sort keeps the record order within a day.
    auto porFecha = [&](const Rows &rows) {
        std::vector<size_t> orden;
        for (size_t r = 0; r < rows.rows.size(); ++r)
            if (EnFechas(rows.v(r, "DATA").toDate(), desde, hasta))
                orden.push_back(r);
        std::stable_sort(orden.begin(), orden.end(),
                         [&](size_t a, size_t b) { return rows.v(a, "DATA").toDate() < rows.v(b, "DATA").toDate(); });
        return orden;
    };
    {
        const Rows m = leePorObra(general, QStringLiteral("ParteMaterial.dbf"), nobra);
        ReportTable t = TablaListado(QStringLiteral("frSuministros"), m, calc);
        for (size_t r : porFecha(m)) {
            const int row = t.addRow();
            CopiaFila(m, r, t, row);
            // The cost takes the line's discount DTO into account, while the sale amount below is
            // the plain product: 3 units at 10 give 30, whatever the discounts.
            t.set(row, QStringLiteral("TOTCOST"), CosteSuministro(m.d(r, "CANT"), m.d(r, "PREUCOST"), m.d(r, "DTO")));
            t.set(row, QStringLiteral("TOTPVP"), m.d(r, "CANT") * m.d(r, "PREUFACT"));
        }
        out.tablas[t.name()] = std::move(t);
    }
    {
        const Rows i = leePorObra(general, QStringLiteral("ParteIndustrial.dbf"), nobra);
        ReportTable t = TablaListado(QStringLiteral("frSuministrosIndustriales"), i, calc);
        for (size_t r : porFecha(i)) {
            const int row = t.addRow();
            CopiaFila(i, r, t, row);
            // The same two amounts as for materials; only the price fields change, PCOST and PFACT
            // here for PREUCOST and PREUFACT there.
            t.set(row, QStringLiteral("TOTCOST"), CosteSuministro(i.d(r, "CANT"), i.d(r, "PCOST"), i.d(r, "DTO")));
            t.set(row, QStringLiteral("TOTPVP"), i.d(r, "CANT") * i.d(r, "PFACT"));
        }
        out.tablas[t.name()] = std::move(t);
    }
    return out;
}

} // namespace reports
