/*
 * Asks for the data of a new works in a modal dialog and then creates it. The constructor builds
 * the form; two lists that share one index tie each subfolder box to its caption editor. Accepting
 * checks the answers, gathers them in m_datos and closes, and the caller copies them out through
 * Datos(). CreaObraNuevaConDialogo hands them first to the works creation and then to the
 * documents folder; a failure in the second step is shown but does not undo the first.
 */
#include "works/ui/TFrmCreaObra.h"

#include "core/PimbrelError.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/HourglassGuard.h"
#include "works/OpenWorks.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// The works name takes letters (the Spanish Ñ and Ç with them: the folder name drops those,
// the name keeps them), digits, "_" and the space as typed; any other typed character beeps
// and is dropped. Pasted text goes in whole: the folder name leaves out what a folder cannot
// hold.
class NombreObraTecleado : public QObject {
public:
    using QObject::QObject;

protected:
    // Returning true swallows the key before the line edit sees it; returning false lets it
    // through.
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() != QEvent::KeyPress)
            return QObject::eventFilter(watched, event);
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        // Keys that give no single printable character (arrows, Backspace, Return) and Ctrl or Alt
        // combinations pass untested; otherwise the user could neither move, delete nor paste with
        // the keyboard.
        if (typed.size() != 1 || !typed[0].isPrint() || (key->modifiers() & (Qt::ControlModifier | Qt::AltModifier)))
            return false;
        const QChar c = typed[0];
        // The ranges are plain ASCII on purpose of the test: isLetter() would also admit accented
        // vowels, so "É" beeps while "ñ" passes and is then put in upper case by the constructor's
        // textEdited handler.
        const bool allowed = (c >= QLatin1Char('A') && c <= QLatin1Char('Z')) || (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
                             || (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || c == QLatin1Char('_')
                             || c == QLatin1Char(' ') || QStringLiteral("ÑñÇç").contains(c);
        if (allowed)
            return false;
        QApplication::beep();
        return true;
    }
};

// Caption shown and code stored. The code travels as the combo item's data, so captions can change
// freely while AceptarBtnClick still reads "C" for "En Curso". The first row is the initial
// choice.
const char *const kEstados[][2] = {{"En Estudio", "E"}, {"Pendiente de Inicio", "N"}, {"En Curso", "C"},
                                    {"Finalizada", "F"}, {"No Aceptada", "R"}};

} // namespace

