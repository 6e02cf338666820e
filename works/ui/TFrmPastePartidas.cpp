/*
 * Collects where copied items go, which of their parts come along and, when the code box is
 * enabled, a new code for them. The constructor restores the last choices from QSettings and the
 * destructor stores them, so both must use the same application name, group and keys. Between the
 * two, the caller adjusts the window through SetTipo, HabilitaCodigo and MuestraOrigen and reads
 * the controls afterwards. Accepting looks up the new code in the Partidas table first and keeps
 * the window open when it is taken.
 */
#include "works/ui/TFrmPastePartidas.h"

#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "widgets/LookupDialog.h"

#include <QButtonGroup>
#include <QCheckBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSettings>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Names the settings store, so programs with different titles keep separate choices. Reading and
// writing both go through here; a name built differently on one side would lose the saved values.
QString aplicacion(const TDMGeneral &dm)
{
    return dm.TituloPrograma.isEmpty() ? QStringLiteral("Bravonetta") : dm.TituloPrograma;
}

} // namespace

TFrmPastePartidas::TFrmPastePartidas(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmPastePartidas"));
    setWindowTitle(QStringLiteral("Copiar Partidas..."));

    TipoInsertBox = new QGroupBox(QStringLiteral("Tipo de Copia "), this);
    TipoInsert = new QButtonGroup(this);
    auto *tl = new QVBoxLayout(TipoInsertBox);
    // The position in this array becomes the button id and must match Colocacion: "Entre
    // partidas..." is third, so its id is 2, EntrePartidas.
    const char *opciones[] = {"Insertar al inicio", "Añadir al final", "Entre partidas...", "Sobre Partida seleccionada"};
    for (int i = 0; i < 4; ++i) {
        // The captions hold accented letters in UTF-8, so they are decoded as such.
        auto *r = new QRadioButton(QString::fromUtf8(opciones[i]), TipoInsertBox);
        TipoInsert->addButton(r, i);
        tl->addWidget(r);
    }
    PartidaLbl = new QLabel(QStringLiteral("Insertar después de"), this);
    PartidaEdt = new QLineEdit(this);
    PartidaEdt->setMaxLength(6);
    PartidaEdt->setMaximumWidth(90);
    CodiPartidaLbl = new QLabel(QStringLiteral("Código de Partida"), this);
    CodiPartidaEdt = new QLineEdit(this);
    CodiPartidaEdt->setMaxLength(15);
    CodiPartidaEdt->setMaximumWidth(160);
    BuscaCodiBtn = new QToolButton(this);
    BuscaCodiBtn->setIcon(style()->standardIcon(QStyle::SP_FileDialogContentsView));
    BuscaCodiBtn->setToolTip(QStringLiteral("Códigos de la Base de Precios"));
    MedicChk = new QCheckBox(QStringLiteral("Pegar Mediciones"), this);
    PresupChk = new QCheckBox(QStringLiteral("Pegar Presupuesto"), this);
    DescomChk = new QCheckBox(QStringLiteral("Pegar Descompuesto"), this);

    DuplicarBox = new QGroupBox(QStringLiteral(" Partida a Duplicar  "), this);
    CodigoLbl = new QLabel(DuplicarBox);
    DescLinLbl = new QLabel(DuplicarBox);
    DescLinLbl->setWordWrap(true);
    DescMemo = new QPlainTextEdit(DuplicarBox);
    DescMemo->setReadOnly(true);
    DescMemo->setMaximumHeight(80);
    auto *dl = new QVBoxLayout(DuplicarBox);
    dl->addWidget(CodigoLbl);
    dl->addWidget(DescLinLbl);
    dl->addWidget(DescMemo);
    // Stays hidden unless MuestraOrigen is called, since there may be no single item to show.
    DuplicarBox->setVisible(false);

    auto *aceptar = new QPushButton(QStringLiteral("&Aceptar"), this);
    aceptar->setDefault(true);
    auto *cancelar = new QPushButton(QStringLiteral("&Cancelar"), this);

    auto *grid = new QGridLayout;
    grid->addWidget(PartidaLbl, 0, 0);
    grid->addWidget(PartidaEdt, 0, 1);
    auto *codRow = new QHBoxLayout;
    codRow->addWidget(CodiPartidaEdt);
    codRow->addWidget(BuscaCodiBtn);
    codRow->addStretch();
    grid->addWidget(CodiPartidaLbl, 1, 0);
    grid->addLayout(codRow, 1, 1);
    auto *checks = new QVBoxLayout;
    checks->addWidget(MedicChk);
    checks->addWidget(PresupChk);
    checks->addWidget(DescomChk);
    checks->addStretch();
    auto *top = new QHBoxLayout;
    top->addWidget(TipoInsertBox);
    top->addLayout(checks);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(aceptar);
    buttons->addWidget(cancelar);
    auto *lay = new QVBoxLayout(this);
    lay->addLayout(top);
    lay->addLayout(grid);
    lay->addWidget(DuplicarBox);
    lay->addLayout(buttons);

    // The last choices come back.
    QSettings s(QStringLiteral("Bravonetta"), aplicacion(dm));
    s.beginGroup(QStringLiteral("CopiaPartida"));
    // On first use nothing is stored yet, and all three parts start ticked.
    PresupChk->setChecked(s.value(QStringLiteral("PresupChk"), true).toBool());
    MedicChk->setChecked(s.value(QStringLiteral("MedicChk"), true).toBool());
    DescomChk->setChecked(s.value(QStringLiteral("DescomChk"), true).toBool());
    // Goes through SetTipo so that a stored number out of range is replaced and the position box
    // gets its matching state.
    SetTipo(s.value(QStringLiteral("TipoInsert"), int(SobreSeleccionada)).toInt());
    // A new code is the exception: the caller has to switch the box on.
    HabilitaCodigo(false);

    // idClicked is raised by the user's clicks and not by setChecked, which is why SetTipo calls
    // TipoInsertClick itself.
    connect(TipoInsert, &QButtonGroup::idClicked, this, [this] { TipoInsertClick(); });
    connect(aceptar, &QPushButton::clicked, this, [this] { AceptarBtnClick(); });
    connect(cancelar, &QPushButton::clicked, this, &QDialog::reject);
    connect(BuscaCodiBtn, &QToolButton::clicked, this, [this] {
        const QVariant code = BuscaCodigo(this, QStringLiteral("Base de Precios"), *m_dm.Partidas,
                                          {GridColumn(QStringLiteral("CODIGO"), 15), GridColumn(QStringLiteral("DENOMPRE"), 50)},
                                          QStringLiteral("CODIGO"), QStringLiteral("CODIGO"));
        // An invalid answer means nothing was picked, and a code already typed is kept.
        if (code.isValid())
            CodiPartidaEdt->setText(code.toString().trimmed());
    });
}

