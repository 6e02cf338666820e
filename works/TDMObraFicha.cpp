// The works card (FITPRE.DBF through FitObra): number and defaults of a new card, the
// billing type check, the works register and the budget's root row kept in step with the
// card, retyping the works' reports, copying percentages to the other cards, guarded
// deletion; and the small rules of the subcontract list, safety plan and surfaces.

#include "works/TDMObra.h"
#include "works/WorksRegister.h"

#include "core/PimbrelText.h"
#include "data/Bulk.h"
#include "data/FormatFloat.h"
#include "data/Prompt.h"

#include <QDate>
#include <QDir>

namespace {

void showError(const QString &text, const QString &caption)
{
    data::prompt().message(data::MessageKind::Error, caption, text, data::Buttons::Ok);
}

// Strips every trailing slash of either kind before adding a single "/", so "D:\Docs\\" becomes
// "D:\Docs/"; separators inside the path stay as they are. An empty path would come out as "/",
// which is why FitObraNewRecord tests for a blank root first.
QString withTrailingSlash(const QString &path)
{
    QString p = path;
    while (p.endsWith(QLatin1Char('/')) || p.endsWith(QLatin1Char('\\')))
        p.chop(1);
    return p + QLatin1Char('/');
}

// Switches a dataset's filter off for a scope and back as it was, also on exceptions.
class UnfilteredScope {
public:
    // The earlier state is read in the initializer list, before the body switches the filter off;
    // the destructor depends on that order.
    explicit UnfilteredScope(data::Dataset &ds) : m_ds(ds), m_was(ds.filtered()) { ds.setFiltered(false); }
    // A destructor is noexcept by default, so an error while putting the filter back would end the
    // program; noexcept(false) lets it reach the caller.
    ~UnfilteredScope() noexcept(false)
    {
        if (m_ds.filtered() != m_was)
            m_ds.setFiltered(m_was);
    }
    // A copy would restore the filter a second time, possibly after other code had changed it.
    UnfilteredScope(const UnfilteredScope &) = delete;
    UnfilteredScope &operator=(const UnfilteredScope &) = delete;

private:
    data::Dataset &m_ds;
    bool m_was;
};

// The fields FitObraAfterPost copies from the 0000 card to the others. Besides percentages the
// list holds the flags BENPTO, EXENTAIVA and RETIVA, which FitObraNewRecord sets to false.
const char *const kPercentFields[] = {"BENIND", "BENPTO", "IVA", "EXENTAIVA", "GARANTIA", "GASTOGEN", "RETIVA"};

} // namespace

// Connects the datasets to their rules. The handlers capture this, so the module has to outlive
// any event they can still receive. FitObraAux, PresupAux and ConceptosAux get no handlers here,
// and the methods below write through them without setting off the card's own rules.
void TDMObra::wireFicha()
{
    FitObra->onNewRecord += [this](data::Dataset &ds) { FitObraNewRecord(ds); };
    FitObra->beforeInsert += [this](data::Dataset &ds) { FitObraBeforeInsert(ds); };
    FitObra->beforePost += [this](data::Dataset &ds) { FitObraBeforePost(ds); };
    FitObra->afterPost += [this](data::Dataset &ds) { FitObraAfterPost(ds); };
    FitObra->beforeDelete += [this](data::Dataset &ds) { FitObraBeforeDelete(ds); };
    FitObra->afterOpen += [this](data::Dataset &ds) {
        ds.fieldByName(QStringLiteral("RESPONS")).onSetText = [this](data::Field &f, const QString &t) {
            FitObraRESPONSSetText(f, t);
        };
    };
    SubCont->onNewRecord += [this](data::Dataset &ds) { SubContNewRecord(ds); };
    SubCont->beforeDelete += [this](data::Dataset &ds) { SubContBeforeDelete(ds); };
    SubCont->afterOpen += [this](data::Dataset &ds) {
        data::SetDisplayLabels(ds, {{"NOMBRE", "SUBCONTRATISTA"}, {"TIPO", "TIPO SUBCONTRATA"}});
        ds.fieldByName(QStringLiteral("CODI")).onSetText = [this](data::Field &f, const QString &t) { SubContCODISetText(f, t); };
    };
    Segur->onNewRecord += [this](data::Dataset &ds) { SegurNewRecord(ds); };
    DetSuperficies->afterOpen += [](data::Dataset &ds) { data::SetDisplayLabels(ds, {{"DESCPLANTA", "DESCRIPCION"}}); };
    // TOTSUP is calculated, not entered: DetSuperficiesCalcFields fills it and
    // DetSuperficiesAfterPost adds it up.
    DetSuperficies->addCalcField(QStringLiteral("TOTSUP"), data::FieldType::Float).setDisplayLabel(QStringLiteral("TOTAL"));
    DetSuperficies->onNewRecord += [this](data::Dataset &ds) { DetSuperficiesNewRecord(ds); };
    DetSuperficies->onCalcFields += [this](data::Dataset &ds) { DetSuperficiesCalcFields(ds); };
    DetSuperficies->afterPost += [this](data::Dataset &ds) { DetSuperficiesAfterPost(ds); };
}

