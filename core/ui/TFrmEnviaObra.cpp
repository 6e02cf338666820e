/*
 * Lets the user name one works, add a comment and send both. A complete code typed in the box is
 * looked up in m_denomObras and its name shown; the search button asks the replaceable EligeObra
 * for a code and writes it into the same box, so both ways end in codeChanged. Sending resolves
 * the code again on m_obrasAux, gathers the texts of the controls and the values given to the
 * constructor into one request, and passes it to core::SendWorks.
 */
#include "core/ui/TFrmEnviaObra.h"

#include "core/SendWorks.h"
#include "data/Dataset.h"
#include "data/Field.h"
#include "data/Prompt.h"
#include "widgets/FieldWidth.h"
#include "widgets/HourglassGuard.h"
#include "widgets/ProgramSetup.h"
#include "widgets/ScreenRoom.h"

#include <QAction>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QToolButton>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The default chooser. It walks the whole register once, filling two lists in step, one with the
// codes to return and one with the lines to show. The guard is taken before first() moves the
// cursor.
QString eligeDeLaLista(data::Dataset &obras, QWidget *parent)
{
    QStringList items, codes;
    data::CursorGuard keep(obras);
    for (obras.first(); !obras.eof(); obras.next()) {
        codes << obras.fieldByName(QStringLiteral("NUMP")).asString();
        items << codes.last() + QStringLiteral(" - ") + obras.fieldByName(QStringLiteral("DENOM")).asString();
    }
    bool ok = false;
    const QString item =
        QInputDialog::getItem(parent, QStringLiteral("Búsqueda de Obras"), QStringLiteral("&Obra"), items, 0, false, &ok);
    // The dialog returns the chosen text and not its position, so the position is looked up again:
    // the third line shown belongs to codes[2]. An empty register or a cancelled dialog gives an
    // empty code.
    const int i = int(items.indexOf(item));
    return ok && i >= 0 ? codes[i] : QString();
}

} // namespace

std::function<QString(data::Dataset &, QWidget *)> TFrmEnviaObra::EligeObra = eligeDeLaLista;

TFrmEnviaObra::TFrmEnviaObra(data::Dataset &denomObras, data::Dataset &obrasAux, QString dataRoot,
                             QString companyName, QWidget *parent)
    : QDialog(parent), m_denomObras(denomObras), m_obrasAux(obrasAux), m_dataRoot(std::move(dataRoot)),
      m_companyName(std::move(companyName))
{
    setWindowTitle(QStringLiteral("Envío de Obra a Soporte Técnico"));
    auto *layout = new QVBoxLayout(this);

    auto *top = new QHBoxLayout;
    auto *obraLbl = new QLabel(QStringLiteral("&Obra"), this);
    BuscaObraCoste = new QLineEdit(this);
    // The mask asks for three digits, a slash and four digits, eight characters in all, which is
    // the length codeChanged waits for.
    BuscaObraCoste->setInputMask(QStringLiteral("999/9999;_"));
    widgets::ClickGoesToFirstBlank(BuscaObraCoste);
    obraLbl->setBuddy(BuscaObraCoste);
    BuscaObraBtn = new QToolButton(this);
    BuscaObraBtn->setObjectName(QStringLiteral("BuscaObraBtn"));
    BuscaObraBtn->setIcon(widgets::ThemeIcon(QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView));
    BuscaObraBtn->setToolTip(QStringLiteral("Buscar Obra (F3)"));
    BuscaObraBtn->setFocusPolicy(Qt::NoFocus);
    connect(BuscaObraBtn, &QToolButton::clicked, this, &TFrmEnviaObra::BuscaObraClick);
    auto *f3 = new QAction(BuscaObraCoste);
    f3->setShortcut(Qt::Key_F3);
    // F3 answers only while the code box itself has the focus; in the comment box it does nothing.
    f3->setShortcutContext(Qt::WidgetShortcut);
    BuscaObraCoste->addAction(f3);
    connect(f3, &QAction::triggered, BuscaObraBtn, &QToolButton::click);
    NombreObra = new QLabel(this);
    NombreObra->hide();
    top->addWidget(obraLbl);
    top->addWidget(BuscaObraCoste);
    top->addWidget(BuscaObraBtn);
    top->addWidget(NombreObra, 1);
    layout->addLayout(top);

    layout->addWidget(new QLabel(QStringLiteral("  Comentario"), this));
    ComentarioMemo = new QPlainTextEdit(this);
    layout->addWidget(ComentarioMemo, 1);

    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    AceptarBtn = new QPushButton(QStringLiteral("&Enviar"), this);
    AceptarBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    bottom->addWidget(AceptarBtn);
    bottom->addWidget(CancelBtn);
    layout->addLayout(bottom);

    connect(BuscaObraCoste, &QLineEdit::textChanged, this, &TFrmEnviaObra::codeChanged);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] {
        // The destructor runs as the lambda is left, so the dialog closes after the send has
        // ended, whether it returned or threw.
        struct Closer {
            QDialog *d;
            ~Closer() { d->accept(); }
        } closer{this};
        AceptarBtnClick();
    });
    FitTitle(this);
}

void TFrmEnviaObra::codeChanged(const QString &text)
{
    // Called at each change of the box. "012/03" has six characters and is ignored; "012/0345" has
    // eight and no blank left, so it is searched.
    if (text.size() != 8 || text.contains(QLatin1Char('_')))
        return;
    HourglassGuard hourglass;
    // Hidden before the search, so that an unknown code does not leave the previous works' name on
    // view.
    NombreObra->hide();
    if (!m_denomObras.active())
        m_denomObras.open();
    // findKey compares with the fields of the current index, so the index must be by code before
    // the search.
    m_denomObras.setIndexFieldNames(QStringLiteral("NUMP"));
    if (m_denomObras.findKey({text})) {
        NombreObra->setText(m_denomObras.fieldByName("DENOM").asString());
        NombreObra->show();
    }
}

void TFrmEnviaObra::BuscaObraClick()
{
    if (!m_denomObras.active())
        m_denomObras.open();
    if (m_denomObras.isEmpty()) {
        data::prompt().error(QStringLiteral("El Fichero de Obras está Vacio"), data::caption::Error);
        return;
    }
    const QString code = EligeObra ? EligeObra(m_denomObras, this) : QString();
    BuscaObraCoste->setFocus();
    // Setting the text fires textChanged, which makes codeChanged show the name. A cancelled
    // search leaves the box as it was.
    if (!code.isEmpty())
        BuscaObraCoste->setText(code);
}

void TFrmEnviaObra::AceptarBtnClick()
{
    HourglassGuard hourglass;
    core::SendWorksRequest r;
    r.dataRoot = m_dataRoot;
    const QString code = BuscaObraCoste->text();
    // Resolves the folder first so that an unknown code is reported before anything is asked.
    if (!m_obrasAux.active())
        m_obrasAux.open();
    m_obrasAux.setIndexFieldNames(QStringLiteral("NUMP"));
    // The returned folder is not used. The call must come before UBICACION is read, because that
    // field is taken from the row it leaves current.
    core::WorksFolder(m_obrasAux, code, m_dataRoot);
    r.ubicacion = m_obrasAux.fieldByName("UBICACION").asString();
    r.worksName = NombreObra->text();
    r.companyName = m_companyName;
    r.comment = ComentarioMemo->toPlainText();
    // The hourglass goes before the sending starts, since SendWorks may ask the user something.
    hourglass.Release();
    core::SendWorks(r);
}
