/*
 * Builds and runs a window that edits one record of Card together with its rows in Addresses,
 * adapted by a Setup. The page builders create controls bound to these datasets and return them as
 * widgets; Finish then puts header, tabs and tool bar together and connects search, status bar and
 * dataset signals. From there on, a change of the current code leads to CodigoEdtChange, which
 * reloads the balances. Header has to run before Finish, and BarraInferior before AddOrderChooser
 * and AddCloseAction, since they use the pointers set there.
 */
#include "core/ui/ThirdPartyCard.h"

#include "widgets/WindowAccess.h"

#include "core/Enlaces.h"
#include "core/PimbrelData.h"
#include "core/PimbrelIdent.h"
#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "core/ui/BankAccountBox.h"
#include "core/ui/BarraEstadoDatos.h"
#include "core/ui/CamposFicha.h"
#include "data/Prompt.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBGrid.h"
#include "widgets/DBLookupCombo.h"
#include "widgets/DBMemo.h"
#include "widgets/GridColumns.h"
#include "widgets/HourglassGuard.h"
#include "widgets/ProgramSetup.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QToolBar>
#include <QVBoxLayout>

using widgets::FormRow;
using widgets::FormRows;
using widgets::RowButton;

namespace {

// Serves both the card's and the address's mail box, which differ just in the box their click
// reads.
RowButton mailButton(std::function<void()> click)
{
    return {QStringLiteral("mail-send"), QStyle::SP_ArrowRight, QStringLiteral("Enviar un correo"), std::move(click), true};
}

} // namespace

// Card and Addresses are taken from setup before m_setup moves it away, and m_mant and m_header
// are built on Card. Members are initialised in the order the class declares them, so these
// declarations cannot be reordered freely. After the move, m_setup is the one to read.
ThirdPartyCard::ThirdPartyCard(TDMGeneral &dm, Setup setup, QWidget *parent)
    : TMdiChild(parent), Dm(dm), Card(setup.card), Addresses(setup.addresses), m_setup(std::move(setup)),
      m_mant(new widgets::MaintenanceWindow(this, Card)), m_header(Card, this)
{
    Paginas = new QTabWidget(this);
    m_mant->AlsoEdited(Addresses);
    m_mant->SetPageKeys(true);
}

ThirdPartyCard::~ThirdPartyCard()
{
    // The shared datasets are given back unrestricted.
    RunDataAction([this] {
        // Extracto shows the Saldos that Dm holds, so a range left on it would still narrow it
        // after this window has gone.
        if (Dm.Saldos && Dm.Saldos->active())
            Dm.Saldos->cancelRange();
    });
}

// Makes the code box with its search button and, for nameChars above 0, the name box beside it.
// With 0 no name box is made, and NombreEdt stays as it was when Finish passes it on as the box to
// focus. The rows are returned so that the caller can add its own.
widgets::FormRows &ThirdPartyCard::Header(const QString &codeLabel, int nameChars)
{
    const FormRows::Added code = m_header.Add({codeLabel, QStringLiteral("CODI"), 6,
                                               {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView,
                                                m_setup.searchHint, [this] { BuscaBtnClick(); }}});
    CodigoEdt = code.Edit();
    BuscaBtn = code.button;
    if (nameChars > 0)
        NombreEdt = m_header.Beside({QStringLiteral("Nombre "), QStringLiteral("NOM"), nameChars}).Edit();
    return m_header;
}

