/*
 * Sets up a temporary general database and works folder, opens a works module on them with the
 * certification rules attached, and offers helpers to write rows and read them back. The helpers
 * use short-lived cursors of their own, so the module's datasets show new rows only after
 * refresca, enCertific or, for the budget cards, ficha. Calls from the rules to their window end
 * in a recorder, but only after conVentana has registered it, and their questions go to a scripted
 * prompt. A test usually writes its rows, refreshes, places the cursor, runs a rule and then
 * counts or reads the stored result.
 */
#pragma once
// A works module with the certification rules hooked on, on a fresh works folder, and a
// stand-in certification window: scenes are written around the rules with cursors of their
// own, and the rules are driven through the module's datasets as the window drives them.

#include "../works/WorksTestRoot.h"

#include "certifications/CertificacionReglas.h"
#include "certifications/CertificationsWiring.h"
#include "data/Prompt.h"
#include "works/ObraWiring.h"
#include "works/TDMObra.h"

#include <QMap>
#include <memory>

namespace certtest {

// The works number that the helpers below put in each row they write.
inline const QString kObra = QStringLiteral("332/2014");

// The certification window as the rules see it.
struct Ventana : certifications::VentanaCertific {
    // What the rules are told when they ask for the level of a new row; a test sets it before
    // adding one.
    int nivelNuevo = 9;
    int focos = 0;
    // The tree as the rules have built it, keyed by record number, which is also what escribe
    // returns.
    QMap<uint32_t, QString> nodos;
    QMap<uint32_t, int> imagenes;
    double piePresupuesto = 0, pieCertificado = 0;
    QString total, porEjec;
    double presSel = 0, certSel = 0;
    int suspensiones = 0;

    int NivelNuevo() const override { return nivelNuevo; }
    void FocoDescripcion() override { ++focos; }
    bool ActualizaNodo(uint32_t recno, const QString &texto) override
    {
        // An unknown record is reported and not added, so the rules can tell an update from a node
        // they still have to create with AnadeNodo.
        if (!nodos.contains(recno))
            return false;
        nodos[recno] = texto;
        return true;
    }
    void AnadeNodo(uint32_t recno, data::Bookmark, const QString &texto, int imagen) override
    {
        nodos[recno] = texto;
        imagenes[recno] = imagen;
    }
    // Only the text goes; imagenes keeps its entry, so whether a node exists is to be read from
    // nodos.
    void QuitaNodo(uint32_t recno) override { nodos.remove(recno); }
    // Works as a balance: it is back at 0 when every suspension has been matched by a release.
    void SuspendeCambioArbol(bool s) override { suspensiones += s ? 1 : -1; }
    double PieImportePresupuesto() const override { return piePresupuesto; }
    double PieImporteCertificado() const override { return pieCertificado; }
    void MuestraTotales(const QString &t, const QString &p) override
    {
        total = t;
        // An empty second text leaves the last one in place, so porEjec holds the latest that had
        // content.
        if (!p.isEmpty())
            porEjec = p;
    }
    void TotalesSeleccion(double p, double c) override
    {
        presSel = p;
        certSel = c;
    }
};

using Valores = std::vector<std::pair<const char *, QVariant>>;

// The order of the members matters. The hook comes first, so the rules are attached before the
// module is built. Destruction runs backwards: the module goes before the tables it points to,
// these before the folder they live in, and the prompt's scope before the prompt.
struct Obra {
    works::ScopedObraWiring hook{certifications::WireObra};
    workstest::TestRoot root;
    std::unique_ptr<data::Table> config, materiales;
    std::unique_ptr<TDMObra> dm;
    QString folder;
    Ventana ventana;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};