TFrmCreaObra::TFrmCreaObra(const QString &dataRoot, const QString &dirData, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmCreaObra"));
    setWindowTitle(QStringLiteral("Creación de una nueva obra"));

    NomCarpetaEdt = new QLineEdit(this);
    NomCarpetaEdt->setObjectName(QStringLiteral("NomCarpetaEdt"));
    NomCarpetaEdt->setMaxLength(45);
    // The filter is a child of the edit it watches, so both are freed together.
    NomCarpetaEdt->installEventFilter(new NombreObraTecleado(NomCarpetaEdt));
    NomCarpetaEdt->setMinimumWidth(NomCarpetaEdt->fontMetrics().horizontalAdvance(QLatin1Char('W')) * 30);
    // setText() does not emit textEdited, so the handler cannot call itself. It does send the
    // cursor to the end, hence the saved position: typing "x" after the "O" of "OBRA" leaves the
    // cursor at 2, setText() moves it to 5, and it is put back at 2.
    connect(NomCarpetaEdt, &QLineEdit::textEdited, this, [this](const QString &t) {
        const int pos = NomCarpetaEdt->cursorPosition();
        NomCarpetaEdt->setText(t.toUpper());
        NomCarpetaEdt->setCursorPosition(pos);
    });

    EstadoCombo = new QComboBox(this);
    EstadoCombo->setObjectName(QStringLiteral("EstadoCombo"));
    for (const auto &e : kEstados)
        EstadoCombo->addItem(QString::fromUtf8(e[0]), QString::fromUtf8(e[1]));
    EstadoCombo->setCurrentIndex(0);

    BaseDirLbl = new QLabel(QLatin1Char(' ') + dataRoot, this);
    BaseDirLbl->setObjectName(QStringLiteral("BaseDirLbl"));

    auto *form = new QFormLayout;
    form->addRow(QStringLiteral("Denominación"), NomCarpetaEdt);
    form->addRow(QStringLiteral("Estado"), EstadoCombo);
    form->addRow(QStringLiteral("Ubicación"), BaseDirLbl);

    DatosGrp = new QGroupBox(QStringLiteral(" Datos "), this);
    DatosGrp->setObjectName(QStringLiteral("DatosGrp"));
    CarpetaDatos = new QLineEdit(dirData, DatosGrp);
    CarpetaDatos->setObjectName(QStringLiteral("CarpetaDatos"));
    CarpetaDatosBtn = new QToolButton(DatosGrp);
    CarpetaDatosBtn->setIcon(style()->standardIcon(QStyle::SP_DirOpenIcon));
    CarpetaDatosBtn->setToolTip(QStringLiteral("Seleccionar la carpeta de datos de la obra"));
    // `dirData` is captured by value because the constructor's reference may be gone by the time
    // of the click. It is the starting folder when the edit is empty; a cancelled choice returns
    // an empty string and keeps the present text.
    connect(CarpetaDatosBtn, &QToolButton::clicked, this, [this, dirData] {
        const QString d = QFileDialog::getExistingDirectory(this, QStringLiteral("Seleccionar la carpeta de datos de la obra"),
                                                            CarpetaDatos->text().isEmpty() ? dirData : CarpetaDatos->text());
        if (!d.isEmpty())
            CarpetaDatos->setText(d);
    });
    auto *carpetaRow = new QHBoxLayout;
    carpetaRow->addWidget(new QLabel(QStringLiteral("Carpeta"), DatosGrp));
    carpetaRow->addWidget(CarpetaDatos, 1);
    carpetaRow->addWidget(CarpetaDatosBtn);

    SubcarpetasGrp = new QGroupBox(QStringLiteral(" Subcarpetas "), DatosGrp);
    auto *subs = new QGridLayout(SubcarpetasGrp);
    // `free` marks the boxes whose caption the user types. The order here is the index order of
    // Subcarpetas and EditoresLibres, and also fixes the place in the grid.
    const struct {
        const char *caption;
        bool ticked;
        bool free;
    } kBoxes[] = {{"Presupuestos Industriales", true, false}, {"Documentacion", true, false},
                  {"Proyecto", true, false},                  {"Presupuestos Presentados", true, false},
                  {"(A Definir por el usuario)", false, true}, {"(A Definir por el usuario)", false, true},
                  {"(A Definir por el usuario)", false, true}, {"Seguridad y Salud", true, false}};
    int i = 0;
    for (const auto &b : kBoxes) {
        auto *box = new QCheckBox(QString::fromUtf8(b.caption), SubcarpetasGrp);
        box->setChecked(b.ticked);
        Subcarpetas << box;
        QLineEdit *edit = nullptr;
        if (b.free) {
            edit = new QLineEdit(SubcarpetasGrp);
            edit->hide();
            const int index = i;
            connect(box, &QCheckBox::clicked, this, [this, index] { EditaCajaLibre(index); });
            // editingFinished can come more than once for one edit, on Return and again on losing
            // the focus; the visibility test makes the later ones do nothing. A blank text leaves
            // the former caption, while " Planos " becomes "Planos".
            connect(edit, &QLineEdit::editingFinished, this, [box, edit] {
                if (!edit->isVisible())
                    return;
                if (!edit->text().trimmed().isEmpty())
                    box->setText(edit->text().trimmed());
                edit->hide();
                box->show();
            });
        }
        // A null goes in for the fixed boxes too, so that one index serves both lists.
        EditoresLibres << edit;
        // Two columns filled downwards, four rows each: index 5 lands in row 1, column 1. A free
        // box and its editor share the cell, so the editor appears in the box's place.
        subs->addWidget(box, i % 4, i / 4);
        if (edit)
            subs->addWidget(edit, i % 4, i / 4);
        ++i;
    }
    auto *datosLayout = new QVBoxLayout(DatosGrp);
    datosLayout->addLayout(carpetaRow);
    datosLayout->addWidget(SubcarpetasGrp);
    // A hidden group also means that no documents folder is asked for: AceptarBtnClick looks at
    // this same visibility.
    DatosGrp->setVisible(!dirData.trimmed().isEmpty() && QFileInfo(dirData).isDir());

    AceptarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("&Cancelar"), this);
    connect(AceptarBtn, &QPushButton::clicked, this, &TFrmCreaObra::AceptarBtnClick);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(CancelarBtn);

    auto *layout = new QVBoxLayout(this);
    layout->addLayout(form);
    layout->addWidget(DatosGrp);
    layout->addLayout(buttons);
    // The dialog keeps to its layout's size hint, so it cannot be resized and closes up when the
    // group is hidden.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void TFrmCreaObra::EditaCajaLibre(int index)
{
    // value() gives null for an index out of range as well as for a fixed box, so the access to
    // Subcarpetas below is reached with a valid index.
    QLineEdit *edit = EditoresLibres.value(index);
    if (!edit)
        return;
    QCheckBox *box = Subcarpetas[index];
    // The placeholder is not copied into the editor, so a first name starts from blank; a name
    // given before is offered for correction. The text must match the one in kBoxes.
    if (box->text() != QStringLiteral("(A Definir por el usuario)"))
        edit->setText(box->text());
    edit->show();
    edit->raise();
    edit->setFocus();
}

