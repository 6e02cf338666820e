#pragma once
// The card of a third party (a client, a supplier; the workers' and subcontractors' cards
// follow it): one row at a time of the card's dataset, with the pages and pieces those cards
// share, built from the field names their tables share (NOM, NOMCOM, CIF, DIRECCIO, CP,
// POBLACIO, PROVINCIA, TEL1, TEL2, MOVIL1, MOVIL2, FAX, EMAIL, URL, ETIQUETA, OBSERVAC, CTACBLE,
// FPAGO and a bank account):
//
// - the header: code with its search button, name;
// - "Datos": trade name, contact, tax id with its check, address, telephones, mail and web with
//   their buttons, the postal label memo with its menu, and the further addresses with their
//   navigator and details;
// - "Contabilidad": the accounting account (a dot stands for zeros), the payment method, the
//   bank account with its check, and the ledger's statement with the previous and current
//   balances;
// - "Notas"; the bottom tool bar with the sort order and the close button; the status bar.
//
// A card derives from it, gives its Setup, lays its pages out with the builders below in its
// constructor and ends with Finish(). Keys: F2 is the card's; F3 and Ctrl+B search; Esc closes
// while nothing is edited, else offers to save; Page Up and Page Down go to the previous and
// next card outside grids and memos.

#include "core/SaldosCuenta.h"
#include "core/CuentaBancaria.h"
#include "core/ui/TMdiChild.h"
#include "widgets/FormRows.h"
#include "widgets/MaintenanceWindow.h"

#include <QPair>
#include <QUrl>
#include <functional>

class BankAccountBox;
class BarraEstadoDatos;
class DBComboBox;
class DBEdit;
class DBGrid;
class DBLookupCombo;
class DBMemo;
class QComboBox;
class QGridLayout;
class QLineEdit;
class QPushButton;
class QTabWidget;
class QToolBar;
class TDMGeneral;

class ThirdPartyCard : public TMdiChild {
    Q_OBJECT
public:
    // What a card tells the pages about its table.
    struct Setup {
        data::Dataset *card = nullptr;        // the card's dataset
        data::Dataset *addresses = nullptr;   // its further addresses, restricted to the card
        QString accountKind;                  // the card's accounts in the ledger: "C", "P"...
        core::CamposCuenta bankAccount;       // its bank account fields
        std::function<bool(const QUrl &)> *openLink = nullptr;   // the card's link opener
        std::function<QString(data::Dataset &)> label;            // the postal label's lines
        bool askBeforeRelabelling = false;    // a label there already: ask (else leave it)
        std::function<void(data::Field &code)> emptyCode;          // the code rule, empty text
        widgets::MaintenanceSearch search;
        QString searchHint;                   // the search button's hint
        // The row is looked at again on every move and refresh (what the card shows of it is
        // read from other tables), not only when the code shown changes.
        bool refreshOnEveryMove = false;
    };

    ~ThirdPartyCard() override;

    // --- Controls -------------------------------------------------------------------------
    DBEdit *CodigoEdt = nullptr;
    QPushButton *BuscaBtn = nullptr;
    DBEdit *NombreEdt = nullptr;
    QTabWidget *Paginas = nullptr;
    DBEdit *CifEdt = nullptr;
    QPushButton *CheckCifBtn = nullptr;
    DBEdit *CpEdt = nullptr;
    DBEdit *PoblacionEdt = nullptr;
    DBEdit *EmailEdt = nullptr;
    DBEdit *UrlEdt = nullptr;
    QPushButton *EmailBtn = nullptr;
    QPushButton *WebBtn = nullptr;
    DBMemo *EtiquetaMemo = nullptr;
    DBGrid *DireccionesGrd = nullptr;
    DBEdit *TituloEdt = nullptr;
    DBEdit *DirCpEdt = nullptr;
    DBEdit *DirPoblacionEdt = nullptr;
    DBEdit *DirEmailEdt = nullptr;
    QPushButton *DirEmailBtn = nullptr;
    DBEdit *CuentaContableEdt = nullptr;
    DBLookupCombo *FormaPagoCombo = nullptr;
    BankAccountBox *CuentaBancaria = nullptr;
    DBGrid *ExtractoGrd = nullptr;
    QLineEdit *SaldoAnteriorEdt = nullptr;
    QLineEdit *SaldoActualEdt = nullptr;
    QToolBar *ToolBar = nullptr;
    QComboBox *OrdenCombo = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;

    // --- Behaviour ------------------------------------------------------------------------
    // The row shown changed: its balances, when the card keeps a ledger account (a card adds
    // what else follows the row).
    virtual void CodigoEdtChange();
    // The code box left empty: the card's code rule with an empty text.
    void CodigoEdtExit();
    void BuscaBtnClick();
    void CheckCifClick();
    void VerificaCCCClick();
    void GenerarEtiqueta1Click();
    void BorrarEtiqueta1Click();
    // Opens the mail address of `edit` (the card's or an address's) or the web address, only as
    // mailto and http/https links; a beep when it cannot.
    void AbreCorreo(DBEdit *edit);
    void AbreWeb();
    double SaldoAnterior() const { return m_saldos.anterior.toDouble(); }
    double SaldoActual() const { return m_saldos.actual().toDouble(); }
    widgets::MaintenanceWindow *Mantenimiento() const { return m_mant; }

protected:
    ThirdPartyCard(TDMGeneral &dm, Setup setup, QWidget *parent);

    // The header's form: "Código" with the search button and the name, in one line; a card adds
    // beside them (Beside, AddWidget...). `nameChars` 0: the code alone (the card puts the name
    // on a page and sets NombreEdt).
    widgets::FormRows &Header(const QString &codeLabel, int nameChars);

    struct DataPage {
        QString addressesCaption;          // the caption of the further addresses' band
        bool showWhenSearching = false;    // the addresses' "Mostrar al Buscar" box
        bool townFromPostcode = false;     // a known postcode fills in the town
    };
    QWidget *PaginaDatos(const DataPage &page);

    // The top of the accounting page: " Datos Contables " (the accounting account under
    // `accountLabel`, the payment method; `more` may add rows to it) and the bank account group
    // `bankCaption`.
    QWidget *GruposContables(const QString &accountLabel, const QString &bankCaption,
                             const std::function<void(widgets::FormRows &)> &more = {});
    // The ledger's statement of the card's account (`more` columns after debit and credit), with
    // the previous and current balances under it.
    QWidget *Extracto(const QList<GridColumn> &more = {});
    // The card's rich notes (OBSERVAC).
    QWidget *PaginaNotas();

    // The bottom tool bar; the sort orders (caption, tag) go into OrdenCombo where the card puts
    // them, the close action last.
    QToolBar *BarraInferior();
    void AddOrderChooser(const QList<QPair<QString, QString>> &orders);
    QAction *AddCloseAction();

    // Lays the window out, binds it to the main window's navigation bar, hooks the row's
    // changes and shows the first row (a new one on an empty table).
    void Finish();

    // The code of the row the card shows (empty on an empty table).
    QString CodigoMostrado() const { return m_codigoMostrado; }

    TDMGeneral &Dm;
    data::Dataset *Card;
    data::Dataset *Addresses;

private:
    QWidget *direcciones(const DataPage &page, QWidget *parent);
    void townFromPostcode(DBEdit *cp, data::Dataset *ds);

    Setup m_setup;
    widgets::MaintenanceWindow *m_mant;
    widgets::FormRows m_header;
    core::SaldosCuenta m_saldos;
    QString m_codigoMostrado;
};