QWidget *ThirdPartyCard::PaginaDatos(const DataPage &page)
{
    data::Dataset *c = Card;
    auto *w = new QWidget(this);
    auto *g = new QGridLayout(w);
    // The card's own data at the left, how to reach it in the middle, the label at the right.
    FormRows datos(c, w, g, 0);
    datos.Add({QStringLiteral("Nom. Comercial"), QStringLiteral("NOMCOM"), 42});
    datos.Add({QStringLiteral("Pers. Contacto"), QStringLiteral("CONTACTO"), 40});
    const FormRows::Added cif = datos.Add({QStringLiteral("C.I.F. "), QStringLiteral("CIF"), 14,
                                           {QStringLiteral("dialog-ok-apply"), QStyle::SP_DialogApplyButton,
                                            QStringLiteral("Comprobación del CIF"), [this] { CheckCifClick(); }, true}});
    CifEdt = cif.Edit();
    CheckCifBtn = cif.button;
    datos.Add({QStringLiteral("Direccion  "), QStringLiteral("DIRECCIO"), 42});
    CpEdt = datos.Add({QStringLiteral("C.P."), QStringLiteral("CP"), 6}).Edit();
    PoblacionEdt = datos.Beside({QStringLiteral("Población "), QStringLiteral("POBLACIO"), 28}).Edit();
    datos.Add({QStringLiteral("Província "), QStringLiteral("PROVINCIA"), 30});

    // Each set of rows takes two grid columns, label and control: datos 0 and 1, contacto 2 and 3,
    // segundos 4 and 5. Column 6 is left for the label group.
    FormRows contacto(c, w, g, 2);
    FormRows segundos(c, w, g, 4);
    contacto.Add({QStringLiteral("Teléfono 1"), QStringLiteral("TEL1"), 14});
    segundos.Add({QStringLiteral("Teléfono 2"), QStringLiteral("TEL2"), 14});
    contacto.Add({QStringLiteral("Móvil 1"), QStringLiteral("MOVIL1"), 14});
    segundos.Add({QStringLiteral("Móvil 2"), QStringLiteral("MOVIL2"), 14});
    contacto.Add({QStringLiteral("FAX "), QStringLiteral("FAX"), 14});
    // Mail and web across the telephones' two columns.
    contacto.SetSpan(3);
    const FormRows::Added mail = contacto.Add({QStringLiteral("E-Mail "), QStringLiteral("EMAIL"), 30, mailButton([this] { AbreCorreo(EmailEdt); })});
    EmailEdt = mail.Edit();
    EmailBtn = mail.button;
    const FormRows::Added web = contacto.Add({QStringLiteral("Web"), QStringLiteral("URL"), 30,
                                              {QStringLiteral("internet-web-browser"), QStyle::SP_DriveNetIcon,
                                               QStringLiteral("Abrir la página web"), [this] { AbreWeb(); }, true}});
    UrlEdt = web.Edit();
    WebBtn = web.button;
    // datos adds six rows and contacto five, so the taller one decides where the addresses begin.
    // segundos has two and cannot be the tallest; if it grew past the others it would have to be
    // counted here.
    const int rows = std::max(datos.NextRow(), contacto.NextRow());

    EtiquetaMemo = MemoEtiqueta(c, w, [this] { GenerarEtiqueta1Click(); }, [this] { BorrarEtiqueta1Click(); });
    auto *etq = new QGroupBox(QStringLiteral("Etiqueta"), w);
    auto *el = new QVBoxLayout(etq);
    el->addWidget(EtiquetaMemo);
    g->addWidget(etq, 0, 6, rows, 1);
    g->addWidget(direcciones(page, w), rows, 0, 1, 7);
    g->setColumnStretch(6, 1);
    // Spare height goes to the address group and keeps the field rows above it compact.
    g->setRowStretch(rows, 1);
    // textEdited is emitted for typing but not for setText, so showing another record does not
    // look its town up again.
    if (page.townFromPostcode)
        connect(CpEdt, &QLineEdit::textEdited, this, [this] { townFromPostcode(CpEdt, Card); });
    return w;
}