void TDMObra::FitObraBeforeInsert(data::Dataset &) {}

// Looks through the existing cards for the first free number, then fills the defaults. Number 0000
// is the works' own card and starts from the configuration and the register; a later number
// inherits its rounding values from the first card found.
void TDMObra::FitObraNewRecord(data::Dataset &ds)
{
    data::Dataset *obras = EnlacesFichaObra.obras;
    // True only when the register is present, open and has a row to read; the name ends in an
    // underscore because register is a reserved word.
    const bool register_ = obras && obras->active() && !obras->isEmpty();

    QString firstNump;
    QVariant firstRed[3];
    QString numero;
    {
        // The search runs in its own block so that both guards have let go of FitObraAux before
        // the new card's fields are written.
        data::ControlsGuard quiet(*FitObraAux);
        data::CursorGuard keep(*FitObraAux);
        // Filter and range are lifted so that hidden cards are seen too; otherwise their numbers
        // would look free and be given out twice.
        FitObraAux->setFiltered(false);
        FitObraAux->cancelRange();
        // findKey below passes a works code and a number, so the index must begin with these two
        // fields in this order. It also makes the first row the lowest number of the first works
        // code.
        FitObraAux->setIndexFieldNames(QStringLiteral("NUMP;NUMERO"));
        FitObraAux->first();
        if (!FitObraAux->isEmpty()) {
            firstNump = (*FitObraAux)["NUMP"].asString();
            firstRed[0] = FitObraAux->fieldByName(QStringLiteral("REDCANT")).value();
            firstRed[1] = FitObraAux->fieldByName(QStringLiteral("REDPREC")).value();
            firstRed[2] = FitObraAux->fieldByName(QStringLiteral("REDTOTAL")).value();
        }
        // Stops at the first number without a card, so gaps are filled: with 0000, 0001 and 0003
        // present the new card gets 0002. With no cards at all the first try fails and the card is
        // 0000.
        for (int n = 0;; ++n) {
            numero = core::PadZeros(QString::number(n), 4);
            if (!FitObraAux->findKey({firstNump, numero}))
                break;
        }
    }
    ds["NUMERO"].setValue(numero);
    // The code already used by the cards wins, then the register's current row, then empty.
    // FitObraBeforePost still replaces it if the register holds another code for this works
    // folder.
    ds["NUMP"].setValue(!firstNump.isEmpty() ? firstNump : register_ ? (*obras)["NUMP"].asString() : QString());

    ds["ENEUROS"].setValue(true);
    ds["MONEDA"].setValue(QStringLiteral("EUR"));
    ds["VALMONEDA"].setValue(1.0);
    ds["DECPREC"].setValue(2);
    ds["TIPOBRA"].setValue(0);
    ds["TIPOFACT"].setValue(QStringLiteral("P"));
    for (const char *f : {"RETIVA", "ACEPT", "BENPTO", "ACCBASE", "EXENTAIVA"})
        ds[f].setValue(false);
    ds["DATAP"].setValue(QDate::currentDate());

    // Only the 0000 card reads these three values from the configuration. Later cards copy them
    // from the first card, so the budgets of one works round alike even if the configuration has
    // changed since.
    if (numero != QLatin1String("0000")) {
        ds["REDCANT"].setValue(firstRed[0]);
        ds["REDPREC"].setValue(firstRed[1]);
        ds["REDTOTAL"].setValue(firstRed[2]);
    } else {
        // The name has to be set before DOCS below, which is built from it: root "D:/Docs" and
        // name "Casa" give "D:/Docs/Casa".
        if (register_)
            ds["DENOM"].setValue((*obras)["DENOM"].asString());
        ds["REDCANT"].setValue(configuracionInt("REDCANT", 2));
        ds["REDPREC"].setValue(configuracionInt("REDDECPU", 2));
        ds["REDTOTAL"].setValue(configuracionInt("REDDECTOT", 2));
    }
    // The documents go under the documents root, where the new-works dialog makes their folder;
    // without a root the card names no folder, and its "&Carpeta" asks for one.
    const QString raizDocumentos = EnlacesFichaObra.carpetaDatos.trimmed();
    if (!raizDocumentos.isEmpty())
        ds["DOCS"].setValue(withTrailingSlash(raizDocumentos) + ds["DENOM"].asString().trimmed());
    // The VAT of the works' invoices: the company's general rate until the card says otherwise.
    if (data::Dataset *c = m_enlaces.configuracion; c && c->active() && !c->isEmpty() && c->findField(QStringLiteral("IVAGENERAL")))
        if (const double iva = c->fieldByName(QStringLiteral("IVAGENERAL")).asFloat(); iva > 0)
            ds["IVA"].setValue(iva);
}

