#include "works/ImportaVersionAnterior.h"

#include "core/TDMGeneral.h"
#include "data/Currency.h"
#include "data/Dataset.h"
#include "data/Prompt.h"
#include "data/RecordCodec.h"
#include "data/Table.h"
#include "data/WriteScope.h"
#include "works/CambioCodigoObra.h"
#include "works/TDMObra.h"
#include "xbase/Table.h"

#include <QDate>
#include <QDir>
#include <QFileInfo>
#include <QMap>
#include <QSet>

namespace works {

namespace {

// The old table `nombre` of `carpeta` (any case), or an empty text when it is not there.
QString tablaVieja(const QString &carpeta, const char *nombre)
{
    if (carpeta.trimmed().isEmpty())
        return {};
    const std::string path = xbase::Table::resolvePath(QDir(carpeta.trimmed()).filePath(QLatin1String(nombre)).toStdString());
    const QString found = QString::fromStdString(path);
    return QFileInfo(found).isFile() ? found : QString();
}

// The previous version wrote its tables in OEM 850 without saying so in the header; they are
// only read.
std::unique_ptr<xbase::Table> abreVieja(const QString &path)
{
    xbase::OpenOptions o;
    o.readOnly = true;
    o.codepage = xbase::Codepage::Oem850;
    return xbase::Table::open(path.toStdString(), o);
}

// The old tables' OEM 850 holds line-drawing and other signs that our Windows-1252 tables
// cannot store; they become "?" so that one sign does not stop an import half-way.
QString enWindows1252(QString s)
{
    for (QChar &c : s)
        if (!data::codec::storableText(c))
            c = QLatin1Char('?');
    return s;
}

// One old row's values by column name (texts without trailing blanks); a column the old
// table lacks reads as null.
class FilaVieja {
public:
    FilaVieja(xbase::Table &t, uint32_t recno) : m_t(t), m_rec(t.record(recno)) {}

