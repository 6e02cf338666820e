/*
 * Shows and edits one subcontract row of a works in a modal dialog, and creates or opens its RTF
 * contract. The dialog edits the shared SubCont table directly: a FormBinding moves values between
 * the boxes and the current row, and edits stay pending until they are posted or cancelled. The
 * contract path is kept outside that binding, so the handlers carry it between its box and
 * CONTRATO themselves. Searches, the save dialog and the opening of documents go through
 * replaceable static functions, where an empty result from a chooser means nothing was chosen.
 */
#include "works/ui/TFrmFichaSubcontrata.h"

#include "core/PimbrelData.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "data/Connection.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DateEdit.h"
#include "widgets/FormBinding.h"
#include "widgets/LookupDialog.h"
#include "works/ContratoSubcontrata.h"
#include "works/TDMObra.h"

#include <QCloseEvent>
#include <QDateEdit>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QToolButton>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// Sizes the box by the width of "X" in its font. The maximum is the full width and the minimum is
// capped at 420 pixels: if an X takes 8 pixels, 60 characters give a maximum of 496 and a minimum
// of 420, while 6 characters give 64 for both, a fixed width.
QLineEdit *edit(QWidget *parent, const char *name, int chars)
{
    auto *e = new QLineEdit(parent);
    e->setObjectName(QLatin1String(name));
    const int w = e->fontMetrics().horizontalAdvance(QLatin1Char('X')) * chars + 16;
    e->setMinimumWidth(std::min(w, 420));
    e->setMaximumWidth(w);
    return e;
}