// Completes the card, refuses a missing billing type, then matches the card with its register row.
// It runs before the write, so what it sets in the card is saved by the same post.
void TDMObra::FitObraBeforePost(data::Dataset &ds)
{
    // The fallback is 0001, not 0000: FitObraAfterPost treats 0000 as the works' own card and
    // would let it rename the works in the register.
    if (ds["NUMERO"].asString().isEmpty())
        ds["NUMERO"].setValue(QStringLiteral("0001"));
    // A null ENEUROS marks a card without currency settings, so DECPREC is reset with it even if
    // it held a value.
    if (ds.fieldByName(QStringLiteral("ENEUROS")).isNull()) {
        ds["ENEUROS"].setValue(true);
        ds["DECPREC"].setValue(2);
    }
    if (ds["MONEDA"].asString().isEmpty()) {
        ds["MONEDA"].setValue(QStringLiteral("EUR"));
        data::Dataset *monedas = EnlacesFichaObra.monedas;
        // Only an empty currency table gets the euro row, so that the code just given to the card
        // has an entry; a table with rows is left alone.
        if (monedas && monedas->active() && monedas->isEmpty()) {
            monedas->append();
            (*monedas)["CODDIV"].setValue(QStringLiteral("EUR"));
            (*monedas)["NOMBRE"].setValue(QStringLiteral("EURO"));
            (*monedas)["VALOR"].setValue(1.0);
            (*monedas)["ISONAME"].setValue(QStringLiteral("EUR"));
            (*monedas)["SIGLA"].setValue(QStringLiteral("€"));
            monedas->post();
        }
    }
    const QString tipoFact = ds["TIPOFACT"].asString();
    // "0" counts as no type, just as in the report filter of FitObraAfterPost. Retyping relies on
    // this: a report given an empty type or "0" would never leave that filter. The test stands
    // before the register is touched, so a refused card changes nothing there.
    if (tipoFact.isEmpty() || tipoFact == QLatin1String("0")) {
        showError(QStringLiteral("Tipo de Facturación de la obra no permitido"), data::caption::ErrorDatos);
        data::Abort();
    }

    data::Dataset *obras = EnlacesFichaObra.obras;
    // Without an open works card or an open register the card is saved on its own, and its code is
    // taken as it stands.
    if (!FichaObraAbierta || !obras || !obras->active())
        return;
    // The module is named after the works folder, with a "c" before a leading digit.
    QString carpeta = objectName();
    // The "c" is dropped only when no folder of that name exists. For "c2024A" without such a
    // folder the search uses "2024A", while a folder really called "casa" keeps its first letter.
    if (carpeta.startsWith(QLatin1Char('c')) && !QDir(EnlacesFichaObra.carpetaObras).exists(carpeta))
        carpeta.remove(0, 1);
    // A row hidden by the user's filter must be found too, or the works would be appended to the
    // register a second time.
    UnfilteredScope unfiltered(*obras);
    obras->first();
    const QString nump = ds["NUMP"].asString();
    // The folder identifies the works here, not the code, so a card with a differing code still
    // finds its row.
    if (obras->locate(QStringLiteral("UBICACION"), {carpeta})) {
        // The register's code is the works' code: a card that carries another one takes it.
        // Changing a works' code is a step of its own (every table that carries it changes
        // with it), never a side effect of saving the card.
        const QString codigo = (*obras)["NUMP"].asString();
        // With 0012 in the register and 0015 on the card, the card is saved as 0012. An empty
        // register code is not copied, so the card never loses its own.
        if (codigo != nump && !codigo.isEmpty())
            ds["NUMP"].setValue(codigo);
        // Only a null is turned into true; a works explicitly set to false stays inactive.
        if (obras->fieldByName(QStringLiteral("ACTIVA")).isNull()) {
            obras->edit();
            (*obras)["ACTIVA"].setValue(true);
            obras->post();
        }
    } else {
        // A works folder the register lacks gets its row; the card's code, unless another
        // works carries it already (then the register's next free code, for both).
        QString codigo = nump;
        // A card with code 0012 keeps it if no register row has it; if one does, or the card has
        // no code, both the card and the new row take the next free one.
        if (codigo.isEmpty() || works::CodigoObraOcupado(*obras, codigo))
            codigo = works::SiguienteCodigoObra(*obras);
        if (codigo != nump)
            ds["NUMP"].setValue(codigo);
        obras->append();
        (*obras)["NUMP"].setValue(codigo);
        (*obras)["DATAP"].setValue(ds.fieldByName(QStringLiteral("DATAP")).value());
        (*obras)["DENOM"].setValue(ds["DENOM"].asString());
        (*obras)["UBICACION"].setValue(carpeta);
        (*obras)["ACTIVA"].setValue(true);
        (*obras)["TIPO"].setValue(tipoFact);
        obras->post();
    }
}

