#include "works/CambioCodigoObra.h"

#include "core/DatabaseRebuild.h"
#include "core/PimbrelError.h"
#include "data/Bulk.h"
#include "data/Connection.h"
#include "data/FreedTables.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "works/TDMObra.h"

#include <QRegularExpression>
#include <memory>
#include <vector>

namespace works {

namespace {

struct Paso {
    const char *texto;
    const char *tabla;
    const char *campo;
};

// The general tables: only the rows of the works.
const Paso kGenerales[] = {
    {"Obras", "Obras.DBF", "NUMP"},
    {"Partes de Trabajo", "Partes.dbf", "NOBRA"},
    {"Partes de Trabajo (Materiales)", "ParteMaterial.dbf", "NOBRA"},
    {"Partes de Trabajo (Personal)", "PartePersonal.dbf", "NOBRA"},
    {"Partes de Trabajo (Industriales)", "ParteIndustrial.dbf", "NOBRA"},
    {"Facturas de obra", "Facturas.dbf", "NOBRA"},
    {"Movimientos de almacén", "CabExistencias.dbf", "OBRA"},
    {"Saldos", "Saldos.dbf", "OBRA"},
};

// The works' own tables: every row. The safety plan and the surfaces carry the code too and
// would be left behind otherwise.
const Paso kObra[] = {
    {"Ficha de Obra", "FITPRE.DBF", "NUMP"},
    {"Presupuestos", "CODPRE.DBF", "NOBRA"},
    {"Descompuestos", "DESCOMP.DBF", "NPRE"},
    {"Mediciones", "MEDIC.DBF", "NPRE"},
    {"Notas de Presupuesto", "NotaPre.dbf", "NOBRA"},
    {"Certificaciones", "CODCERT.DBF", "NOBRA"},
    {"Medición de Certificaciones", "MEDICERT.DBF", "NOBRA"},
    {"Resumen de Certificaciones", "RESCERT.dbf", "NOBRA"},
    {"Notas de Certificaciones", "NOTACERT.DBF", "NOBRA"},
    {"Totales", "TOTALES.DBF", "NPRE"},
    {"Tabla de certificaciones", "TABCERT.DBF", "NOBRA"},
    {"Subcontratas de obra", "SUBCONT.DBF", "NOBRA"},
    {"Conceptos", "CONCEPT.DBF", "OBRA"},
    {"Capitulos de Costes", "CAPCOST.DBF", "NOBRA"},
    {"Seguridad y Salud", "SEGUR.DBF", "NOBRA"},
    {"Superficies", "DETSUPERF.DBF", "NOBRA"},
};

QString trimmed(const data::Field &f)
{
    return f.asString().trimmed();
}

void lockWithRetry(data::Dataset &ds, const QString &tabla)
{
    try {
        data::lockTableWaiting(ds, 3000);
    } catch (const data::LockConflictError &) {
        throw core::Refusal(QStringLiteral("La tabla ") + tabla
                            + QStringLiteral(" está en uso por otro usuario. No se puede modificar el código"));
    }
}

// A works folder made when a table kept fewer characters of the works code than a code has
// (the closing concepts kept six) is brought up to the table descriptors first, through the
// structure rebuild: rows kept, the field widened. Nothing is rebuilt when every code field
// takes the code whole.
void ensanchaCampos(const QString &carpetaObra, const QString &nuevo)
{
    QStringList estrechas;
    {
        data::Connection obra(carpetaObra);
        for (const Paso &p : kObra) {
            if (!obra.tableExists(QLatin1String(p.tabla)))
                continue;
            data::Table t(obra, QLatin1String(p.tabla));
            t.open();
            const data::Field *f = t.findField(QLatin1String(p.campo));
            if (f && f->size() > 0 && f->size() < nuevo.size())
                estrechas << QLatin1String(p.tabla);
        }
    }
    if (estrechas.isEmpty())
        return;
    try {
        RebuildObra(carpetaObra, {}, false, {}, estrechas);
    } catch (const std::exception &e) {
        throw core::Refusal(QStringLiteral("No se han podido ampliar las tablas de la obra para el código completo: ")
                            + QString::fromUtf8(e.what()) + QStringLiteral(". No se puede modificar el código"));
    }
}

} // namespace

bool CodigoObraValido(const QString &codigo)
{
    static const QRegularExpression re(QStringLiteral("^\\d{3}/\\d{4}$"));
    return re.match(codigo).hasMatch();
}

void CambiaCodigoObra(data::Connection &general, const QString &carpetaObra, TDMObra *dmObra, const QString &viejoIn,
                      const QString &nuevoIn, data::Progress *progress)
{
    const QString viejo = viejoIn.trimmed(), nuevo = nuevoIn.trimmed();
    if (!CodigoObraValido(nuevo))
        throw core::Refusal(QStringLiteral("El código de obra ") + nuevo
                            + QStringLiteral(" no es válido: tres cifras, \"/\" y el año (001/2026)"));

    // --- Checks, before anything is written ------------------------------------------------
    std::vector<std::unique_ptr<data::Table>> generales;
    for (const Paso &p : kGenerales) {
        auto t = std::make_unique<data::Table>(general, QLatin1String(p.tabla));
        t->open();
        generales.push_back(std::move(t));
    }
    data::Table &obras = *generales[0];
    if (nuevo != viejo)
        for (obras.first(); !obras.eof(); obras.next())
            if (trimmed(obras.fieldByName(QStringLiteral("NUMP"))) == nuevo)
                throw core::Refusal(QStringLiteral("El número de obra ya existe. No se puede modificar el código"));
    data::Table &partes = *generales[1];
    for (partes.first(); !partes.eof(); partes.next())
        if (trimmed(partes.fieldByName(QStringLiteral("NOBRA"))) == viejo && partes.fieldByName(QStringLiteral("FACT")).asBoolean())
            throw core::Refusal(QStringLiteral("La obra tiene partes de trabajo facturados (parte ")
                                + partes.fieldByName(QStringLiteral("NUMPART")).asString()
                                + QStringLiteral("). No se puede modificar el código"));

    // The module's tables let go of the works' files while they are rewritten, and come back
    // and open again whatever happens (quietly when the change failed: its error is the one told).
    data::FreedTables cerrado;
    if (dmObra)
        cerrado.free(dmObra->Tablas());
    ensanchaCampos(carpetaObra, nuevo);
    {
        // The works' own tables open exclusively: another program with the works open refuses it.
        data::Connection obra(carpetaObra);
        std::vector<std::shared_ptr<data::Store>> exclusivas;
        std::vector<std::unique_ptr<data::Table>> propias;
        for (const Paso &p : kObra) {
            if (!obra.tableExists(QLatin1String(p.tabla)))
                continue;
            try {
                exclusivas.push_back(obra.openExclusive(QLatin1String(p.tabla)));
            } catch (const std::exception &) {
                throw core::Refusal(QStringLiteral("La obra está abierta en otro puesto (") + QLatin1String(p.tabla)
                                    + QStringLiteral("). No se puede modificar el código"));
            }
            auto t = std::make_unique<data::Table>(obra, QLatin1String(p.tabla));
            t->open();
            propias.push_back(std::move(t));
        }
        // The general tables locked: nobody else writes them until the change is complete.
        std::vector<std::unique_ptr<data::TableLockGuard>> locks;
        for (size_t i = 0; i < generales.size(); ++i) {
            lockWithRetry(*generales[i], QLatin1String(kGenerales[i].tabla));
            locks.push_back(std::make_unique<data::TableLockGuard>(*generales[i]));
            generales[i]->unlockTable();   // the guard holds it now
        }

        // --- Writes: every table or none -------------------------------------------------------
        data::WriteScope scope(QStringLiteral("Cambio del código de obra"));
        auto reescribe = [&](data::Table &t, const QString &campo, bool soloViejo, const QString &texto) {
            if (progress) {
                progress->setText(texto);
                progress->step();
            }
            data::Field *f = t.findField(campo);
            if (!f)
                return;
            // Physical order: a row that gets its new key does not move under the walk.
            t.setIndexName(QString());
            t.cancelRange();
            t.setFiltered(false);
            std::vector<data::Bookmark> filas;
            for (t.first(); !t.eof(); t.next())
                if (!soloViejo || trimmed(*f) == viejo)
                    filas.push_back(t.bookmark());
            for (data::Bookmark b : filas) {
                t.gotoBookmark(b);
                t.edit();
                f->setAsString(nuevo);
                t.post();
            }
        };
        for (size_t i = 0; i < generales.size(); ++i)
            reescribe(*generales[i], QLatin1String(kGenerales[i].campo), true, QString::fromUtf8(kGenerales[i].texto));
        size_t j = 0;
        for (const Paso &p : kObra) {
            if (j < propias.size() && propias[j]->tableName().compare(QLatin1String(p.tabla), Qt::CaseInsensitive) == 0)
                reescribe(*propias[j++], QLatin1String(p.campo), false, QString::fromUtf8(p.texto));
        }
        // The rows the general tables' locks kept back are written before the scope ends.
        for (auto &l : locks)
            l->release();
        scope.commit();
    }
    cerrado.takeBack();
}

} // namespace works
