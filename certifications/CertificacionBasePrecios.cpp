/*
 * Copies one item of the price base into the row `obra.Certific` stands on, and its decomposition
 * lines into `obra.DescompCert`. The base is read through cursors that live only for the call: the
 * lines are gathered in memory first, then the certification row is posted, and the lines are
 * appended last. CopiaTexto and CopiaDesc of the general module decide whether texts and lines are
 * taken. The caller must leave Certific on the row to be filled.
 */
#include "certifications/CertificacionBasePrecios.h"

#include "core/TDMGeneral.h"
#include "data/Currency.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/TDMObra.h"

#include <vector>

namespace certifications {

using works::TDMObra;

bool TomaPartidaBase(TDMObra &obra, TDMGeneral &dm, data::Bookmark item)
{
    data::Table base(*dm.BravonettaGeneral, QStringLiteral("DBCodpre.DBF"), QStringLiteral("DBPartidas"));
    base.open();
    base.gotoBookmark(item);
    const QString cap = base.fieldByName(QStringLiteral("CAP")).asString();
    const QString subcap = base.fieldByName(QStringLiteral("SUBCAP")).asString();
    struct LineaBase {
        QVariant codigo, tipo, desclinea, data;
        double cant, factor, precio, pcost;
    };
    std::vector<LineaBase> lineasBase;
    if (dm.CopiaDesc) {
        data::Table l(*dm.BravonettaGeneral, QStringLiteral("DBDESCOMP.DBF"), QStringLiteral("DBDescomp"));
        l.setIndexFieldNames(QStringLiteral("CAP;SUBCAP;ORDEN"));
        l.open();
        // CAP and SUBCAP tie the lines to the item. ORDEN closes the index, so the lines are
        // gathered, and later appended, in their order within the item.
        l.setRange({cap, subcap});
        for (l.first(); !l.eof(); l.next())
            lineasBase.push_back({l["CODIGO"].value(), l["TIPO"].value(), l["DESCLINEA"].value(), l["DATA"].value(),
                                  l.fieldByName(QStringLiteral("CANT")).asFloat(), l.fieldByName(QStringLiteral("FACTOR")).asFloat(),
                                  data::RoundDec(l.fieldByName(QStringLiteral("PRECIO")).asFloat(), 4),
                                  data::RoundDec(l.fieldByName(QStringLiteral("PCOST")).asFloat(), 4)});
    }

    data::Table &c = *obra.Certific;
    {
        // The item's prices are the base's: lines posted meanwhile must not price it again.
        data::TagGuard<data::Field> mark(c.fieldByName(QStringLiteral("PREMOB")), -1);
        // A row already in edit is not opened again: its pending changes are posted together with
        // the copied values.
        if (!c.editing())
            c.edit();
        if (dm.CopiaTexto) {
            c.fieldByName(QStringLiteral("DESC1")).setValue(base["DESC1"].value());
            c.fieldByName(QStringLiteral("DENOMPRE")).setValue(base["DENOMPRE"].value());
        }
        // The code as a value: typing it would run the typed-code rule, which asks other things.
        c.fieldByName(QStringLiteral("CODIGO")).setValue(base.fieldByName(QStringLiteral("CODIGO")).asString());
        // Prices enter with four decimals, like those of the lines: 12.34567 becomes 12.3457.
        c.fieldByName(QStringLiteral("PREMOB")).setAsFloat(data::RoundDec(base.fieldByName(QStringLiteral("PREMOB")).asFloat(), 4));
        c.fieldByName(QStringLiteral("PREMAT")).setAsFloat(data::RoundDec(base.fieldByName(QStringLiteral("PREMAT")).asFloat(), 4));
        c.post();
    }
    // Also the way out when CopiaDesc is off: the lines the item may have are then neither checked
    // nor touched.
    if (lineasBase.empty())
        return true;
    data::Table &d = *obra.DescompCert;
    d.refresh();
    if (!d.isEmpty()) {
        data::prompt().error(QStringLiteral("El descompuesto no está vacio"));
        return false;
    }
    for (const LineaBase &l : lineasBase) {
        d.append();
        d.fieldByName(QStringLiteral("CODIGO")).setValue(l.codigo);
        d.fieldByName(QStringLiteral("TIPO")).setValue(l.tipo);
        d.fieldByName(QStringLiteral("DESCLINEA")).setValue(l.desclinea);
        d.fieldByName(QStringLiteral("CANT")).setAsFloat(l.cant);
        d.fieldByName(QStringLiteral("FACTOR")).setAsFloat(l.factor);
        d.fieldByName(QStringLiteral("PRECIO")).setAsFloat(l.precio);
        d.fieldByName(QStringLiteral("PCOST")).setAsFloat(l.pcost);
        // A null DATA is not written, so the new line keeps what the append left in that field.
        if (!l.data.isNull())
            d.fieldByName(QStringLiteral("DATA")).setValue(l.data);
        d.post();
    }
    return true;
}

} // namespace certifications