// Carries a saved card's data to the tables that repeat it. The values are read after
// FitObraBeforePost has settled the works code, so the searches below use the code that the
// register holds.
void TDMObra::FitObraAfterPost(data::Dataset &ds)
{
    const QString nump = ds["NUMP"].asString(), numero = ds["NUMERO"].asString(), tipoFact = ds["TIPOFACT"].asString();
    const bool general = numero == QLatin1String("0000");

    // 1. The register follows the works' own card.
    data::Dataset *obras = EnlacesFichaObra.obras;
    // Budget cards have names and types of their own, so only 0000 may overwrite the register's
    // row.
    if (general && obras && obras->active()) {
        UnfilteredScope unfiltered(*obras);
        if (obras->locate(QStringLiteral("NUMP"), {nump})) {
            obras->edit();
            (*obras)["DENOM"].setValue(ds["DENOM"].asString());
            (*obras)["TIPO"].setValue(tipoFact);
            (*obras)["CODCLI"].setValue(ds["CODICLI"].asString());
            (*obras)["NUMEMP"].setValue(ds["NUMEMP"].asString());
            obras->post();
        }
    }

    // 2. Summary concepts being edited.
    if (Conceptos->active() && Conceptos->editing())
        Conceptos->post();

    // 3. The budget's root row takes the card's name. A card whose name is the budget's cut to
    // the card's width (the budget's name is longer than a card's) names it already: the budget
    // keeps its whole name.
    if (PresupCalculs->active()) {
        data::CursorGuard keep(*PresupCalculs);
        PresupCalculs->setFiltered(false);
        PresupCalculs->cancelRange();
        // The key searched below gives a value for each of these four fields, in this order.
        PresupCalculs->setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        const QString denom = ds["DENOM"].asString().trimmed();
        const int largo = ds["DENOM"].size();
        // Reads the current row of PresupCalculs, so it may be called only once findKey has landed
        // on the root row; the && below ensures that.
        auto nombraYa = [&] {
            const QString raiz = (*PresupCalculs)["DENOMPRE"].asString().trimmed();
            // With a card width of 10, "Reforma de la cocina" in the budget and "Reforma de" on
            // the card count as the same name. The cut is trimmed because it can end in a space,
            // and the card's name was trimmed as well.
            return largo > 0 && raiz.size() > largo && raiz.left(largo).trimmed() == denom;
        };
        // The root row has master "00", level 0 and order 0. If the budget has none, nothing is
        // created.
        if (PresupCalculs->findKey({numero, QStringLiteral("00"), 0, 0.0}) && !nombraYa()) {
            PresupCalculs->edit();
            (*PresupCalculs)["DENOMPRE"].setValue(ds["DENOM"].asString());
            PresupCalculs->post();
        }
    }

    // 4. Reports of this budget without a type take the card's billing type.
    data::Dataset *partes = EnlacesFichaObra.partes;
    // A report still being inserted is left in peace: the step is skipped rather than move the
    // cursor away from it.
    if (partes && partes->active() && partes->state() != data::DatasetState::Insert) {
        data::CursorGuard keep(*partes);
        partes->setIndexFieldNames(QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"));
        // The range selects this works and budget through the first two index fields, and the
        // filter then leaves the untyped reports. retypeReports works on exactly this selection,
        // so both must stay in force until it returns.
        partes->setRange({nump, numero});
        partes->setFilter(QStringLiteral("(TIPO = '') OR (TIPO = '0')"));
        partes->setFiltered(true);
        const int count = partes->recordCount();
        if (count > 0
            && data::prompt().confirm(
                QStringLiteral("Existen partes sin asignar tipo. \r\n¿ Quiere asignar los partes con el nuevo tipo ?"))) {
            retypeReports(*partes, count, ds["DENOM"].asString(), tipoFact);
        }
    }

    // 5. The works' card can hand its percentages to the budgets' cards (not when only its
    // total was written).
    if (general && ds.tag() != kTagSoloImporte) {
        int cards = 0;
        {
            // Counted without filter or range, so the question appears whenever a second card
            // exists, even a hidden one.
            data::CursorGuard keep(*FitObraAux);
            FitObraAux->setFiltered(false);
            FitObraAux->cancelRange();
            cards = FitObraAux->recordCount();
        }
        if (cards > 1
            && data::prompt().ask(QStringLiteral("¿ Desea igualar los Porcentajes en el resto de fichas ?"), data::Buttons::YesNo,
                                  data::caption::Pregunta)
                   == data::Answer::Yes) {
            data::ControlsGuard quiet(*FitObraAux);
            data::CursorGuard keep(*FitObraAux);
            FitObraAux->setFiltered(false);
            FitObraAux->cancelRange();
            FitObraAux->refresh();
            for (FitObraAux->first(); !FitObraAux->eof(); FitObraAux->next()) {
                // The 0000 card is the source of the values and is not rewritten.
                if ((*FitObraAux)["NUMERO"].asString() == QLatin1String("0000"))
                    continue;
                FitObraAux->edit();
                for (const char *f : kPercentFields)
                    (*FitObraAux)[f].setValue(ds.fieldByName(QLatin1String(f)).value());
                // Posting through FitObraAux does not run this handler again for each card, as
                // posting through FitObra would.
                FitObraAux->post();
            }
            // The rows were changed through the other dataset, so FitObra has to read them again.
            FitObra->refresh();
        }
    }
}

// Gives each selected report and its lines the new type. The caller must have set the range and
// the filter on untyped reports, because the loop takes whatever row comes first.
void TDMObra::retypeReports(data::Dataset &partes, int count, const QString &denom, const QString &tipoFact)
{
    data::Connection *gen = EnlacesFichaObra.general;
    if (!gen)
        throw data::DataError(QStringLiteral("No hay conexión con la base de datos general"));
    // The line tables name the report number and the type differently, so each entry states its
    // file, its key and the field to write.
    struct LineTable {
        const char *file, *key, *field;
    };
    const LineTable kLines[] = {
        {"PartePersonal.dbf", "NUMPART", "TIPO"},
        {"ParteMaterial.dbf", "NUMPARTE", "TIPPART"},
        {"ParteIndustrial.dbf", "NUMPARTE", "TIPO"},
        {"TotalParte.dbf", "NUMPART", "TIPO"},
    };
    // Filled in the order of kLines, since the loop below uses one index for both. All are opened
    // before the first change, so a table that fails to open leaves every report untouched.
    std::vector<std::unique_ptr<data::Table>> tables;
    for (const LineTable &l : kLines) {
        auto t = std::make_unique<data::Table>(*gen, QLatin1String(l.file));
        t->setIndexFieldNames(QLatin1String(l.key));
        t->open();
        tables.push_back(std::move(t));
    }

    auto progress = data::prompt().beginProgress(QStringLiteral("Reasignación de tipo de Parte"), count);
    progress->setText(denom);
    // Each report leaves the filter once retyped, so the next one comes up first. The count
    // bounds the loop should a report refuse to change.
    for (int done = 0; done < count && !partes.isEmpty(); ++done) {
        partes.first();
        const int numpart = partes.fieldByName(QStringLiteral("NUMPART")).asInteger();
        progress->setText(QStringLiteral("Parte : ") + data::FormatFloat(QStringLiteral("###,###,##0"), numpart) + QStringLiteral(" - ")
                          + partes.fieldByName(QStringLiteral("DATA")).asDate().toString(QStringLiteral("dd/MM/yyyy")));
        // Lines go first, the report last: once posted, the report drops out of the filter and the
        // cursor stands elsewhere. If a line fails, the report is still untyped and will be
        // offered again.
        for (size_t i = 0; i < tables.size(); ++i) {
            data::Table &t = *tables[i];
            t.setRange({numpart});
            for (t.first(); !t.eof(); t.next()) {
                // The field written is not the one the table is ordered by, so the row keeps its
                // place and next() moves on to the following line.
                t.edit();
                t[kLines[i].field].setValue(tipoFact);
                t.post();
            }
            t.cancelRange();
        }
        partes.edit();
        partes["TIPO"].setValue(tipoFact);
        partes.post();
        progress->step();
    }
}

// Runs the refusals first, then the question, then the deletion of dependent rows; the card itself
// goes after this handler returns. Abort at any point keeps the card.
void TDMObra::FitObraBeforeDelete(data::Dataset &ds)
{
    // A nonzero tag skips the checks and the question, and the dependent rows are then left to
    // whoever set it.
    if (ds.tag() != 0)
        return;
    const QString nump = ds["NUMP"].asString(), numero = ds["NUMERO"].asString();

    // Tells whether a table has rows in a range, ignoring any filter. An absent or closed table
    // counts as having none. An empty order keeps the current index and an empty range means the
    // whole table; the guard puts the cursor back on return.
    auto hasRows = [](data::Dataset *t, const QString &order, const QVariantList &range) {
        if (!t || !t->active())
            return false;
        data::CursorGuard keep(*t);
        t->setFiltered(false);
        if (!order.isEmpty())
            t->setIndexFieldNames(order);
        if (range.isEmpty())
            t->cancelRange();
        else
            t->setRange(range);
        return !t->isEmpty();
    };
    if (hasRows(TabCert, {}, {})) {
        showError(QStringLiteral("La obra tiene certificaciones emitidas. No puede borrarse la ficha"), data::caption::Aviso);
        data::Abort();
    }
    if (hasRows(EnlacesFichaObra.facturasAux, QStringLiteral("NOBRA;SERIE;NUMFAC;DATAFAC"), {nump})) {
        showError(QStringLiteral("La obra tiene Facturas emitidas. No puede borrarse la ficha"), data::caption::ErrorDatos);
        data::Abort();
    }
    // The range gives only the works code, so a report on any budget and of any type blocks the
    // deletion.
    if (hasRows(EnlacesFichaObra.partesAux, QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"), {nump})) {
        showError(QStringLiteral("La obra tiene Partes de obra introducidos. No puede borrarse la ficha"), data::caption::ErrorDatos);
        data::Abort();
    }
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar la ficha de la obra ?")))
        data::Abort();

    // A budget run by administration goes with its card, unless reports were booked on it.
    // That refusal is checked before anything is deleted, so a refused deletion loses nothing.
    bool administracion = false;
    if (PresupCalculs->active()) {
        data::CursorGuard keep(*PresupCalculs);
        PresupCalculs->setFiltered(false);
        PresupCalculs->setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        PresupCalculs->setRange({numero});
        // One row with ESTAT "D" inside this budget's range is enough to treat it as run by
        // administration.
        administracion = PresupCalculs->locate(QStringLiteral("ESTAT"), {QStringLiteral("D")});
    }
    if (administracion && hasRows(EnlacesFichaObra.partesAux, QStringLiteral("NOBRA;NUMPRE;TIPO;DATA"), {nump, numero, QStringLiteral("A")})) {
        showError(QStringLiteral("No se puede borrar la Ficha de la Obra. Tiene Partes introducidos"), data::caption::ErrorDatos);
        data::Abort();
    }

    if (ConceptosAux->active()) {
        data::ControlsGuard quiet(*ConceptosAux);
        data::CursorGuard keep(*ConceptosAux);
        ConceptosAux->setFiltered(false);
        ConceptosAux->setIndexFieldNames(QStringLiteral("OBRA;NUMPRE;ORDEN"));
        // Limited to this card's number, so the concepts of the works' other budgets remain.
        ConceptosAux->setRange({nump, numero});
        data::deleteRows(*ConceptosAux);
    }
    // The rows were deleted through ConceptosAux; Conceptos would go on showing them without this.
    if (Conceptos->active())
        Conceptos->refresh();

    if (administracion) {
        // The range has to be set again because the guard of the earlier check has already
        // restored the cursor. deleteRows then removes only this budget's rows.
        data::ControlsGuard quiet(*PresupCalculs);
        data::CursorGuard keep(*PresupCalculs);
        PresupCalculs->setFiltered(false);
        PresupCalculs->setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
        PresupCalculs->setRange({numero});
        data::deleteRows(*PresupCalculs);
    }
}

// Accepts short codes by padding them to five digits, so "42" is stored as "00042". An unknown
// code, or a staff table that is not open, brings the message and leaves the field as it was;
// empty text is ignored and does not clear it.
void TDMObra::FitObraRESPONSSetText(data::Field &f, const QString &text)
{
    if (text.isEmpty())
        return;
    const QString code = core::PadZeros(text.trimmed(), 5);
    data::Dataset *personal = m_enlaces.personalAux;
    if (personal && personal->active() && personal->lookup(QStringLiteral("CODI"), {code}, QStringLiteral("CODI")).isValid()) {
        f.setText(code);
        return;
    }
    showError(QStringLiteral("El código Personal no existe. (") + code + QLatin1Char(')'), data::caption::ErrorDatos);
}

// Writes one industrial benefit into the rows of a budget, touching only those that differ. A
// blank number returns early because it names no budget.
void TDMObra::AplicaBeneficioIndustrial(const QString &numPre, double benind)
{
    if (numPre.trimmed().isEmpty())
        return;
    // Checked before the first row: a budget half changed would print two benefits.
    compruebaAbierto(numPre, false);
    data::Table &t = *PresupAux;
    if (!t.active())
        t.open();
    data::CursorGuard keep(t);
    data::ControlsGuard quiet(t);
    t.setFiltered(false);
    t.setIndexFieldNames(QStringLiteral("NUMPRE;MASTER;NIVEL;ORDEN"));
    t.setRange({numPre});
    // The rows are collected first and edited afterwards, so no post takes place while the table
    // is being walked.
    std::vector<data::Bookmark> filas;
    // Null is tested separately so that an unset row is written whatever the benefit is, 0
    // included.
    for (t.first(); !t.eof(); t.next())
        if (t.fieldByName(QStringLiteral("BENIND")).isNull() || t.fieldByName(QStringLiteral("BENIND")).asFloat() != benind)
            filas.push_back(t.bookmark());
    for (const data::Bookmark b : filas) {
        t.gotoBookmark(b);
        t.edit();
        t.fieldByName(QStringLiteral("BENIND")).setAsFloat(benind);
        t.post();
    }
}

void TDMObra::SubContNewRecord(data::Dataset &ds)
{
    ds["NOBRA"].setValue((*FitObra)["NUMP"].asString());
    // The order follows from the row count: with three rows counted the new one gets 4.
    ds["ORDEN"].setValue(ds.recordCount() + 1);
}

// Pads and checks the code as FitObraRESPONSSetText does, but against the suppliers, and also
// copies the supplier's trimmed name into the row, so code and name change together. A refused
// code leaves both alone.
void TDMObra::SubContCODISetText(data::Field &f, const QString &text)
{
    if (text.isEmpty())
        return;
    const QString code = core::PadZeros(text.trimmed(), 5);
    data::Dataset *prov = m_enlaces.proveedoresAux;
    if (prov && prov->active() && prov->lookup(QStringLiteral("CODI"), {code}, QStringLiteral("CODI")).isValid()) {
        f.setText(code);
        f.dataSet()["NOMBRE"].setValue(
            prov->lookup(QStringLiteral("CODI"), {code}, QStringLiteral("NOM")).toString().trimmed());
        return;
    }
    showError(QStringLiteral("El proveedor ") + code + QStringLiteral(" NO Existe"), data::caption::ErrorDatos);
}

void TDMObra::SubContBeforeDelete(data::Dataset &ds)
{
    if (!data::prompt().confirm(QStringLiteral("¿ Desea eliminar el proveedor de la lista de contratas ?")))
        data::Abort();
    const QString codi = ds["CODI"].asString();
    // A row without a code cannot have contracted items, so the user's confirmation is enough.
    if (codi.isEmpty() || !PartidasContrata->active())
        return;
    bool contracted = false;
    {
        data::CursorGuard keep(*PartidasContrata);
        PartidasContrata->setFiltered(false);
        // The range is on the code alone and relies on the index already set on PartidasContrata,
        // which must begin with the subcontractor's code.
        PartidasContrata->setRange({codi});
        contracted = !PartidasContrata->isEmpty();
        PartidasContrata->cancelRange();
    }
    if (contracted) {
        showError(QStringLiteral("No se puede borrar la contrata. Tiene partidas contratadas en el presupuesto."), data::caption::Error);
        data::Abort();
    }
}

void TDMObra::SegurNewRecord(data::Dataset &ds)
{
    ds["NOBRA"].setValue((*FitObra)["NUMP"].asString());
    ds["ACEPTAT"].setValue(false);
}

void TDMObra::DetSuperficiesNewRecord(data::Dataset &ds)
{
    ds["NOBRA"].setValue((*FitObra)["NUMP"].asString());
    // One unit of surface 0 makes the new row's total 0 until a surface is entered.
    ds["UD"].setValue(1);
    ds["SUP"].setValue(0.0);
}

void TDMObra::DetSuperficiesCalcFields(data::Dataset &ds)
{
    ds.fieldByName(QStringLiteral("TOTSUP")).setAsFloat(ds["UD"].asFloat() * ds["SUP"].asFloat());
}

// Adds up the whole list after each saved row and hands the formatted total to whoever listens.
void TDMObra::DetSuperficiesAfterPost(data::Dataset &ds)
{
    double sum = 0;
    {
        data::ControlsGuard quiet(ds);
        const data::Field &tot = ds.fieldByName(QStringLiteral("TOTSUP"));
        const int rows = ds.recordCount();
        // Values are read by row position, so the cursor stays on the row just saved. Two units of
        // 45.5 and one of 30 add up to 121.
        for (int i = 0; i < rows; ++i)
            sum += ds.valueAt(i, tot).toDouble();
    }
    // The callback is optional; without one the total is simply dropped.
    if (SuperficiesCambiadas)
        SuperficiesCambiadas(QStringLiteral(" ") + data::FormatFloat(QStringLiteral("###,##0.00"), sum));
}