    QVariant valor(const char *campo) const
    {
        const int i = m_t.schema().indexOf(campo);
        if (i < 0)
            return {};
        const xbase::Value v = m_t.value(m_rec, i);
        switch (v.type()) {
        case xbase::Value::Type::String:
        case xbase::Value::Type::Bytes: {
            QString s = QString::fromUtf8(v.text());
            while (s.endsWith(QLatin1Char(' ')))
                s.chop(1);
            return enWindows1252(s);
        }
        case xbase::Value::Type::Double:
        case xbase::Value::Type::Int: return v.toDouble();
        case xbase::Value::Type::Bool: return v.toBool();
        case xbase::Value::Type::Date: {
            int y = 0, m = 0, d = 0;
            v.ymd(y, m, d);
            return QDate(y, m, d);
        }
        case xbase::Value::Type::Null: break;
        }
        return {};
    }
    QString texto(const char *campo) const { return valor(campo).toString(); }
    double numero(const char *campo) const { return valor(campo).toDouble(); }

private:
    xbase::Table &m_t;
    const uint8_t *m_rec;
};

// Writes `v` into `campo`, a text cut to the column's width (the old columns may be wider).
void copia(data::Dataset &ds, const char *campo, const QVariant &v)
{
    data::Field &f = ds.fieldByName(QLatin1String(campo));
    if (f.dataType() == data::FieldType::String && v.typeId() == QMetaType::QString && f.size() > 0)
        f.setValue(v.toString().left(f.size()));
    else
        f.setValue(v);
}

bool pregunta(const QString &que)
{
    return data::prompt().ask(QStringLiteral("Se eliminará cualquier dato existente en ") + que + QStringLiteral(" \r\n"
                                  "  una vez realizado el proceso de importación\r\n"
                                  "                    ¿ Desea Continuar ?"),
                              data::Buttons::YesNo, data::caption::Aviso) == data::Answer::Yes;
}

QString codigoObra(TDMObra &dm)
{
    data::Table &f = *dm.FitObra;
    if (!f.active())
        f.open();
    return f.isEmpty() ? QString() : f["NUMP"].asString().trimmed();
}

} // namespace

std::vector<ObraVersionAnterior> ObrasVersionAnterior(const QString &carpeta)
{
    std::vector<ObraVersionAnterior> obras;
    const QString path = tablaVieja(carpeta, "Fitpre.DBF");
    if (path.isEmpty())
        return obras;
    try {
        auto t = abreVieja(path);
        for (uint32_t r = 1; r <= t->recordCount(); ++r) {
            if (t->isDeleted(r))
                continue;
            FilaVieja fila(*t, r);
            obras.push_back({fila.texto("NUMP").trimmed(), fila.texto("DENOM").trimmed()});
        }
    } catch (const std::exception &) {
        obras.clear();   // not a table of the previous version: nothing to choose
    }
    return obras;
}

Importacion ImportaFichaVersionAnterior(TDMGeneral &general, TDMObra &dm, const QString &carpeta, const QString &nump)
{
    const QString path = tablaVieja(carpeta, "Fitpre.DBF");
    if (path.isEmpty())
        return Importacion::SinTabla;
    if (!pregunta(QStringLiteral("la obra")))
        return Importacion::Detenida;

    auto vieja = abreVieja(path);
    uint32_t recno = 0;
    for (uint32_t r = 1; r <= vieja->recordCount() && !recno; ++r)
        if (!vieja->isDeleted(r) && FilaVieja(*vieja, r).texto("NUMP").trimmed() == nump.trimmed())
            recno = r;
    if (!recno) {
        data::prompt().error(QStringLiteral("La obra ") + nump + QStringLiteral(" no existe en la versión anterior"));
        return Importacion::Detenida;
    }
    const FilaVieja old(*vieja, recno);
    const QString nuevo = old.texto("NUMP").trimmed();

    // The works takes the old code in every table that carries it, or keeps its own when the
    // register gives that code to another works: the code change checks before it writes.
    const QString actual = codigoObra(dm);
    if (!actual.isEmpty() && nuevo != actual) {
        try {
            CambiaCodigoObra(*general.BravonettaGeneral, dm.DBObra->folder(), &dm, actual, nuevo);
        } catch (const std::exception &e) {
            data::prompt().error(QString::fromUtf8(e.what()), data::caption::ErrorDatos);
            return Importacion::Detenida;
        }
        if (general.ObraActual == actual)
            general.ObraActual = nuevo;
    }

    // The card, its closing concepts and the register's date together (the code change above
    // is whole on its own).
    data::WriteScope scope(QStringLiteral("Importación de la obra de la versión anterior"));
    data::Table &ficha = *dm.FitObra;
    if (!ficha.active())
        ficha.open();
    if (ficha.isEmpty())
        ficha.append();
    else
        ficha.edit();
    ficha["NUMP"].setValue(nuevo);
    for (const char *campo : {"DATAP", "DENOM", "NOM1", "NOM2", "NOM3", "NIF1", "NIF2", "NIF3", "DIR", "CP", "POBLACIO",
                              "OBRA", "EMPLA", "TERM", "ARQ", "TELARQ", "APAR", "TELAPAR", "LICMUN", "FECINI", "FECFIN",
                              "ACEPT", "GARANTIA", "IVA"})
        copia(ficha, campo, old.valor(campo));
    copia(ficha, "TELEF1", old.valor("TELEF"));
    ficha.post();

    // The old works' percentages become closing concepts of the works.
    data::Table &conceptos = *dm.Conceptos;
    if (!conceptos.active())
        conceptos.open();
    for (auto [campo, texto] : {std::pair{"BENIND", "% BENEFICIO INDUSTRIAL"}, std::pair{"GASTOGEN", "% GASTOS GENERALES"}}) {
        const double porcentaje = old.numero(campo);
        if (porcentaje == 0)
            continue;
        conceptos.append();
        conceptos["DESCRIP"].setValue(QString::fromUtf8(texto));
        conceptos["PORCEN"].setValue(porcentaje);
        conceptos["ACUMULA"].setValue(false);
        conceptos.post();
    }

    // The register shows the previous version's date.
    data::Table &obras = *general.Obras;
    if (obras.active()) {
        obras.refresh();
        if (obras.locate(QStringLiteral("NUMP"), {nuevo})) {
            obras.edit();
            obras["DATAP"].setValue(old.valor("DATAP"));
            obras.post();
        }
    }
    scope.commit();
    return Importacion::Hecha;
}

Importacion ImportaPresupuestoVersionAnterior(TDMObra &dm, const QString &carpeta, const QString &nump,
                                              const std::function<void(int, int)> &avance)
{
    const QString path = tablaVieja(carpeta, "CODPRE.DBF");
    if (path.isEmpty())
        return Importacion::SinTabla;
    if (!pregunta(QStringLiteral("los Presupuestos")))
        return Importacion::Detenida;

    static const QString kNumPre = QStringLiteral("0001");
    // Rows of a certified budget are the certification's too: refused before anything goes.
    if (dm.presupuestoCertificado(kNumPre)) {
        data::prompt().error(QStringLiteral("No pueden borrarse elementos de un presupuesto certificado"), data::caption::ErrorDatos);
        return Importacion::Detenida;
    }
    auto vieja = abreVieja(path);
    std::vector<uint32_t> filas;
    for (uint32_t r = 1; r <= vieja->recordCount(); ++r)
        if (!vieja->isDeleted(r) && FilaVieja(*vieja, r).texto("NPRE").trimmed() == nump.trimmed()
            && FilaVieja(*vieja, r).texto("CAP").trimmed() != QLatin1String("--"))
            filas.push_back(r);

    // The budget rows carry the works' code: the old one after a card import, else the works'
    // own, so that the budget belongs to the works it is written in.
    QString nobra = codigoObra(dm);
    if (nobra.isEmpty())
        nobra = nump.trimmed();

    // The old budget replaces the works' one whole, or the works' one stays.
    data::WriteScope scope(QStringLiteral("Importación del presupuesto de la versión anterior"));
    data::Table &presup = *dm.Presup;
    if (!presup.active())
        presup.open();
    data::Table &lineas = *dm.Descompuesto;
    if (!lineas.active())
        lineas.open();
    data::TagGuard<data::Dataset> bulk(presup, 1);
    // A failure part-way leaves no row half-entered in the module's datasets, which the
    // windows share (the scope puts back the rows written).
    struct SinPendientes {
        data::Dataset &a, &b;
        ~SinPendientes()
        {
            for (data::Dataset *ds : {&a, &b})
                if (ds->editing())
                    ds->cancel();
        }
    } sinPendientes{presup, lineas};
    const int total = int(filas.size());

    // Only the budget the import writes is replaced; each row takes its lines and mirror.
    presup.cancelRange();
    presup.setFiltered(false);
    presup.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    presup.setRange({kNumPre});
    while (!presup.isEmpty()) {
        presup.last();
        presup.deleteRecord();
    }
    presup.cancelRange();

    auto fila = [&](int nivel, const QString &master, const QString &codigo, const QString &cap, const QString &subcap,
                    double orden) {
        presup.append();
        presup["NOBRA"].setValue(nobra);
        presup["NUMPRE"].setValue(kNumPre);
        presup["NIVEL"].setValue(nivel);
        presup["MASTER"].setValue(master);
        presup["CODIGO"].setValue(codigo);
        presup["CAP"].setValue(cap);
        presup["SUBCAP"].setValue(subcap);
        presup["ORDEN"].setValue(orden);
    };

    // The budget's root first, so that every row below finds its budget.
    fila(0, QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("00"), QStringLiteral("0000"), 0);
    presup["DENOMPRE"].setValue(QStringLiteral("PRESUPUESTO"));
    {
        data::TagGuard<data::Field> quantity(presup.fieldByName(QStringLiteral("CANT")), 1);
        presup["CANT"].setValue(1.0);
    }
    presup.post();

    // The old budget had chapters and items below them; here a chapter is level 1 under the
    // root and an item level 9 under its chapter, numbered within it, as the budget tree
    // needs them to be shown and summed.
    QMap<QString, int> ordenCapitulo;      // chapter code -> order given
    QMap<QString, QSet<int>> numeros;      // chapter code -> item numbers taken
    QMap<QString, int> ultimoOrden;        // chapter code -> last item order
    auto capitulo = [&](const QString &cap, const QString &texto) {
        const int orden = (ordenCapitulo.size() + 1) * 10;
        ordenCapitulo.insert(cap, orden);
        fila(1, QStringLiteral("00"), cap, cap, QStringLiteral("0000"), orden);
        presup["DENOMPRE"].setValue(texto.left(40));
        presup["DESC1"].setValue(texto);
        {
            data::TagGuard<data::Field> quantity(presup.fieldByName(QStringLiteral("CANT")), 1);
            presup["CANT"].setValue(1.0);
        }
        presup.post();
    };

    int hechas = 0;
    for (uint32_t r : filas) {
        const FilaVieja old(*vieja, r);
        QString cap = old.texto("CAP").trimmed();
        if (cap.size() < 2)
            cap = cap.rightJustified(2, QLatin1Char('0'));
        const QString desc = old.texto("DESC1");
        const QString subcap = old.texto("SUBCAP").trimmed();
        const bool esCapitulo = subcap.isEmpty() || subcap.toInt() == 0;
        if (esCapitulo) {
            if (!ordenCapitulo.contains(cap))
                capitulo(cap, desc);
        } else {
            if (!ordenCapitulo.contains(cap))
                capitulo(cap, QStringLiteral("CAPITULO ") + cap);   // an item whose chapter row is missing
            QSet<int> &tomados = numeros[cap];
            int numero = subcap.toInt();
            while (numero <= 0 || tomados.contains(numero))
                ++numero;
            tomados.insert(numero);
            const int orden = (ultimoOrden.value(cap) + 10);
            ultimoOrden[cap] = orden;
            fila(9, cap, QString(), cap, QString::number(numero).rightJustified(4, QLatin1Char('0')), orden);
            presup["DENOMPRE"].setValue(desc.left(35) + QStringLiteral("..."));
            presup["DESC1"].setValue(desc);
            presup["CANT"].setValue(old.numero("CANT"));
            const data::Currency precio = data::Currency::fromDouble(old.numero("PREMAT")) + data::Currency::fromDouble(old.numero("PREMOB"))
                                          + data::Currency::fromDouble(old.numero("PREOFI"));
            presup["PREMOB"].setValue(precio.toDouble());
            presup["MEDAUX"].setValue(old.numero("MEDAUX"));
            presup.post();

            // Each old price is a line of its own kind: labour, materials, subcontract work.
            struct Precio {
                const char *campo, *texto, *tipo;
            };
            for (const Precio &precio : {Precio{"PREMOB", "Mano de Obra", "0"}, Precio{"PREMAT", "Materiales", "1"},
                                         Precio{"PREOFI", "Industriales", "3"}}) {
                const double p = old.numero(precio.campo);
                if (p == 0)
                    continue;
                const char *texto = precio.texto;
                lineas.append();
                lineas["TIPO"].setValue(QLatin1String(precio.tipo));
                lineas["CANT"].setValue(1.0);
                lineas["FACTOR"].setValue(0.0);
                lineas["PRECIO"].setValue(p);
                lineas["DESCLINEA"].setValue(QString::fromUtf8(texto));
                lineas.post();
            }
        }
        if (avance)
            avance(++hechas, total);
    }
    scope.commit();
    return Importacion::Hecha;
}

} // namespace works
