#include "works/ReorganizaPresupuestos.h"

#include "core/PimbrelText.h"
#include "data/Prompt.h"
#include "data/RowAccess.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "works/PresupuestosCerrados.h"
#include "works/TDMObra.h"

#include <QHash>
#include <QSet>
#include <QStringList>
#include <vector>

namespace works {

namespace {

constexpr int kAncho = 4;   // SUBCAP width: "0000" on chapters, "0001" on items

QString clave(const QStringList &partes)
{
    return partes.join(QChar(0x1f));
}

QString claveOrden(double orden)
{
    return QString::number(orden, 'f', 3);
}

// One budget row: as stored, and as it is to be.
struct Fila {
    uint32_t recno = 0;
    QString nobra, numpre, master, codigo, cap, subcap, ver;
    int nivel = 0;
    double orden = 0;
    bool partida = false;   // an item, or an item of the older layout (NIVEL 2 without VER)

    QString nNobra, nMaster, nCodigo, nCap, nSubcap, nVer;
    int nNivel = 0;
    double nOrden = 0;

    bool capitulo() const { return nivel >= 1 && nivel <= 8 && !partida; }
    bool cambia() const
    {
        return nNobra != nobra || nMaster != master || nCodigo != codigo || nCap != cap || nSubcap != subcap || nVer != ver ||
               nNivel != nivel || nOrden != orden;
    }
    bool cambiaClaveLineas() const { return nNobra != nobra || nMaster != master || nSubcap != subcap || nCap != cap; }
    bool cambiaClaveEspejo() const { return nMaster != master || nNivel != nivel || nOrden != orden || nCap != cap ||
                                            nSubcap != subcap || nCodigo != codigo || nNobra != nobra; }
};

// Record numbers of a table by a key made of some of its fields (read once, before any key
// changes: a row's new key may be another row's old one, and rows looked up after the first
// move would be taken twice).
QHash<QString, std::vector<uint32_t>> porClave(data::Dataset &t, std::initializer_list<const char *> campos,
                                               const char *orden = nullptr)
{
    QHash<QString, std::vector<uint32_t>> out;
    data::RowAccess rows(t);
    std::vector<int> idx;
    for (const char *c : campos)
        idx.push_back(rows.index(c));
    const int iOrden = orden ? rows.index(orden) : -1;
    for (uint32_t r = 1, n = rows.count(); r <= n; ++r) {
        if (!rows.read(r))
            continue;
        QStringList partes;
        for (int i : idx)
            partes << rows.text(i).trimmed();
        if (iOrden >= 0)
            partes << claveOrden(rows.number(iOrden));
        out[clave(partes)].push_back(r);
    }
    return out;
}

// The new codes of the chapters of one budget: a first-level chapter whose code is not its
// chapter number takes the number, and the chapters inside it whose codes begin with the old
// code take the new one in its place, so that the rows below each chapter still begin with
// its code. Empty when the budget must be left alone, with `motivo` saying why.
QHash<QString, QString> nuevosCodigos(const std::vector<Fila *> &filas, QString &motivo)
{
    QHash<QString, QString> nuevos;
    QHash<QString, std::vector<Fila *>> hijos;
    QHash<QString, int> usos;   // chapter rows per code
    for (Fila *f : filas) {
        hijos[f->master].push_back(f);
        if (f->capitulo())
            ++usos[f->codigo];
    }
    for (Fila *f : filas) {
        if (f->nivel != 1 || f->partida || f->codigo.isEmpty())
            continue;
        const QString cap = f->cap.isEmpty() ? QStringLiteral("01") : f->cap;
        if (f->codigo == cap)
            continue;
        const QString viejo = f->codigo;
        nuevos.insert(viejo, cap);
        // The chapters inside it, followed through their parent links.
        std::vector<const Fila *> pendientes{f};
        QSet<const Fila *> vistos{f};
        while (!pendientes.empty()) {
            const Fila *p = pendientes.back();
            pendientes.pop_back();
            for (Fila *h : hijos.value(p->codigo)) {
                if (!h->capitulo() || vistos.contains(h))
                    continue;
                vistos.insert(h);
                pendientes.push_back(h);
                if (h->codigo.startsWith(viejo))
                    nuevos.insert(h->codigo, cap + h->codigo.mid(viejo.size()));
            }
        }
    }
    // A code held by two chapters cannot say whose rows are whose; a new code another
    // chapter has would join two chapters into one.
    QMultiHash<QString, QString> finales;   // final code -> the code it had
    for (Fila *f : filas)
        if (f->capitulo())
            finales.insert(nuevos.value(f->codigo, f->codigo), f->codigo);
    for (auto it = nuevos.begin(); it != nuevos.end(); ++it) {
        if (usos.value(it.key()) > 1) {
            motivo = QStringLiteral("hay dos capítulos con el código «%1»").arg(it.key());
            return {};
        }
        if (finales.count(it.value()) > 1) {
            motivo = QStringLiteral("el capítulo «%1» tomaría el código «%2», que ya tiene otro capítulo").arg(it.key(), it.value());
            return {};
        }
    }
    return nuevos;
}

} // namespace

ReorganizacionResultado ReorganizaPresupuestos(TDMObra &obra, const QString &versionPrincipal)
{
    ReorganizacionResultado r;
    data::Table &presup = *obra.PresupAux;
    data::Table &med = *obra.MedicionAux;
    data::Table &desc = *obra.DescompuestoAux;
    data::Table &ficha = *obra.FitObraAux;
    data::Table &espejo = *obra.CertificAux;
    for (data::Table *t : {&presup, &med, &desc, &ficha, &espejo})
        if (!t->active())
            t->open();

    r.omitidos = PresupuestosCerrados(*obra.DBObra);

    // Works code by budget number, from the works card rows.
    QHash<QString, QString> codigoObra;
    {
        data::RowAccess rows(ficha);
        const int n = rows.index("NUMERO"), p = rows.index("NUMP");
        for (uint32_t i = 1, c = rows.count(); i <= c; ++i)
            if (rows.read(i))
                codigoObra.insert(rows.text(n).trimmed(), rows.text(p).trimmed());
    }

    // Every budget renumbered whole, with its lines and mirror, or nothing.
    data::WriteScope scope(QStringLiteral("Reorganizar presupuestos"));
    data::CursorGuard keepPresup(presup);
    data::CursorGuard keepMed(med);
    data::CursorGuard keepDesc(desc);
    data::ControlsGuard quietPresup(presup);
    for (data::Table *t : {&presup, &med, &desc}) {
        t->cancelRange();
        t->setFiltered(false);
    }
    presup.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    std::vector<uint32_t> orden;
    for (presup.first(); !presup.eof(); presup.next())
        orden.push_back(presup.recNo());

    // Every row as stored, in tree order.
    std::vector<Fila> filas;
    filas.reserve(orden.size());
    {
        data::RowAccess rows(presup);
        const int iNobra = rows.index("NOBRA"), iNumpre = rows.index("NUMPRE"), iMaster = rows.index("MASTER"),
                  iCodigo = rows.index("CODIGO"), iCap = rows.index("CAP"), iSubcap = rows.index("SUBCAP"),
                  iVer = rows.index("VER"), iNivel = rows.index("NIVEL"), iOrden = rows.index("ORDEN");
        for (uint32_t recno : orden) {
            if (!rows.read(recno))
                continue;
            Fila f;
            f.recno = recno;
            f.nobra = rows.text(iNobra).trimmed();
            f.numpre = rows.text(iNumpre).trimmed();
            f.master = rows.text(iMaster).trimmed();
            f.codigo = rows.text(iCodigo).trimmed();
            f.cap = rows.text(iCap).trimmed();
            f.subcap = rows.text(iSubcap).trimmed();
            f.ver = rows.text(iVer).trimmed();
            f.nivel = rows.value(iNivel).toInt();
            f.orden = rows.number(iOrden);
            f.partida = f.nivel == 9 || (f.nivel == 2 && f.ver.isEmpty());
            filas.push_back(std::move(f));
        }
    }

    // The chapters' new codes, budget by budget; a budget they cannot be given to is left.
    QHash<QString, QHash<QString, QString>> codigos;
    {
        QHash<QString, std::vector<Fila *>> porPresupuesto;
        for (Fila &f : filas)
            if (!r.omitidos.contains(f.numpre))
                porPresupuesto[f.numpre].push_back(&f);
        for (auto it = porPresupuesto.begin(); it != porPresupuesto.end(); ++it) {
            QString motivo;
            QHash<QString, QString> nuevos = nuevosCodigos(it.value(), motivo);
            if (!motivo.isEmpty())
                r.omitidos.insert(it.key(), motivo);
            else
                codigos.insert(it.key(), std::move(nuevos));
        }
    }

    // The new keys. Items are numbered within their first-level chapter, whatever number
    // they had; chapters keep their order, so the chapters' order stays.
    QString capActual, presupActual;
    bool primero = true;
    int contador = 0;
    for (Fila &f : filas) {
        ++r.filas;
        f.nNobra = f.nobra;
        f.nMaster = f.master;
        f.nCodigo = f.codigo;
        f.nCap = f.cap;
        f.nSubcap = f.subcap;
        f.nVer = f.ver;
        f.nNivel = f.nivel;
        f.nOrden = f.orden;
        if (r.omitidos.contains(f.numpre))
            continue;
        const QHash<QString, QString> &nuevos = codigos[f.numpre];
        if (primero) {
            capActual = f.cap;
            presupActual = f.numpre;
            primero = false;
        }
        if (f.nCap.isEmpty())
            f.nCap = QStringLiteral("01");
        if (f.partida) {
            if (f.numpre != presupActual || f.nCap != capActual) {
                contador = 0;
                presupActual = f.numpre;
                capActual = f.nCap;
            }
            f.nSubcap = core::PadZeros(QString::number(++contador), kAncho);
            f.nOrden = contador;
        } else {
            bool entero = false;
            f.subcap.toInt(&entero);
            f.nSubcap = entero ? core::PadZeros(f.subcap, kAncho) : QStringLiteral("9999");
            if (f.orden == 0)
                f.nOrden = f.nSubcap.toInt();
        }
        if ((f.nivel == 0 || (f.nivel == 1 && !f.partida)) && f.codigo.isEmpty())
            f.nCodigo = f.nCap;
        else if (f.capitulo())
            f.nCodigo = nuevos.value(f.codigo, f.codigo);
        if (f.nivel == 1 && !f.partida)
            f.nMaster = QStringLiteral("00");
        else if (f.nivel > 0 && f.master.isEmpty())
            f.nMaster = f.nCap;
        else if (f.nivel > 0)
            f.nMaster = nuevos.value(f.master, f.master);
        if (f.nivel == 2 && f.partida) {
            f.nVer = versionPrincipal;
            f.nNivel = 9;
        }
        if (f.nobra.isEmpty())
            f.nNobra = codigoObra.value(f.numpre);
    }

    // What hangs on a row by its key, found before anything moves.
    const QHash<QString, std::vector<uint32_t>> medicion = porClave(med, {"NPRE", "NUMPRE", "MASTER", "SUBCAP"});
    const QHash<QString, std::vector<uint32_t>> descompuesto = porClave(desc, {"NPRE", "NUMPRE", "MASTER", "SUBCAP"});
    const QHash<QString, std::vector<uint32_t>> copias = porClave(espejo, {"NUMPRE", "MASTER", "NIVEL"}, "ORDEN");
    QHash<QString, std::vector<uint32_t>> notas;
    data::Table *tablaNotas = obra.Notas;
    if (tablaNotas) {
        if (!tablaNotas->active())
            tablaNotas->open();
        notas = porClave(*tablaNotas, {"NOBRA", "NUMPRE", "CAP", "SUBCAP"});
    }

    auto progreso = data::prompt().beginProgress(QStringLiteral("Reorganización de Partidas de Presupuesto"), int(filas.size()));
    if (progreso)
        progreso->setText(QStringLiteral("Presupuestos..."));
    for (const Fila &f : filas) {
        if (f.cambia()) {
            presup.gotoBookmark(f.recno);
            presup.edit();
            presup["NOBRA"].setValue(f.nNobra);
            presup["MASTER"].setValue(f.nMaster);
            presup["CODIGO"].setValue(f.nCodigo);
            presup["CAP"].setValue(f.nCap);
            presup["SUBCAP"].setValue(f.nSubcap);
            presup["VER"].setValue(f.nVer);
            presup["NIVEL"].setValue(f.nNivel);
            presup["ORDEN"].setValue(f.nOrden);
            presup.post();
        }
        if (progreso)
            progreso->step();
    }

    // The lines follow their rows.
    if (progreso)
        progreso->setText(QStringLiteral("Descompuestos..."));
    for (const Fila &f : filas) {
        if (!f.cambiaClaveLineas())
            continue;
        QString k = clave({f.nobra, f.numpre, f.master, f.subcap});
        if (f.nobra.isEmpty() && !medicion.contains(k) && !descompuesto.contains(k))
            k = clave({f.nNobra, f.numpre, f.master, f.subcap});
        for (auto [tabla, lista] : {std::pair{&med, medicion.value(k)}, std::pair{&desc, descompuesto.value(k)}}) {
            for (uint32_t recno : lista) {
                tabla->gotoBookmark(recno);
                data::TagGuard<data::Dataset> porPrograma(*tabla, 1);
                tabla->edit();
                (*tabla)["SUBCAP"].setValue(f.nSubcap);
                (*tabla)["MASTER"].setValue(f.nMaster);
                (*tabla)["CAP"].setValue(f.nCap);
                tabla->post();
                ++r.lineas;
            }
        }
    }

    // The certification copy of a budget nothing is certified on keeps one row per budget
    // row: it follows the row's new key.
    {
        data::RowAccess rows(espejo);
        const int iMaster = rows.index("MASTER"), iNivel = rows.index("NIVEL"), iOrden = rows.index("ORDEN"),
                  iCap = rows.index("CAP"), iSubcap = rows.index("SUBCAP"), iCodigo = rows.index("CODIGO"),
                  iNobra = rows.index("NOBRA");
        for (const Fila &f : filas) {
            if (!f.cambiaClaveEspejo())
                continue;
            for (uint32_t recno : copias.value(clave({f.numpre, f.master, QString::number(f.nivel), claveOrden(f.orden)})))
                rows.write(recno, {{iMaster, f.nMaster}, {iNivel, f.nNivel}, {iOrden, f.nOrden}, {iCap, f.nCap},
                                   {iSubcap, f.nSubcap}, {iCodigo, f.nCodigo}, {iNobra, f.nNobra}});
        }
    }

    // An item's notes follow it; the other notes keep one number width.
    if (progreso)
        progreso->setText(QStringLiteral("Notas..."));
    if (tablaNotas) {
        data::Table &t = *tablaNotas;
        data::CursorGuard keep(t);
        t.cancelRange();
        t.setFiltered(false);
        // A note names its item by chapter number and item number only: where two items share
        // them (sub-chapters numbered on their own) the note cannot say whose it is, and stays.
        QHash<QString, int> usos;
        for (const Fila &f : filas)
            if (f.partida)
                ++usos[clave({f.nobra, f.numpre, f.cap, f.subcap})];
        QSet<uint32_t> movidas;
        for (const Fila &f : filas) {
            if (!f.partida || (f.nCap == f.cap && f.nSubcap == f.subcap && f.nNobra == f.nobra))
                continue;
            const QString k = clave({f.nobra, f.numpre, f.cap, f.subcap});
            if (usos.value(k) != 1)
                continue;
            for (uint32_t recno : notas.value(k)) {
                t.gotoBookmark(recno);
                t.edit();
                t["NOBRA"].setValue(f.nNobra);
                t["CAP"].setValue(f.nCap);
                t["SUBCAP"].setValue(f.nSubcap);
                t.post();
                movidas.insert(recno);
            }
        }
        std::vector<uint32_t> resto;
        for (t.first(); !t.eof(); t.next())
            if (!movidas.contains(t.recNo()) && !r.omitidos.contains(t["NUMPRE"].asString().trimmed()))
                resto.push_back(t.recNo());
        for (uint32_t recno : resto) {
            t.gotoBookmark(recno);
            const QString subcap = t["SUBCAP"].asString().trimmed();
            bool entero = false;
            subcap.toInt(&entero);
            if (!entero || subcap.size() >= kAncho)
                continue;
            t.edit();
            t["SUBCAP"].setValue(core::PadZeros(subcap, kAncho));
            t.post();
        }
    }
    scope.commit();
    for (data::Table *t : {obra.Presup, obra.Medicion, obra.Descompuesto, obra.Certific, obra.CertificCalculs})
        if (t && t->active())
            t->refresh();
    return r;
}

QString AvisoPresupuestosOmitidos(const ReorganizacionResultado &r)
{
    if (r.omitidos.isEmpty())
        return {};
    return QStringLiteral("No se han reorganizado estos presupuestos: ") + ListaPresupuestosCerrados(r.omitidos);
}

} // namespace works