// Uses the theme's icon, or the style's standard one where the theme has none. Without a focus
// policy, a click leaves the keyboard focus in the box being typed in.
QToolButton *boton(QWidget *parent, const char *icon, QStyle::StandardPixmap fallback, const QString &hint)
{
    auto *b = new QToolButton(parent);
    b->setIcon(QIcon::fromTheme(QLatin1String(icon), parent->style()->standardIcon(fallback)));
    b->setToolTip(hint);
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace

// The description serves as both key and result, because TIPO stores the speciality's text and not
// a code. A missing table gives the same empty string as a search without a choice.
std::function<QString(TDMGeneral &, QWidget *)> TFrmFichaSubcontrata::EligeEspecialidad = [](TDMGeneral &dm, QWidget *parent) {
    if (!dm.Categorias)
        return QString();
    GridColumn c(QStringLiteral("DESCRIP"), 40);
    c.title = QStringLiteral("DESCRIPCION");
    const QVariant v = BuscaCodigo(parent, QStringLiteral("Búsqueda de Categorias..."), *dm.Categorias, {c},
                                   QStringLiteral("DESCRIP"), QStringLiteral("DESCRIP"));
    return v.isValid() ? v.toString().trimmed() : QString();
};
// Searches the auxiliary suppliers table when there is one, otherwise the main one. BuscaProvClick
// makes the same choice of table to find the name, so the two must stay in step.
std::function<QString(TDMGeneral &, QWidget *)> TFrmFichaSubcontrata::EligeProveedor = [](TDMGeneral &dm, QWidget *parent) {
    data::Table *prov = dm.ProveedoresAux ? dm.ProveedoresAux : dm.Proveedores;
    if (!prov)
        return QString();
    const QVariant v = BuscaCodigo(parent, QStringLiteral("Búsqueda de Proveedores"), *prov,
                                   {GridColumn(QStringLiteral("CODI"), 6), GridColumn(QStringLiteral("NOM"), 45)},
                                   QStringLiteral("CODI"), QStringLiteral("NOM"));
    return v.isValid() ? v.toString().trimmed() : QString();
};
std::function<QString(const QString &, QWidget *)> TFrmFichaSubcontrata::GuardarComo = [](const QString &sugerido, QWidget *parent) {
    return QFileDialog::getSaveFileName(parent, QStringLiteral("Guardar Contrato como..."), sugerido,
                                        QStringLiteral("Documento RTF (*.rtf)"));
};
// The path is made absolute first, since a file URL built from a relative path would not identify
// the document.
std::function<bool(const QString &)> TFrmFichaSubcontrata::AbreDocumento = [](const QString &path) {
    return QDesktopServices::openUrl(QUrl::fromLocalFile(QFileInfo(path).absoluteFilePath()));
};

TFrmFichaSubcontrata::TFrmFichaSubcontrata(TDMGeneral &general, TDMObra &dm, QWidget *parent)
    : QDialog(parent), DMObra(&dm), m_general(general)
{
    setWindowTitle(QStringLiteral("Ficha de Subcontrata en obra"));
    setObjectName(QStringLiteral("FrmFichaSubcontrata"));

    TIPO = edit(this, "TIPO", 40);
    TIPO->installEventFilter(this);
    BuscaTipoBtn = boton(this, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Categorias (F3)"));
    auto *grupo = new QGroupBox(QStringLiteral(" Datos de Subcontrata Asignada "), this);
    CODI = edit(grupo, "CODI", 6);
    CODI->installEventFilter(this);
    BuscaProvBtn = boton(grupo, "edit-find", QStyle::SP_FileDialogContentsView, QStringLiteral("Búsqueda de Proveedores (F3)"));
    NOMBRE = edit(grupo, "NOMBRE", 45);
    FECCONT = new DateEdit(grupo);
    FECCONT->setDisplayFormat(QStringLiteral("dd/MM/yyyy"));
    FECCONT->setCalendarPopup(true);
    // Qt shows this text in place of the minimum date, so 01/01/1800 appears as a blank box.
    FECCONT->setSpecialValueText(QStringLiteral(" "));
    FECCONT->setMinimumDate(QDate(1800, 1, 1));
    ContratoEdt = edit(grupo, "ContratoEdt", 50);
    AbrirContratoBtn = boton(grupo, "document-open", QStyle::SP_DialogOpenButton, QStringLiteral("Abrir el contrato"));
    IMPCONT = edit(grupo, "IMPCONT", 16);
    IMPCONT->setAlignment(Qt::AlignRight);
    OBJETOCONT = edit(grupo, "OBJETOCONT", 60);
    NUMPRE = edit(grupo, "NUMPRE", 6);

    // Puts a box and its optional button on one row. The holder starts without a parent and gets
    // one when the form layout takes it; the stretch keeps both widgets to the left.
    auto fila = [](QWidget *a, QWidget *b) {
        auto *w = new QWidget;
        auto *l = new QHBoxLayout(w);
        l->setContentsMargins(0, 0, 0, 0);
        l->addWidget(a);
        if (b)
            l->addWidget(b);
        l->addStretch(1);
        return w;
    };
    auto *gf = new QFormLayout(grupo);
    gf->setFieldGrowthPolicy(QFormLayout::FieldsStayAtSizeHint);
    gf->addRow(QStringLiteral("Proveedor "), fila(CODI, BuscaProvBtn));
    gf->addRow(QStringLiteral("Nombre "), NOMBRE);
    gf->addRow(QStringLiteral("Fecha Contrata "), FECCONT);
    gf->addRow(QStringLiteral("Contrato "), fila(ContratoEdt, AbrirContratoBtn));
    gf->addRow(QStringLiteral("Importe Contrato"), IMPCONT);
    gf->addRow(QStringLiteral("Objeto Contrato"), OBJETOCONT);
    gf->addRow(QStringLiteral("Número de Presupuesto"), NUMPRE);

    PrimeroBtn = boton(this, "go-first", QStyle::SP_MediaSkipBackward, QStringLiteral("Primero"));
    AnteriorBtn = boton(this, "go-previous", QStyle::SP_MediaSeekBackward, QStringLiteral("Anterior"));
    SiguienteBtn = boton(this, "go-next", QStyle::SP_MediaSeekForward, QStringLiteral("Siguiente"));
    UltimoBtn = boton(this, "go-last", QStyle::SP_MediaSkipForward, QStringLiteral("Último"));
    AceptarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    CancelarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    ContratoBtn = new QPushButton(QIcon::fromTheme(QStringLiteral("x-office-document"), style()->standardIcon(QStyle::SP_FileIcon)),
                                  QStringLiteral("Contrato"), this);
    Estado = new QStatusBar(this);
    Estado->setSizeGripEnabled(false);

    auto *tipo = new QFormLayout;
    tipo->addRow(QStringLiteral("Especialidad : "), fila(TIPO, BuscaTipoBtn));
    auto *botones = new QHBoxLayout;
    for (QToolButton *b : {PrimeroBtn, AnteriorBtn, SiguienteBtn, UltimoBtn})
        botones->addWidget(b);
    botones->addStretch(1);
    botones->addWidget(ContratoBtn);
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(tipo);
    lay->addWidget(grupo);
    lay->addLayout(botones);
    lay->addWidget(Estado);

    // The table is dereferenced unchecked, so the caller must have made sure that SubCont exists,
    // as MuestraFichaSubcontrata does.
    data::Table &sub = *dm.SubCont;
    m_form = new FormBinding(&sub, this);
    // CONTRATO is left out of the binding: FilaCambiada reads it into its box, and AceptarBtnClick
    // writes it back.
    m_form->bind(QStringLiteral("TIPO"), TIPO)
        .bind(QStringLiteral("CODI"), CODI)
        .bind(QStringLiteral("NOMBRE"), NOMBRE)
        .bind(QStringLiteral("FECCONT"), FECCONT)
        .bind(QStringLiteral("IMPCONT"), IMPCONT)
        .bind(QStringLiteral("OBJETOCONT"), OBJETOCONT)
        .bind(QStringLiteral("NUMPRE"), NUMPRE);
    connect(m_form, &FormBinding::loaded, this, &TFrmFichaSubcontrata::FilaCambiada);
    m_form->Load();

    connect(BuscaTipoBtn, &QToolButton::clicked, this, &TFrmFichaSubcontrata::BuscaTipoClick);
    connect(BuscaProvBtn, &QToolButton::clicked, this, &TFrmFichaSubcontrata::BuscaProvClick);
    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmFichaSubcontrata::AceptarBtnClick);
    connect(CancelarBtn, &QPushButton::clicked, this, &TFrmFichaSubcontrata::CancelarBtnClick);
    connect(ContratoBtn, &QPushButton::clicked, this, [this] { RunDataAction([this] { ContratoBtnClick(); }); });
    connect(AbrirContratoBtn, &QToolButton::clicked, this, &TFrmFichaSubcontrata::AbrirContratoClick);
    // textEdited fires for typing but not for setText, so code that fills this box has to set the
    // button's state itself, as FilaCambiada and ContratoBtnClick do.
    connect(ContratoEdt, &QLineEdit::textEdited, this,
            [this](const QString &t) { AbrirContratoBtn->setEnabled(works::DocumentoAbrible(t)); });
    // The amount is typed with a decimal comma.
    connect(IMPCONT, &QLineEdit::textEdited, this, [this](const QString &t) {
        // One character replaces another, so the saved cursor position stays valid: "12.5" with
        // the cursor at 3 becomes "12,5", still at 3. It has to be restored because setText moves
        // the cursor to the end. setText doesn't emit textEdited either, so this handler isn't
        // entered again.
        if (t.contains(QLatin1Char('.'))) {
            const int pos = IMPCONT->cursorPosition();
            IMPCONT->setText(QString(t).replace(QLatin1Char('.'), QLatin1Char(',')));
            IMPCONT->setCursorPosition(pos);
        }
    });
    // Shared path of the four navigation buttons, which differ just in the dataset method they
    // pass. checkBrowseMode comes before the step so that the pending state of the row is dealt
    // with before the cursor leaves it.
    auto mueve = [this](void (data::Dataset::*paso)()) {
        RunDataAction([this, paso] {
            data::Table &s = *DMObra->SubCont;
            s.checkBrowseMode();
            (s.*paso)();
        });
    };
    connect(PrimeroBtn, &QToolButton::clicked, this, [mueve] { mueve(&data::Dataset::first); });
    connect(AnteriorBtn, &QToolButton::clicked, this, [mueve] { mueve(&data::Dataset::prior); });
    connect(SiguienteBtn, &QToolButton::clicked, this, [mueve] { mueve(&data::Dataset::next); });
    connect(UltimoBtn, &QToolButton::clicked, this, [mueve] { mueve(&data::Dataset::last); });
    // Sets the status line, contract box and open button for the first row shown, without
    // depending on the signal from Load.
    FilaCambiada();
}

TFrmFichaSubcontrata::~TFrmFichaSubcontrata() = default;

// Brings the parts outside the binding into line with the current row: the record counter, the
// contract path and its open button.
void TFrmFichaSubcontrata::FilaCambiada()
{
    if (!DMObra)
        return;
    data::Table &s = *DMObra->SubCont;
    const int total = s.active() ? s.recordCount() : 0;
    // A row being inserted isn't counted yet, so it is numbered after the last: with 3 rows the
    // message reads "Registro 4 de 4", against "Registro 2 de 3" on the second row. An inactive
    // table gives "Registro 1 de 1".
    const int pos = s.active() && s.state() != data::DatasetState::Insert ? s.position() : total + 1;
    Estado->showMessage(QStringLiteral("Registro %1 de %2").arg(pos).arg(std::max(total, pos)));
    const QString contrato = s.active() && !s.isEmpty() ? s["CONTRATO"].asString().trimmed() : QString();
    // While the row is being edited, a path already in the box is kept, because it may have been
    // typed and not yet written to CONTRATO; reloading would lose it. Outside an edit the row's
    // value wins.
    if (!s.editing() || ContratoEdt->text().isEmpty())
        ContratoEdt->setText(contrato);
    AbrirContratoBtn->setEnabled(!ContratoEdt->text().trimmed().isEmpty());
}

void TFrmFichaSubcontrata::BuscaTipoClick()
{
    // An unset chooser counts as no choice; calling an empty std::function would throw.
    const QString tipo = EligeEspecialidad ? EligeEspecialidad(m_general, this) : QString();
    if (tipo.isEmpty())
        return;
    RunDataAction([&] {
        // Store comes before the assignment because TIPO is bound too: stored afterwards, the old
        // text in the box would overwrite the chosen speciality.
        m_form->Store();
        data::Table &s = *DMObra->SubCont;
        if (!s.editing())
            s.edit();
        s.fieldByName(QStringLiteral("TIPO")).setAsString(tipo);
    });
}

// Writes the chosen supplier's code and name together, so that the two fields agree. The search
// button and F3 on CODI both end here.
void TFrmFichaSubcontrata::BuscaProvClick()
{
    const QString codi = EligeProveedor ? EligeProveedor(m_general, this) : QString();
    if (codi.isEmpty())
        return;
    data::Table *prov = m_general.ProveedoresAux ? m_general.ProveedoresAux : m_general.Proveedores;
    // With no suppliers table the name is an invalid QVariant, which becomes an empty NOMBRE.
    const QVariant nom = prov ? prov->lookup(QStringLiteral("CODI"), {codi}, QStringLiteral("NOM")) : QVariant();
    RunDataAction([&] {
        // As with the speciality, typed values are stored first so that the chosen code and name
        // are the last ones written.
        m_form->Store();
        data::Table &s = *DMObra->SubCont;
        if (!s.editing())
            s.edit();
        s.fieldByName(QStringLiteral("CODI")).setAsString(codi);
        s.fieldByName(QStringLiteral("NOMBRE")).setAsString(nom.toString().trimmed());
    });
}

// Stores the bound boxes, adds the contract path and posts. The dialog closes only if the whole
// action succeeds; otherwise it stays open with the user's entries.
void TFrmFichaSubcontrata::AceptarBtnClick()
{
    const bool ok = RunDataAction([this] {
        data::Table &s = *DMObra->SubCont;
        m_form->Store();
        // Compared without surrounding blanks, so an unchanged path doesn't put the row into edit
        // just to be posted.
        if (s["CONTRATO"].asString().trimmed() != ContratoEdt->text().trimmed()) {
            if (!s.editing())
                s.edit();
            s.fieldByName(QStringLiteral("CONTRATO")).setAsString(ContratoEdt->text().trimmed());
        }
        if (s.editing())
            s.post();
    });
    if (ok)
        accept();
}

void TFrmFichaSubcontrata::CancelarBtnClick()
{
    // The pending edit is dropped before the dialog is rejected, so closeEvent has no open edit to
    // ask about. Load then puts the row's own values back in the boxes.
    data::Table &s = *DMObra->SubCont;
    if (s.editing())
        s.cancel();
    m_form->Load();
    reject();
}

void TFrmFichaSubcontrata::AbrirContratoClick()
{
    const QString path = ContratoEdt->text().trimmed();
    // Only a document that is there and of a known kind goes to the desktop's program.
    if (!works::DocumentoAbrible(path)) {
        data::prompt().error(QStringLiteral("No se puede abrir el fichero ") + path, data::caption::Error);
        return;
    }
    if (AbreDocumento)
        AbreDocumento(path);
}

// Opens the contract if the box already has a path, otherwise generates one from the template. To
// generate another, the box must be emptied first.
void TFrmFichaSubcontrata::ContratoBtnClick()
{
    TDMObra &dm = *DMObra;
    data::Table &s = *dm.SubCont;
    // The generator reads the table and not the boxes, so typed values must be in the row before
    // it runs.
    m_form->Store();
    if (TIPO->text().trimmed().isEmpty() || CODI->text().trimmed().isEmpty()) {
        data::prompt().warn(QStringLiteral("No se ha seleccionado ningún proveedor o no tiene Espcialidad descrita. No se "
                                           "puede crear el contrato Tipo"),
                            data::caption::Aviso);
        return;
    }
    if (!ContratoEdt->text().trimmed().isEmpty()) {
        AbrirContratoClick();
        return;
    }
    data::Table *prov = m_general.Proveedores;
    if (!prov)
        return;
    const QString codi = CODI->text().trimmed();
    // The range applies to the index fields, so the CODI index is set first. The range leaves this
    // supplier as the table's row for the name below and for the generator.
    prov->setIndexFieldNames(QStringLiteral("CODI"));
    prov->setRange({codi});
    // Cancels the range on leaving the method by whatever way, including a cancelled save dialog
    // or an exception. Otherwise the shared suppliers table would stay narrowed to one code.
    struct QuitaRango {
        data::Table *t;
        ~QuitaRango() { t->cancelRange(); }
    } quita{prov};
    // When no supplier has this code, the name typed on the card names the file.
    const QString nom = prov->isEmpty() ? NOMBRE->text().trimmed() : (*prov)["NOM"].asString().trimmed();

    const QString plantilla = core::AddBackslash(m_general.CarpetaObras) + QStringLiteral("Plantillas/Contrato SubContrata.rtf");
    const QString fichero = works::NombreFicheroSeguro(nom) + QStringLiteral(".rtf");
    // The works' DOCS folder decides the destination. If it is set and exists or can be created,
    // the contract goes there; if it can't be created, the user picks a place, and cancelling ends
    // without changes to the contract. With DOCS empty, the file goes to the works' database
    // folder.
    const QString docs =
        dm.FitObra->active() && !dm.FitObra->isEmpty() ? (*dm.FitObra)["DOCS"].asString().trimmed() : QString();
    QString salida;
    if (!docs.isEmpty()) {
        if (QDir().mkpath(docs))
            salida = QDir(docs).filePath(fichero);
        else {
            salida = GuardarComo ? GuardarComo(QDir(docs).filePath(fichero), this) : QString();
            if (salida.isEmpty())
                return;
            // A name typed without the extension gets it, so "Contrato1" becomes "Contrato1.rtf",
            // while "Contrato1.RTF" is left alone.
            if (!salida.endsWith(QStringLiteral(".rtf"), Qt::CaseInsensitive))
                salida += QStringLiteral(".rtf");
        }
    } else {
        salida = QDir(dm.DBObra->folder()).filePath(fichero);
    }
    works::DatosContrato datos;
    datos.plantilla = plantilla;
    datos.salida = salida;
    datos.especialidad = TIPO->text().trimmed();
    datos.datasets = {{QStringLiteral("Proveedores"), prov},
                      {QStringLiteral("FitObra"), dm.FitObra},
                      {QStringLiteral("SubCont"), &s},
                      {QStringLiteral("Configuracion"), m_general.Configuracion}};
    // Runs before the path is recorded, so an exception here leaves CONTRATO as it was.
    works::GeneraContrato(datos);
    if (!s.editing())
        s.edit();
    s.fieldByName(QStringLiteral("CONTRATO")).setAsString(salida);
    // The box must follow the field: AceptarBtnClick copies the box over CONTRATO when they
    // differ, and a box left empty would erase the new path. The row is still in edit, so the path
    // is saved on accepting.
    ContratoEdt->setText(salida);
    AbrirContratoBtn->setEnabled(true);
}

// With an edit pending, the boxes are stored first so the confirmation deals with what is on
// screen. If it returns false, the close is ignored and the dialog stays open.
void TFrmFichaSubcontrata::closeEvent(QCloseEvent *e)
{
    if (DMObra && DMObra->SubCont->editing()) {
        m_form->Store();
        if (!core::ConfirmSaveChanges(*DMObra->SubCont)) {
            e->ignore();
            return;
        }
    }
    QDialog::closeEvent(e);
}

void TFrmFichaSubcontrata::keyPressEvent(QKeyEvent *e)
{
    // QDialog's own Escape handling rejects directly; close() goes through closeEvent, where
    // pending changes are confirmed.
    if (e->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QDialog::keyPressEvent(e);
}

// F3 in the speciality or supplier box does the same as its search button. Returning true consumes
// the key.
bool TFrmFichaSubcontrata::eventFilter(QObject *o, QEvent *e)
{
    if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent *>(e)->key() == Qt::Key_F3) {
        if (o == TIPO) {
            BuscaTipoClick();
            return true;
        }
        if (o == CODI) {
            BuscaProvClick();
            return true;
        }
    }
    return QDialog::eventFilter(o, e);
}

void MuestraFichaSubcontrata(TDMGeneral &general, TDMObra &dm, QWidget *parent)
{
    // Without an open subcontracts table nothing is shown; the constructor relies on this check.
    // The card opens on the table's current row, so the caller positions it or starts the insert
    // beforehand.
    if (!dm.SubCont || !dm.SubCont->active())
        return;
    TFrmFichaSubcontrata f(general, dm, parent);
    f.exec();
}
