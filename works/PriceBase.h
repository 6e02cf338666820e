#pragma once
// The price base: chapters (DBCAPITULO.dbf), priced items (DBCodpre.DBF) and the decomposition
// lines of each item (DBDESCOMP.DBF), shared by every works and kept in the general database.
//
// The datasets belong to TDMGeneral; their rules live here and EnlazaBasePrecios wires them on
// when the program has created the general module (the module cannot call into the works
// subsystem itself). The rules number chapters, items and lines, compute the derived columns,
// keep an item's prices equal to the sum of its lines, guard deletions and resolve a typed
// line code to a material.
//
// Mode mark: the Tag of DBPartidas and of DBDescomp tells the rules how the next change is
// made. 1 = the next insertion goes before the current row (the window sets it on the Insert
// key); 99 = bulk work (deleting every line, rewriting the item's price): no questions, no
// recalculation; 0 = normal. The rules put the mark back to 0 after each operation, also
// when it fails.
//
// Tests build the general module on a fresh data root and wire the rules:
//
//     TDMGeneral dm(programFolder);
//     works::EnlazaBasePrecios(dm);
//     dm.DBCapitulos->append();
//     dm.DBCapitulos->fieldByName("CAP").setAsString("3");   // "03"

#include "data/Dataset.h"

#include <QDate>
#include <QObject>
#include <QString>
#include <functional>
#include <memory>

class TDMGeneral;

namespace data {
class Table;
}

namespace works {

// What the chapter view of certifications filters by: the reports module's certified-items
// view (CODCERT.DBF, ordered NUMPRE;CAP;SUBCAP), the budget it is reporting and the chapter of
// its budget tree. `codCert` null: the reports module has no such view open.
struct CodCertView {
    data::Dataset *codCert = nullptr;
    QString numPre;
    QString cap;
};
using CodCertHook = std::function<CodCertView()>;

class PriceBaseRules : public QObject {
public:
    // Lives as a child of `dm`; EnlazaBasePrecios makes the one instance.
    explicit PriceBaseRules(TDMGeneral &dm);
    ~PriceBaseRules() override;

    // --- Chapters --------------------------------------------------------------------------
    // Text entry of CAP in DBCapitulos and DBCapitulosCert.
    void DBCapitulosCAPSetText(data::Field &field, const QString &text);
    void DBCapitulosBeforePost(data::Dataset &ds);
    void DBCapitulosBeforeDelete(data::Dataset &ds);
    // Record filter of DBCapitulosCert (in force while that view is filtered).
    bool DBCapitulosCertFilterRecord(data::Dataset &ds);

    // --- Items -------------------------------------------------------------------------------
    void DBPartidasNewRecord(data::Dataset &ds);
    void DBPartidasBeforeInsert(data::Dataset &ds);
    void DBPartidasAfterInsert(data::Dataset &ds);
    void DBPartidasCalcFields(data::Dataset &ds);
    // Validation of PREMOB and PREMAT.
    void DBPartidasPREMOBValidate(data::Field &field);
    void DBPartidasBeforeDelete(data::Dataset &ds);

    // --- Lines -------------------------------------------------------------------------------
    void DBDescompNewRecord(data::Dataset &ds);
    void DBDescompBeforeInsert(data::Dataset &ds);
    void DBDescompAfterInsert(data::Dataset &ds);
    void DBDescompCalcFields(data::Dataset &ds);
    void DBDescompCODIGOSetText(data::Field &field, const QString &text);
    // Leaving the line's code editor with `typed` in it: a text that names no material is
    // kept as the line's code anyway, padded with zeros to 15 characters when that padded
    // text is a 32-bit number (a text that names one was resolved when it was entered).
    void CodigoLineaTecleado(data::Dataset &ds, const QString &typed);
    // After every post of a line; after a delete through DBDescompAfterDelete, which names
    // the deleted line's item.
    void DBDescompAfterPost(data::Dataset &ds);
    void DBDescompAfterDelete(data::Dataset &ds);
    void DBDescompBeforeDelete(data::Dataset &ds);

    // The reports module's certified-items view; unset or returning a null view: every
    // chapter passes the certification filter.
    CodCertHook codCertView;

    // The next chapter number ("01" for an empty base). Refuses, with a message and the silent
    // abort, when chapter "99" exists.
    QString nextChapterNumber();

private:
    // An item's number and its predecessor's in the same chapter (items() is left on it).
    struct Neighbours {
        QString cap;
        qint64 current = 0, before = 0;
        bool hasBefore = false;
        bool numbers = false;   // both read as numbers
    };
    Neighbours neighboursOf(data::Table &items, data::Bookmark item);
    data::Table &items();
    bool itemHasLines(const QString &cap, const QString &subcap);
    void deleteItemLines(const QString &cap, const QString &subcap);
    void renumberItems(const QString &cap);
    void renumberLines(const QString &cap, const QString &subcap);
    void refuse(const QString &text);
    // The material a typed line code names (by maker's reference, EAN, supplier reference or
    // its own code); empty for none. `code` is the code tried.
    QString materialDeTexto(const QString &typed, QString &code);

    TDMGeneral &m_dm;
    // The chapter's items in number order, for numbering and guards; separate from the
    // module's views so that what the windows show neither moves nor limits the rules.
    std::unique_ptr<data::Table> m_items;

    // An insertion in progress, as its BeforeInsert found it.
    bool m_itemBefore = false;
    data::Bookmark m_itemAnchor = 0;
    bool m_lineBefore = false;
    data::Bookmark m_lineAnchor = 0;
    // The item of the line being deleted, for the price rewrite after the delete.
    QString m_deletedCap, m_deletedSubcap;
    bool m_afterDelete = false;
};

// The price base rules of `dm`, or null before EnlazaBasePrecios.
PriceBaseRules *priceBaseRules(TDMGeneral &dm);

// Wires the price base rules onto TDMGeneral: closes DBDescomp, DBDescompAux and DBPartidas,
// declares their computed and looked-up columns (POS, TOTPREU, TOTPREUCOST, lDescomp;
// POS, INDEXTIPO, PREVTA, PRECOST, TOTPREU, TOTCOST, REFFABRICANTE), orders DBCapitulosAux by
// CAP, sets the handlers of DBCapitulos, DBCapitulosCert, DBPartidas and DBDescomp, and opens
// the closed datasets again. Calling it twice keeps one set of rules.
void EnlazaBasePrecios(TDMGeneral &dm);

} // namespace works