    // One number of decimals serves quantities, prices and totals alike; a test on rounding passes
    // another.
    explicit Obra(int decimales = 2)
    {
        data::Connection &gen = root.makeGeneral();
        folder = root.makeWorks(QStringLiteral("Casa"));
        config = std::make_unique<data::Table>(gen, QStringLiteral("Config.dbf"), QStringLiteral("Configuracion"));
        config->open();
        // The single configuration row is stored before the module exists, so the module finds its
        // decimals from the start.
        config->append();
        for (const char *f : {"DECCANTPRE", "DECPRPRE", "DECTOTPRE"})
            config->fieldByName(QLatin1String(f)).setAsInteger(decimales);
        config->post();
        materiales = std::make_unique<data::Table>(gen, QStringLiteral("Materiales.dbf"), QStringLiteral("MaterialesAux"));
        materiales->open();
        works::TDMObraEnlaces enlaces;
        // The module receives plain pointers; the tables remain owned by this struct.
        enlaces.configuracion = config.get();
        enlaces.materialesAux = materiales.get();
        dm = std::make_unique<TDMObra>(enlaces);
        // The module is connected to the folder first, because the tables are opened on that
        // connection.
        dm->Conecta(folder);
        dm->OpenTables();
        // Budget 0001 has its card from the start. This must come last, since ficha writes through
        // the module's connection and refreshes its open FitObra.
        ficha(QStringLiteral("0001"));
    }

    // The rules' functions take the works module.
    operator TDMObra &() { return *dm; }

    certifications::EstadoCertificacion &estado() { return certifications::Estado(*dm); }
    // Registering is left to the test, so the rules can also be run with no window at all.
    void conVentana() { estado().FrmCertific = &ventana; }
    // The window is destroyed before the module, so the module's state must let go of it here,
    // while both still exist.
    ~Obra() { estado().FrmCertific = nullptr; }

    // A row written around the rules into `table`; returns its record number.
    uint32_t escribe(const char *table, const Valores &valores)
    {
        data::Table t(*dm->DBObra, QLatin1String(table), QLatin1String(table));
        t.open();
        t.append();
        for (const auto &[f, v] : valores)
            t.fieldByName(QLatin1String(f)).setValue(v);
        t.post();
        // Read after the post, when the row has its place in the table.
        return t.recNo();
    }

    void ficha(const QString &numero, double benind = 0, bool benpto = false)
    {
        escribe("FITPRE.DBF", {{"NUMP", kObra}, {"NUMERO", numero}, {"BENIND", benind}, {"BENPTO", benpto}, {"ENEUROS", true}});
        // Makes the new card visible to the module and goes to the first one, which need not be
        // the card just written when there are several.
        dm->FitObra->refresh();
        dm->FitObra->first();
    }