// Saves the choices however the window was closed, a cancel included. The controls can still be
// read here because QWidget deletes its children after this body has run.
TFrmPastePartidas::~TFrmPastePartidas()
{
    QSettings s(QStringLiteral("Bravonetta"), aplicacion(m_dm));
    s.beginGroup(QStringLiteral("CopiaPartida"));
    s.setValue(QStringLiteral("PresupChk"), PresupChk->isChecked());
    s.setValue(QStringLiteral("MedicChk"), MedicChk->isChecked());
    s.setValue(QStringLiteral("DescomChk"), DescomChk->isChecked());
    s.setValue(QStringLiteral("TipoInsert"), Tipo());
}

// The constructor checks one button through SetTipo, so the result is one of the Colocacion values
// and not the -1 of an empty group.
int TFrmPastePartidas::Tipo() const
{
    return TipoInsert->checkedId();
}

void TFrmPastePartidas::SetTipo(int tipo)
{
    // Values outside 0 to 3 fall back to SobreSeleccionada: -1 and 7 both select button 3.
    if (QAbstractButton *b = TipoInsert->button(tipo < 0 || tipo > 3 ? int(SobreSeleccionada) : tipo))
        b->setChecked(true);
    TipoInsertClick();
}

// The enabled state does more than block typing: AceptarBtnClick checks the code just when the box
// is enabled.
void TFrmPastePartidas::HabilitaCodigo(bool on)
{
    CodiPartidaEdt->setEnabled(on);
    CodiPartidaLbl->setEnabled(on);
    BuscaCodiBtn->setEnabled(on);
}

void TFrmPastePartidas::MuestraOrigen(const QString &codigo, const QString &titulo, const QString &descripcion)
{
    CodigoLbl->setText(codigo);
    DescLinLbl->setText(titulo);
    DescMemo->setPlainText(descripcion);
    DuplicarBox->setVisible(true);
}

// The position to insert after has a meaning for EntrePartidas alone, so its box and label are
// disabled for the other placements.
void TFrmPastePartidas::TipoInsertClick()
{
    const bool entre = Tipo() == EntrePartidas;
    PartidaLbl->setEnabled(entre);
    PartidaEdt->setEnabled(entre);
}

// Closes the window unless a new code is already in use. An enabled but empty box is accepted
// without a search, so a caller that needs a code must test for the empty case.
void TFrmPastePartidas::AceptarBtnClick()
{
    const QString codigo = CodiPartidaEdt->text().trimmed();
    if (CodiPartidaEdt->isEnabled() && !codigo.isEmpty()) {
        data::Table &partidas = *m_dm.Partidas;
        data::CursorGuard keep(partidas);
        // Range and filter are dropped so that neither can hide an existing code from the search.
        partidas.cancelRange();
        partidas.setFiltered(false);
        if (partidas.locate(QStringLiteral("CODIGO"), {codigo})) {
            data::prompt().message(data::MessageKind::Error, data::caption::ErrorDatos,
                                   QStringLiteral("El código de la partida ya existe en la base de datos"), data::Buttons::Ok);
            CodiPartidaEdt->setFocus();
            // Returns without accept(), so the window stays open with the focus on the code to
            // correct.
            return;
        }
    }
    accept();
}