// Builds the address group: a small tool bar over a list at the left, and the boxes of the current
// address at the right. Both sides are bound to Addresses, so choosing a row in the list changes
// what the boxes show.
QWidget *ThirdPartyCard::direcciones(const DataPage &page, QWidget *parent)
{
    data::Dataset *d = Addresses;
    auto *dirs = new QGroupBox(page.addressesCaption, parent);
    auto *dl = new QHBoxLayout(dirs);
    auto *gridCol = new QVBoxLayout;
    auto *nav = new QToolBar(dirs);
    nav->setIconSize(QSize(16, 16));
    // What the card's right refuses stays disabled and is refused.
    auto navAct = [&](const char *icon, QStyle::StandardPixmap fb, const QString &hint, std::function<void()> fn,
                      data::Operacion op = data::Operacion::Consultar) {
        QAction *a = nav->addAction(widgets::ThemeIcon(QLatin1String(icon), fb), hint);
        a->setToolTip(hint);
        // fn and op are captured by value because the connection outlives this call. The right is
        // asked for again at the click, before the action reaches the dataset.
        connect(a, &QAction::triggered, this, [this, fn, op] {
            if (widgets::Require(this, op))
                RunDataAction(fn);
        });
        widgets::GuardAction(a, this, op);
    };
    // The four moves call checkBrowseMode before leaving the row, so a pending edit is dealt with
    // first. They name no operation and so need just the default, Consultar.
    navAct("go-first", QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"), [d] { d->checkBrowseMode(); d->first(); });
    navAct("go-previous", QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"), [d] { d->checkBrowseMode(); d->prior(); });
    navAct("go-next", QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"), [d] { d->checkBrowseMode(); d->next(); });
    navAct("go-last", QStyle::SP_MediaSkipForward, QStringLiteral("Último"), [d] { d->checkBrowseMode(); d->last(); });
    navAct("list-add", QStyle::SP_FileIcon, QStringLiteral("Nueva dirección"), [this, d] {
        // An address belongs to a stored card.
        if (Card->editing())
            Card->post();
        d->append();
        // TituloEdt is created further down in this method; the lambda reads the member at the
        // click, when it is set.
        TituloEdt->setFocus();
    }, data::Operacion::Modificar);
    navAct("list-remove", QStyle::SP_TrashIcon, QStringLiteral("Borrar dirección"), [d] {
        // On an empty list the button does nothing.
        if (!d->isEmpty())
            d->deleteRecord();
    }, data::Operacion::Borrar);
    navAct("document-save", QStyle::SP_DialogSaveButton, QStringLiteral("Guardar dirección"), [d] {
        if (d->editing())
            d->post();
    }, data::Operacion::Modificar);
    gridCol->addWidget(nav);
    DireccionesGrd = new DBGrid(dirs);
    DireccionesGrd->SetDataSource(d);
    DireccionesGrd->SetDesignColumns(GridColumns({{"TITULO", 25, "DIRECCION"}}));
    // The list is for choosing; an address is edited in the boxes beside it.
    DireccionesGrd->SetReadOnly(true);
    DireccionesGrd->setMaximumWidth(260);
    DireccionesGrd->setMinimumHeight(60);
    gridCol->addWidget(DireccionesGrd);
    dl->addLayout(gridCol);

    auto *datosDir = new QGroupBox(QStringLiteral(" Datos de Dirección "), dirs);
    auto *dg = new QGridLayout(datosDir);
    // Title and address across the group; the pairs below in two aligned columns.
    FormRows largas(d, datosDir, dg, 0);
    largas.SetSpan(3);
    TituloEdt = largas.Add({QStringLiteral("Título"), QStringLiteral("TITULO"), 25}).Edit();
    largas.Add({QStringLiteral("Dirección"), QStringLiteral("DIRECCIO"), 45});
    // Both columns start below the rows of largas and get three rows each, added in turn so that
    // the pairs stay level. correo starts after izq, so a row added to der alone would run into
    // it.
    FormRows izq(d, datosDir, dg, 0, largas.NextRow());
    FormRows der(d, datosDir, dg, 2, largas.NextRow());
    DirCpEdt = izq.Add({QStringLiteral("C.P."), QStringLiteral("CP"), 6}).Edit();
    DirPoblacionEdt = der.Add({QStringLiteral("Población"), QStringLiteral("POBLACIO"), 30}).Edit();
    izq.Add({QStringLiteral("Provincia"), QStringLiteral("PROVINCIA"), 25});
    der.Add({QStringLiteral("Pers.Cont."), QStringLiteral("CONTACTO"), 30});
    izq.Add({QStringLiteral("Tel. 1"), QStringLiteral("TEL1"), 14});
    der.Add({QStringLiteral("Tel. 2"), QStringLiteral("TEL2"), 14});
    FormRows correo(d, datosDir, dg, 0, izq.NextRow());
    correo.SetSpan(3);
    const FormRows::Added mail = correo.Add({QStringLiteral("E-Mail "), QStringLiteral("EMAIL"), 40, mailButton([this] { AbreCorreo(DirEmailEdt); })});
    DirEmailEdt = mail.Edit();
    DirEmailBtn = mail.button;
    if (page.showWhenSearching)
        correo.Beside({QStringLiteral("Mostrar al Buscar"), QStringLiteral("MOSTRAR")});
    dg->setColumnStretch(4, 1);
    dl->addWidget(datosDir, 1);
    if (page.townFromPostcode)
        connect(DirCpEdt, &QLineEdit::textEdited, this, [this] { townFromPostcode(DirCpEdt, Addresses); });
    return dirs;
}

// Runs at each keystroke but looks up only a text of exactly five characters while the dataset is
// being edited: "0800" does nothing, "08001" is searched. A code not found leaves the town as it
// is; one found replaces it. Card and Addresses both name the field POBLACIO, so one method serves
// both.
void ThirdPartyCard::townFromPostcode(DBEdit *cp, data::Dataset *ds)
{
    const QString text = cp->text().trimmed();
    if (!ds->editing() || text.size() != 5)
        return;
    const QVariant town = Dm.CodPos->lookup(QStringLiteral("CODIGO"), {text}, QStringLiteral("NOMBRE"));
    if (town.isNull() || !town.isValid())
        return;
    RunDataAction([&] { ds->fieldByName(QStringLiteral("POBLACIO")).setAsString(town.toString().trimmed()); });
}

// Puts the accounting rows and the bank account box side by side. VerificaCCCClick works on the
// CuentaBancaria made here, so this has to be built before it is called.
QWidget *ThirdPartyCard::GruposContables(const QString &accountLabel, const QString &bankCaption,
                                         const std::function<void(widgets::FormRows &)> &more)
{
    data::Dataset *c = Card;
    auto *w = new QWidget(this);
    auto *row = new QHBoxLayout(w);
    row->setContentsMargins(0, 0, 0, 0);
    auto *cont = new QGroupBox(QStringLiteral(" Datos Contables "), w);
    FormRows rows(c, cont, new QGridLayout(cont));
    CuentaContableEdt = ExpandsDotCode(rows.Add({accountLabel, QStringLiteral("CTACBLE"), 12}).Edit(), c, QStringLiteral("CTACBLE"));
    FormaPagoCombo = new DBLookupCombo(cont);
    FormaPagoCombo->SetDataSource(c);
    FormaPagoCombo->SetDataField(QStringLiteral("FPAGO"));
    FormaPagoCombo->SetLookup(Dm.FormaPagoAux, QStringLiteral("CODIGO"), QStringLiteral("DESC"));
    FormaPagoCombo->setMinimumWidth(220);
    rows.AddWidget(QStringLiteral("Forma de Pago "), FormaPagoCombo);
    // The caller's own rows go below the form of payment, in the same group; an empty function
    // adds none.
    if (more)
        more(rows);
    row->addWidget(cont);

    auto *iban = new QGroupBox(bankCaption, w);
    auto *il = new QVBoxLayout(iban);
    CuentaBancaria = new BankAccountBox(c, m_setup.bankAccount, BankAccountBox::Check::Account, iban);
    CuentaBancaria->CheckOnlyWhenFilled();
    il->addWidget(CuentaBancaria);
    row->addWidget(iban);
    row->addStretch();
    return w;
}

QWidget *ThirdPartyCard::Extracto(const QList<GridColumn> &more)
{
    auto *w = new QWidget(this);
    auto *lay = new QVBoxLayout(w);
    ExtractoGrd = new DBGrid(w);
    ExtractoGrd->SetDataSource(Dm.Saldos);
    QList<GridColumn> cols = GridColumns({{"POS", 4, "POS"},
                                          {"DATAFAC", 12, "FECHA"},
                                          {"CONCEPTO", 50, "Descripción Asiento"},
                                          {"DEBSAL", 0, "Importe Debe"},
                                          {"HABSAL", 0, "Importe Haber"}});
    // The indices are places in the list just above, DEBSAL and HABSAL. They move if a column is
    // put before them, and they are used before the caller's columns are joined on.
    cols[3].footerSum = true;
    cols[4].footerSum = true;
    ExtractoGrd->SetDesignColumns(ExistingColumns(cols + more, Dm.Saldos));
    ExtractoGrd->SetReadOnly(true);
    ExtractoGrd->SetShowFooter(true);
    lay->addWidget(ExtractoGrd, 1);
    auto *saldos = new QHBoxLayout;
    // CodigoEdtChange fills these two boxes when they exist, so a card built without this page
    // works too.
    SaldoAnteriorEdt = new QLineEdit(w);
    SaldoActualEdt = new QLineEdit(w);
    for (QLineEdit *e : {SaldoAnteriorEdt, SaldoActualEdt}) {
        e->setReadOnly(true);
        e->setAlignment(Qt::AlignRight);
        e->setFixedWidth(130);
    }
    saldos->addWidget(new QLabel(QStringLiteral("Saldo Anterior ...."), w));
    saldos->addWidget(SaldoAnteriorEdt);
    saldos->addSpacing(20);
    saldos->addWidget(new QLabel(QStringLiteral("Saldo Actual ...."), w));
    saldos->addWidget(SaldoActualEdt);
    saldos->addStretch();
    lay->addLayout(saldos);
    return w;
}

QWidget *ThirdPartyCard::PaginaNotas()
{
    return widgets::FieldControl(Card, QStringLiteral("OBSERVAC"), 0, this);
}

// The bar is optional: Finish places it under the tabs when it has been made. The two methods that
// follow add to it and do not test for it.
QToolBar *ThirdPartyCard::BarraInferior()
{
    ToolBar = new QToolBar(this);
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    return ToolBar;
}

void ThirdPartyCard::AddOrderChooser(const QList<QPair<QString, QString>> &orders)
{
    ToolBar->addWidget(new QLabel(QStringLiteral(" Criterio de Ordenación "), ToolBar));
    OrdenCombo = new QComboBox(ToolBar);
    // Each entry carries the name of the index it stands for as its data; the caption is only
    // shown.
    for (const auto &[caption, tag] : orders)
        OrdenCombo->addItem(caption, tag);
    ToolBar->addWidget(OrdenCombo);
    // Connected after the entries are in, because adding the first one makes it current and would
    // already change the index.
    connect(OrdenCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        const QString tag = OrdenCombo->itemData(i).toString();
        RunDataAction([&] {
            // Leaves edit state before the order changes, as the moves in the address bar do.
            Card->checkBrowseMode();
            Card->setIndexName(tag);
        });
    });
}

QAction *ThirdPartyCard::AddCloseAction()
{
    QAction *cerrar = ToolBar->addAction(widgets::ThemeIcon(QStringLiteral("window-close"), QStyle::SP_DialogCloseButton),
                                         QStringLiteral("Cerrar"));
    cerrar->setToolTip(QStringLiteral("Cerrar la ventana Activa"));
    connect(cerrar, &QAction::triggered, m_mant, &widgets::MaintenanceWindow::Close);
    return cerrar;
}

// Comes last: it uses the boxes made by Header and places the bar only if BarraInferior has run.
void ThirdPartyCard::Finish()
{
    QVBoxLayout *body = m_mant->Body();
    body->addLayout(m_header.Grid());
    body->addWidget(Paginas, 1);
    if (ToolBar)
        body->addWidget(ToolBar);
    BarraEstado = new BarraEstadoDatos(Card, this);
    m_mant->SetStatusBar(BarraEstado);
    // The boxes to focus can be filled in only now, once Header has made them; SetSearch then
    // receives the completed options.
    m_setup.search.focusFound = NombreEdt;
    m_setup.search.focusNotFound = CodigoEdt;
    m_mant->SetSearch(m_setup.search);
    connect(CodigoEdt, &QLineEdit::editingFinished, this, [this] { CodigoEdtExit(); });
    connect(Card, &data::Dataset::changed, this, [this](data::Dataset::Change ch) {
        // A change of state alone leaves the same record on show, so there is nothing to reload.
        if (ch == data::Dataset::Change::State)
            return;
        const QString code = Card->active() && !Card->isEmpty() ? Card->fieldByName(QStringLiteral("CODI")).asString() : QString();
        // Compares with the code last shown: a notice that leaves it at 12 reloads nothing, a move
        // to 13 does. With refreshOnEveryMove an unchanged code reloads as well, except on a
        // Record change.
        if (code != m_codigoMostrado || (m_setup.refreshOnEveryMove && ch != data::Dataset::Change::Record))
            CodigoEdtChange();
    });
    SetDataSource(Card);
    // Pending edits are offered in the order added, so the card comes before its addresses, and a
    // refusal on the card ends the questions there.
    AddEditDataset(Card);
    AddEditDataset(Addresses);
    SearchHandler = [this] { BuscaBtnClick(); };
    // An empty table starts on a new row; it gets its code when the code box is left.
    RunDataAction([this] {
        if (Card->state() == data::DatasetState::Browse && Card->isEmpty())
            Card->append();
    });
    // The current record was there before the signal was connected, so its balances and status are
    // loaded by a direct call.
    CodigoEdtChange();
}

// Brings what depends on the current code up to date: the balances of its account for the current
// year, and the status bar. A closed or empty Card counts as an empty code.
void ThirdPartyCard::CodigoEdtChange()
{
    HourglassGuard wait;
    data::Dataset &c = *Card;
    const QString code = c.active() && !c.isEmpty() ? c.fieldByName(QStringLiteral("CODI")).asString() : QString();
    // Stored before the load, so that a notice from Card meanwhile finds the code already noted as
    // shown.
    m_codigoMostrado = code;
    // A card without a ledger account (a worker's) has no balances to show.
    if (!m_setup.accountKind.isEmpty()) {
        RunDataAction([&] { m_saldos = core::CargaSaldosCuenta(Dm, m_setup.accountKind, code, QDate::currentDate().year()); });
        if (SaldoAnteriorEdt)
            SaldoAnteriorEdt->setText(m_saldos.anterior.toString());
        // The current balance is worked out by m_saldos from what was just loaded, so it is read
        // after the load.
        if (SaldoActualEdt)
            SaldoActualEdt->setText(m_saldos.actual().toString());
    }
    BarraEstado->Actualiza();
}

// Reached on Return or when the box loses the focus. A code already typed is kept, and without an
// emptyCode function a blank box stays blank.
void ThirdPartyCard::CodigoEdtExit()
{
    if (!CodigoEdt->text().trimmed().isEmpty() || !m_setup.emptyCode)
        return;
    // The code proposed is a default of the new row, not something the user typed: New on a
    // card left untouched gives the row up instead of storing a blank record.
    RunDataAction([this] {
        // Has to live until emptyCode returns: what is written to the row while it exists counts
        // as proposed.
        data::Dataset::Proposal proposal(*Card);
        // The function gets the field itself, so it writes the code there instead of returning it.
        m_setup.emptyCode(Card->fieldByName(QStringLiteral("CODI")));
    });
}

// The button in the header and the navigation bar's SearchHandler both come through here.
void ThirdPartyCard::BuscaBtnClick()
{
    m_mant->Search();
}

void ThirdPartyCard::CheckCifClick()
{
    // Takes the text from the box and not from the field, so a number just typed is checked as it
    // stands.
    RunDataAction([this] { core::CorrigeNIF(*Card, QStringLiteral("CIF"), CifEdt->text()); });
}

void ThirdPartyCard::VerificaCCCClick()
{
    CuentaBancaria->Verifica();
}

// Writes the label that the Setup's function makes from the record. Without that function, or with
// no record, nothing happens.
void ThirdPartyCard::GenerarEtiqueta1Click()
{
    if (!widgets::Require(this, data::Operacion::Modificar))
        return;
    data::Dataset &c = *Card;
    if (c.isEmpty() || !m_setup.label)
        return;
    // A blank label is filled at once. One with text is replaced only if askBeforeRelabelling is
    // set and the user agrees; without that setting it is kept and no question appears.
    if (!c.fieldByName(QStringLiteral("ETIQUETA")).asString().trimmed().isEmpty()
        && (!m_setup.askBeforeRelabelling
            || !data::prompt().confirm(QStringLiteral("La etiqueta no está vacia. \r\n¿ Desea regenerala ?"))))
        return;
    RunDataAction([&] {
        // An edit already under way is continued, so the label is made from its unsaved values and
        // the post stores them together with it.
        if (!c.editing())
            c.edit();
        c.fieldByName(QStringLiteral("ETIQUETA")).setAsString(m_setup.label(c));
        c.post();
    });
}

// Empties the ETIQUETA field and keeps the record, yet it asks for the right to delete. The post
// also stores other edits pending on the card.
void ThirdPartyCard::BorrarEtiqueta1Click()
{
    if (!widgets::Require(this, data::Operacion::Borrar))
        return;
    data::Dataset &c = *Card;
    if (c.isEmpty())
        return;
    RunDataAction([&] {
        if (!c.editing())
            c.edit();
        c.fieldByName(QStringLiteral("ETIQUETA")).setAsString(QString());
        c.post();
    });
}

void ThirdPartyCard::AbreCorreo(DBEdit *edit)
{
    const QString link = core::EnlaceCorreo(edit->text());
    const auto *open = m_setup.openLink;
    // The tests run from left to right, so the opener is called only with a link present, a
    // non-null pointer and a function set. A beep covers these cases and an opener that returns
    // false.
    if (link.isEmpty() || !open || !*open || !(*open)(QUrl(link)))
        QApplication::beep();
}

// Works as AbreCorreo does, on the web box and with EnlaceWeb making the link from its text.
void ThirdPartyCard::AbreWeb()
{
    const QString link = core::EnlaceWeb(UrlEdt->text());
    const auto *open = m_setup.openLink;
    if (link.isEmpty() || !open || !*open || !(*open)(QUrl(link)))
        QApplication::beep();
}
