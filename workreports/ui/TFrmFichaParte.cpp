/*
 * A modal dialog edits the current DataParte record through data-bound boxes, next to three
 * read-only texts taken from Partes. The constructor makes sure there is a record to edit, so the
 * boxes work on the shared dataset and the dialog keeps no copy of the values. Accepting and
 * rejecting both end in done(), which posts or cancels what is pending. The client search is the
 * other way in for data: it passes the chosen code to FichaParteDesdeCliente, which works on the
 * same TDMGeneral.
 */
#include "workreports/ui/TFrmFichaParte.h"

#include "core/Enlaces.h"
#include "core/TDMGeneral.h"
#include "core/ui/CamposFicha.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBText.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "workreports/ReglasVentanaPartes.h"

#include <QApplication>
#include <QDesktopServices>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

// May be left empty: EMailBtnClick tests it first, because calling an empty std::function throws.
// A false result makes the button beep.
std::function<bool(const QUrl &)> TFrmFichaParte::AbrirUrl = [](const QUrl &url) { return QDesktopServices::openUrl(url); };

TFrmFichaParte::TFrmFichaParte(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmFichaParte"));
    setWindowTitle(QStringLiteral("Datos del Parte de Trabajo"));
    data::Table *card = dm.DataParte;
    // The boxes need a record to write to. The editing() test keeps a row that is already being
    // inserted from getting a second append.
    RunDataAction([&] {
        if (card->isEmpty() && !card->editing())
            card->append();
    });
    auto texto = [this](data::Dataset *ds, const char *f) {
        auto *t = new DBText(this);
        t->SetDataSource(ds);
        t->SetDataField(QLatin1String(f));
        t->setFrameShape(QFrame::StyledPanel);
        return t;
    };
    NUMP = texto(dm.Partes, "NOBRA");
    DENOM = texto(dm.Partes, "DENOMIN");
    DATAP = texto(dm.Partes, "DATA");
    auto edit = [&](const char *f) { return CampoEdit(card, QLatin1String(f), 0, this); };
    NOM1 = edit("NOM1");
    NOM2 = edit("NOM2");
    NIF1 = edit("NIF1");
    NIF2 = edit("NIF2");
    DIR = edit("DIR");
    CP = edit("CP");
    POBLACIO = edit("POBLACIO");
    TELEF1 = edit("TELEF1");
    TELEF2 = edit("TELEF2");
    EMAIL = CampoEdit(card, QStringLiteral("EMAIL"), 50, this);
    OBRA = CampoEdit(card, QStringLiteral("OBRA"), 50, this);
    EMPLA = CampoEdit(card, QStringLiteral("EMPLA"), 50, this);
    TERM = edit("TERM");
    EMailBtn = new QToolButton(this);
    EMailBtn->setIcon(IconoTema(QStringLiteral("mail-send"), QStyle::SP_CommandLink));
    EMailBtn->setToolTip(QStringLiteral("Enviar un correo a esta dirección"));
    BuscaClientesBtn = new QToolButton(this);
    BuscaClientesBtn->setIcon(IconoTema(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    BuscaClientesBtn->setToolTip(QStringLiteral("Búsqueda de datos en el fichero de Clientes..."));
    BitBtn1 = new QPushButton(IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    BitBtn1->setDefault(true);

    DatosPanel = new QWidget(this);
    auto *g = new QGridLayout(DatosPanel);
    g->setContentsMargins(0, 0, 0, 0);
    int r = 0;
    // The row number advances in the last call, so label and box share a row: NOM1 lands on row 0,
    // NOM2 on row 1. The boxes are created as children of the dialog, but Qt moves them into
    // DatosPanel when h joins its grid; that is why disabling DatosPanel disables them all.
    auto fila = [&](const QString &label, QWidget *w, QWidget *extra = nullptr) {
        g->addWidget(Etiqueta(label, w, this), r, 0);
        auto *h = new QHBoxLayout;
        h->addWidget(w);
        if (extra)
            h->addWidget(extra);
        h->addStretch();
        g->addLayout(h, r++, 1);
    };
    auto *cab = new QHBoxLayout;
    cab->addWidget(NUMP);
    cab->addWidget(DENOM, 1);
    cab->addWidget(DATAP);
    fila(QStringLiteral("CLIENTE "), NOM1, BuscaClientesBtn);
    fila(QString(), NOM2);
    fila(QStringLiteral("NIF  1"), NIF1);
    fila(QStringLiteral("NIF 2"), NIF2);
    fila(QStringLiteral("DIRECCION "), DIR);
    fila(QStringLiteral("C.P. "), CP);
    fila(QStringLiteral("POBLACION  "), POBLACIO);
    fila(QStringLiteral("TELEFONO 1 "), TELEF1);
    fila(QStringLiteral("TELEFONO 2"), TELEF2);
    fila(QStringLiteral("E-Mail "), EMAIL, EMailBtn);
    // OBRA, EMPLA and TERM become children of this group and not of DatosPanel, so disabling the
    // panel alone leaves them open to typing.
    auto *obra = DatosObra = new QGroupBox(QStringLiteral(" Datos de la Obra "), this);
    auto *og = new QGridLayout(obra);
    og->addWidget(Etiqueta(QStringLiteral("TIPO DE OBRA"), OBRA, obra), 0, 0);
    og->addWidget(OBRA, 0, 1);
    og->addWidget(Etiqueta(QStringLiteral("UBICACION"), EMPLA, obra), 1, 0);
    og->addWidget(EMPLA, 1, 1);
    og->addWidget(Etiqueta(QStringLiteral("T.M."), TERM, obra), 2, 0);
    og->addWidget(TERM, 2, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(BitBtn1);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(cab);
    lay->addWidget(DatosPanel);
    lay->addWidget(obra);
    lay->addLayout(botones);

    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);
    connect(BuscaClientesBtn, &QToolButton::clicked, this, [this] { BuscaClientesBtnClick(); });
    connect(EMailBtn, &QToolButton::clicked, this, [this] { EMailBtnClick(); });
    auto correo = [this] { EMailBtn->setEnabled(!core::EnlaceCorreo(EMAIL->text()).isEmpty()); };
    connect(EMAIL, &QLineEdit::textChanged, this, correo);
    // Run once by hand, since text already in the box before the connection was made gives no
    // signal.
    correo();
    NOM1->installEventFilter(this);
}

TFrmFichaParte::~TFrmFichaParte() = default;

void TFrmFichaParte::BuscaClientesBtnClick()
{
    // An invalid QVariant means that no client was chosen, and the card is then left untouched.
    const QVariant c = BuscaCodigo(this, QStringLiteral("Búsqueda de Clientes"), *m_dm.ClientesAux,
                                   GridColumns({{"NOM", 80, "NOM"}, {"CODI", 5, "CODI"}}), QStringLiteral("CODI"),
                                   QStringLiteral("NOM"), {}, {}, QStringLiteral("Filtro Avanzado sobre Clientes"));
    if (!c.isValid())
        return;
    RunDataAction([&] { workreports::FichaParteDesdeCliente(m_dm, c.toString()); });
}

void TFrmFichaParte::EMailBtnClick()
{
    // Only a well-formed mail address reaches the desktop, as a "mailto:" link.
    const QString enlace = core::EnlaceCorreo(EMAIL->text().trimmed());
    // The tests run from left to right, so nothing is opened without a link and a handler. Any of
    // the three failures ends in the same beep.
    if (enlace.isEmpty() || !AbrirUrl || !AbrirUrl(QUrl(enlace)))
        QApplication::beep();
}

void TFrmFichaParte::keyPressEvent(QKeyEvent *e)
{
    // F3 searches clients from the first name box alone. Other keys go on to QDialog, whose
    // handling of Esc rejects the dialog and so reaches done().
    if (e->key() == Qt::Key_F3 && NOM1->hasFocus()) {
        BuscaClientesBtnClick();
        return;
    }
    QDialog::keyPressEvent(e);
}

// QDialog sends accept(), reject() and the closing of the window through here, so this is the one
// place where the pending edit is settled.
void TFrmFichaParte::done(int r)
{
    // What is still in the focused box is taken before the card is stored or dropped.
    if (QWidget *w = focusWidget())
        w->clearFocus();
    RunDataAction([&] {
        data::Dataset &card = *m_dm.DataParte;
        if (!card.editing())
            return;
        // Acceptance is not enough to store: with DatosPanel disabled the edit is cancelled, which
        // also drops the row the constructor may have appended.
        if (r == QDialog::Accepted && DatosPanel->isEnabled())
            card.post();
        else
            card.cancel();
    });
    QDialog::done(r);
}