// Each failed check shows its message, puts the focus on the field at fault and returns without
// accept(), which keeps the dialog open. m_datos is emptied first so that nothing from an earlier
// attempt remains.
void TFrmCreaObra::AceptarBtnClick()
{
    m_datos = {};
    m_datos.estado = EstadoCombo->currentData().toString();
    // isHidden() tells whether the group itself was hidden; isVisible() would also be false
    // whenever the dialog is not on screen.
    const bool datosVisibles = !DatosGrp->isHidden();
    const QString carpeta = datosVisibles ? CarpetaDatos->text().trimmed() : QString();
    if (!carpeta.isEmpty() && !QFileInfo(carpeta).isDir()) {
        data::prompt().error(QStringLiteral("La carpeta de datos NO existe (") + carpeta + QLatin1Char(')'),
                             QStringLiteral("Error de Configuración"));
        CarpetaDatos->setFocus();
        return;
    }
    if (NomCarpetaEdt->text().trimmed().isEmpty()) {
        data::prompt().error(QStringLiteral("No se puede crear una obra con el nombre en blanco"), data::caption::ErrorDatos);
        NomCarpetaEdt->setFocus();
        return;
    }
    m_datos.nombre = NomCarpetaEdt->text();
    m_datos.carpetaDatos = carpeta;
    // Without a documents folder the ticks count for nothing. Names are taken from the captions in
    // upper case: "Proyecto" gives "PROYECTO".
    if (!carpeta.isEmpty())
        for (QCheckBox *box : Subcarpetas)
            if (box->isChecked())
                m_datos.subcarpetas << box->text().toUpper();
    accept();
}

// `datos` is written after acceptance alone; on cancel the caller's value stays as it was.
bool PedirDatosObraNueva(const QString &dataRoot, const QString &dirData, works::DatosObraNueva &datos, QWidget *parent)
{
    TFrmCreaObra f(dataRoot, dirData, parent);
    if (f.exec() != QDialog::Accepted)
        return false;
    datos = f.Datos();
    return true;
}

QString CreaObraNuevaConDialogo(TDMGeneral &dm, bool tipoPresupuesto, QWidget *parent)
{
    const works::OpenWorksContext &ctx = works::openWorksContext();
    // With no dirData function set the path is empty, and the dialog then hides its documents
    // group.
    const QString dirData = ctx.dirData ? ctx.dirData() : QString();
    works::DatosObraNueva datos;
    if (!PedirDatosObraNueva(dm.CarpetaObras, dirData, datos, parent))
        return {};
    HourglassGuard wait;
    QString carpeta;
    try {
        // The next print builds the reports module again, bound to the new works.
        if (ctx.modulo.liberaInformes)
            ctx.modulo.liberaInformes();
        carpeta = works::CreaObraNueva(*dm.Obras, dm.CarpetaObras, datos, tipoPresupuesto);
    } catch (const std::exception &e) {
        // The wait cursor is released before the message, which waits for the user.
        wait.Release();
        data::prompt().error(QString::fromUtf8(e.what()));
        return {};
    }
    // The works exists by now, so an error here is reported and the new folder name is still
    // returned.
    try {
        works::CreaCarpetaDocumentosObra(dirData, datos);
    } catch (const std::exception &e) {
        wait.Release();
        data::prompt().error(QString::fromUtf8(e.what()), QStringLiteral("Error de Configuración"));
    }
    return carpeta;
}