    // A budget row and its certification mirror.
    uint32_t presupuesto(const QString &numpre, int nivel, const QString &master, const QString &codigo, double orden,
                         const QString &subcap, double cant = 1, double premob = 0, double medaux = 0, double benind = 0,
                         const QString &cap = {})
    {
        // Differs from the row of certificacion in the table and in the quantity field: CANT here,
        // CANTCERT there.
        return escribe("CODPRE.DBF", fila(numpre, nivel, master, codigo, orden, subcap, premob, medaux, benind, cap,
                                          {{"CANT", cant}}));
    }
    uint32_t certificacion(const QString &numpre, int nivel, const QString &master, const QString &codigo, double orden,
                           const QString &subcap, double cantcert = 0, double premob = 0, double medaux = 0,
                           double benind = 0, const QString &cap = {})
    {
        return escribe("CODCERT.DBF", fila(numpre, nivel, master, codigo, orden, subcap, premob, medaux, benind, cap,
                                           {{"CANTCERT", cantcert}}));
    }
    static Valores fila(const QString &numpre, int nivel, const QString &master, const QString &codigo, double orden,
                        const QString &subcap, double premob, double medaux, double benind, const QString &cap,
                        Valores mas)
    {
        // A chapter given by the caller wins. Otherwise a row of level 0 or 1 is its own chapter,
        // and a deeper one takes up to three characters of its master: "01" stays "01", while
        // "00102" gives "001".
        const QString capFila = !cap.isEmpty() ? cap : nivel <= 1 ? codigo : master.left(3);
        Valores v{{"NOBRA", kObra},     {"NUMPRE", numpre},  {"NIVEL", nivel},     {"MASTER", master},
                  {"CODIGO", codigo},   {"CAP", capFila},    {"ORDEN", orden},     {"SUBCAP", subcap},
                  {"PREMOB", premob},   {"MEDAUX", medaux},  {"BENIND", benind},   {"DENOMPRE", codigo}};
        // The extra fields go last and are written in that order, so one that repeats a field
        // above replaces its value.
        v.insert(v.end(), mas.begin(), mas.end());
        return v;
    }
    uint32_t cantidad(const QString &numpre, const QString &master, const QString &cap, const QString &subcap, double orden,
                      int numcert, double cant, bool porc = false)
    {
        // One row is one certification's share of an item; the running total in CODCERT is not
        // touched, so a scene that needs both writes both.
        return escribe("RESCERT.dbf", {{"NOBRA", kObra}, {"NUMPRE", numpre}, {"MASTER", master}, {"CAP", cap},
                                       {"SUBCAP", subcap}, {"NIVEL", 9}, {"ORDEN", orden}, {"NUMCERT", numcert},
                                       {"DESC", QStringLiteral("Certificación nº %1").arg(numcert)}, {"CANT", cant},
                                       {"PORC", porc}});
    }
    uint32_t certificado(const QString &numpre, int numcert, bool emitida, double totacum = 0)
    {
        return escribe("TabCert.dbf", {{"NOBRA", kObra}, {"NUMPRE", numpre}, {"NUMCERT", numcert}, {"EMIT", emitida},
                                       {"TOTACUM", totacum}});
    }

    void refresca()
    {
        for (data::Table *t : dm->Tablas())
            if (t->active() && !t->editing())
                t->refresh();
    }

    // Certific showing one budget's rows, on the row with `codigo`.
    data::Table &enCertific(const QString &numpre, const QString &codigo)
    {
        data::Table &c = *dm->Certific;
        // The refresh brings in rows written by other cursors; the old range and filter are then
        // removed, since either could hide the row looked for. A code that is not found fails the
        // test but still returns the dataset, wherever its cursor is.
        c.refresh();
        c.cancelRange();
        c.setFiltered(false);
        c.setRange({numpre});
        EXPECT_TRUE(c.locate(QStringLiteral("CODIGO"), {codigo})) << codigo.toStdString();
        return c;
    }

    // Rows of a table (around the rules) matching a condition.
    int cuenta(const char *table, const std::function<bool(data::Dataset &)> &cond = {})
    {
        data::Table t(*dm->DBObra, QLatin1String(table), QLatin1String(table));
        t.open();
        int n = 0;
        // Without a condition every row counts; the test for an empty one comes first because
        // calling an empty std::function throws.
        for (t.first(); !t.eof(); t.next())
            n += !cond || cond(t);
        return n;
    }
    // A field of the first row of a table matching a condition (null when none).
    QVariant valor(const char *table, const char *field, const std::function<bool(data::Dataset &)> &cond)
    {
        data::Table t(*dm->DBObra, QLatin1String(table), QLatin1String(table));
        t.open();
        // Here the condition is required, and if several rows meet it the first in the table's
        // order gives the value.
        for (t.first(); !t.eof(); t.next())
            if (cond(t))
                return t.fieldByName(QLatin1String(field)).value();
        return {};
    }
};

// Condition: the row's CODIGO is `codigo`.
inline std::function<bool(data::Dataset &)> codigo(const QString &c)
{
    // The code is captured by copy, so the condition can outlive the string it was made from.
    return [c](data::Dataset &ds) { return ds.fieldByName(QStringLiteral("CODIGO")).asString() == c; };
}

// Together with the text reader below, keeps conditions short, as in n(ds, "CANT") == 4.
inline double n(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asFloat();
}
inline QString s(data::Dataset &ds, const char *f)
{
    return ds.fieldByName(QLatin1String(f)).asString();
}

} // namespace certtest
