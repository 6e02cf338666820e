#pragma once
// A works module on a fresh works folder with a stand-in budget window, for the budget row
// rules: rows are written through PresupCalculs (no rules) to set a scene, and through Presup
// (the rules run) as the budget window does.

#include "WorksTestRoot.h"

#include "data/Prompt.h"
#include "works/TDMObra.h"
#include "works/TDMObraPresupVentana.h"

#include <QMap>
#include <memory>

namespace budgettest {

// The budget window as the rules see it: answers the budget name, knows a selected branch,
// records the tree nodes and the totals labels.
struct Ventana : works::VentanaPresup {
    bool darNombre = true;
    QString nombre = QStringLiteral("Reforma");
    QString pedido;                         // prompt of the last name question
    std::vector<data::Bookmark> rama;       // selected node first
    QMap<uint32_t, QString> nodos;          // record number -> text
    QMap<uint32_t, int> imagenes;
    QString total = QStringLiteral("0,00"), coste;
    int fichasAbiertas = 0;

    bool PideNombre(const QString &caption, const QString &prompt, QString &answer) override
    {
        pedido = caption + QLatin1Char('|') + prompt + QLatin1Char('|') + answer;
        if (darNombre)
            answer = nombre;
        return darNombre;
    }
    void AbreFichaObra() override { ++fichasAbiertas; }
    std::vector<data::Bookmark> RamaSeleccionada() override { return rama; }
    bool ActualizaNodo(const QString &, uint32_t recno, const QString &texto) override
    {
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
    bool NodoTieneHijos(uint32_t) override { return true; }
    void QuitaNodo(uint32_t recno) override { nodos.remove(recno); }
    QString TotalLbl() const override { return total; }
    void MuestraTotales(const QString &t, const QString &c) override
    {
        total = t;
        coste = c;
    }
};

struct Obra {
    workstest::TestRoot root;
    std::unique_ptr<data::Table> config;
    std::unique_ptr<TDMObra> dm;
    QString folder;
    Ventana ventana;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};

    explicit Obra(bool conVentana = true, bool soloUnPrecio = false)
    {
        data::Connection &gen = root.makeGeneral();
        folder = root.makeWorks(QStringLiteral("Casa"));
        config = std::make_unique<data::Table>(gen, QStringLiteral("Config.dbf"), QStringLiteral("Configuracion"));
        config->open();
        config->append();
        config->fieldByName(QStringLiteral("DECCANTPRE")).setAsInteger(2);
        config->fieldByName(QStringLiteral("DECPRPRE")).setAsInteger(2);
        config->fieldByName(QStringLiteral("DECTOTPRE")).setAsInteger(2);
        if (config->findField(QStringLiteral("SOLO1PREC")))
            config->fieldByName(QStringLiteral("SOLO1PREC")).setAsBoolean(soloUnPrecio);
        config->post();
        works::TDMObraEnlaces enlaces;
        enlaces.configuracion = config.get();
        dm = std::make_unique<TDMObra>(enlaces);
        dm->Conecta(folder);
        dm->OpenTables();
        if (conVentana)
            dm->FrmPresup = &ventana;
    }
    ~Obra() { dm->FrmPresup = nullptr; }

    // A works card row, written without the card's rules.
    void ficha(const QString &numero, double benind = 0, bool benpto = false, double impo = 0)
    {
        data::Table &f = *dm->FitObraAux;
        f.append();
        f.fieldByName(QStringLiteral("NUMP")).setAsString(QStringLiteral("332/2014"));
        f.fieldByName(QStringLiteral("NUMERO")).setAsString(numero);
        f.fieldByName(QStringLiteral("DENOM")).setAsString(QStringLiteral("Casa Pons"));
        f.fieldByName(QStringLiteral("BENIND")).setAsFloat(benind);
        f.fieldByName(QStringLiteral("BENPTO")).setAsBoolean(benpto);
        f.fieldByName(QStringLiteral("ENEUROS")).setAsBoolean(true);
        f.fieldByName(QStringLiteral("TIPOFACT")).setAsString(QStringLiteral("P"));
        f.fieldByName(QStringLiteral("IMPO")).setAsFloat(impo);
        f.post();
        dm->FitObra->refresh();
        dm->FitObra->first();
    }

    // A budget row written without rules; returns its record number.
    uint32_t fila(const QString &numpre, int nivel, const QString &master, const QString &codigo, double orden,
                  const QString &subcap = QStringLiteral("0000"), double cant = 1, double premob = 0, double medaux = 0,
                  double benind = 0, const QString &cap = {})
    {
        data::Table &t = *dm->PresupCalculs;
        t.append();
        t.fieldByName(QStringLiteral("NOBRA")).setAsString(QStringLiteral("332/2014"));
        t.fieldByName(QStringLiteral("NUMPRE")).setAsString(numpre);
        t.fieldByName(QStringLiteral("NIVEL")).setAsInteger(nivel);
        t.fieldByName(QStringLiteral("MASTER")).setAsString(master);
        t.fieldByName(QStringLiteral("CODIGO")).setAsString(codigo);
        // CAP as the numbering gives it: a chapter's own code at the first level, its parent's
        // cut to three characters deeper down; an item carries its chapter's.
        auto capDe = [](const QString &codigoCapitulo) {
            return codigoCapitulo.contains(QLatin1Char('.')) ? codigoCapitulo.section(QLatin1Char('.'), 0, -2).left(3)
                                                             : codigoCapitulo;
        };
        const QString capFila = !cap.isEmpty() ? cap : nivel == 9 ? capDe(master) : nivel <= 1 ? codigo : master.left(3);
        t.fieldByName(QStringLiteral("CAP")).setAsString(capFila);
        t.fieldByName(QStringLiteral("ORDEN")).setAsFloat(orden);
        t.fieldByName(QStringLiteral("SUBCAP")).setAsString(subcap);
        t.fieldByName(QStringLiteral("CANT")).setAsFloat(cant);
        t.fieldByName(QStringLiteral("PREMOB")).setAsFloat(premob);
        t.fieldByName(QStringLiteral("MEDAUX")).setAsFloat(medaux);
        t.fieldByName(QStringLiteral("BENIND")).setAsFloat(benind);
        t.fieldByName(QStringLiteral("DENOMPRE")).setAsString(codigo);
        t.post();
        return t.recNo();
    }

    // A decomposition line written without rules.
    void linea(const QString &numpre, const QString &master, const QString &subcap, const QString &tipo, double precio,
               double cant, double factor, const QString &codigo = QStringLiteral("R1"), double pcost = 0)
    {
        data::Table &t = *dm->DescompuestoAux;
        t.append();
        t.fieldByName(QStringLiteral("NPRE")).setAsString(QStringLiteral("332/2014"));
        t.fieldByName(QStringLiteral("NUMPRE")).setAsString(numpre);
        t.fieldByName(QStringLiteral("MASTER")).setAsString(master);
        t.fieldByName(QStringLiteral("SUBCAP")).setAsString(subcap);
        t.fieldByName(QStringLiteral("TIPO")).setAsString(tipo);
        t.fieldByName(QStringLiteral("CODIGO")).setAsString(codigo);
        t.fieldByName(QStringLiteral("PRECIO")).setAsFloat(precio);
        t.fieldByName(QStringLiteral("PCOST")).setAsFloat(pcost);
        t.fieldByName(QStringLiteral("CANT")).setAsFloat(cant);
        t.fieldByName(QStringLiteral("FACTOR")).setAsFloat(factor);
        t.post();
    }

    // A measurement line written without rules.
    void medicion(const QString &numpre, const QString &master, const QString &subcap, double cant)
    {
        data::Table &t = *dm->MedicionAux;
        t.append();
        t.fieldByName(QStringLiteral("NPRE")).setAsString(QStringLiteral("332/2014"));
        t.fieldByName(QStringLiteral("NUMPRE")).setAsString(numpre);
        t.fieldByName(QStringLiteral("MASTER")).setAsString(master);
        t.fieldByName(QStringLiteral("SUBCAP")).setAsString(subcap);
        t.fieldByName(QStringLiteral("CANT")).setAsFloat(cant);
        t.post();
    }

    // Presup showing one budget's rows, positioned on the row with `codigo`.
    void enPresup(const QString &numpre, const QString &codigo)
    {
        data::Table &p = *dm->Presup;
        p.cancelRange();
        p.setFiltered(false);
        p.setRange({numpre});
        ASSERT_TRUE(p.locate(QStringLiteral("CODIGO"), {codigo})) << codigo.toStdString();
    }

    // Rows of a table whose fields equal the values.
    int cuenta(data::Table &t, const QString &fields, const QVariantList &values)
    {
        data::CursorGuard keep(t);
        t.cancelRange();
        t.setFiltered(false);
        int n = 0;
        const QStringList names = fields.split(QLatin1Char(';'));
        for (t.first(); !t.eof(); t.next()) {
            bool all = true;
            for (int i = 0; i < names.size() && all; ++i)
                all = t.fieldByName(names[i]).value() == values[i] ||
                      t.fieldByName(names[i]).asString() == values[i].toString();
            n += all;
        }
        return n;
    }

    // Bookmark (record number) of the budget row with `codigo` in budget `numpre`.
    data::Bookmark marca(const QString &numpre, const QString &codigo)
    {
        data::Table &t = *dm->PointerPresup;
        t.cancelRange();
        t.setFiltered(false);
        EXPECT_TRUE(t.locate(QStringLiteral("NUMPRE;CODIGO"), {numpre, codigo}));
        return t.bookmark();
    }
};

} // namespace budgettest
