/*
 * Lists the records of Familias as the top-level items of a tree, with the description as text and
 * the code kept under Qt::UserRole. From then on the tree drives the dataset: a change of current
 * item locates that code in Familias. EligeFamilia runs the dialog modally and returns just a yes
 * or no, so its caller reads the chosen family from the dataset's current record.
 */
#include "purchasing/ui/TFrmSelectFamilia.h"

#include "core/TDMGeneral.h"
#include "data/Table.h"
#include "core/ui/CamposFicha.h"
#include "widgets/DBFieldLink.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QTreeWidget>
#include <QVBoxLayout>

TFrmSelectFamilia::TFrmSelectFamilia(TDMGeneral &dm, QWidget *parent) : QDialog(parent), m_dm(dm)
{
    setObjectName(QStringLiteral("FrmSelectFamilia"));
    setWindowTitle(QStringLiteral("Selección de Familias..."));
    setWindowFlag(Qt::Tool);
    BuscaEdt = new QLineEdit(this);
    Arbol = new QTreeWidget(this);
    Arbol->setHeaderHidden(true);
    Arbol->setRootIsDecorated(false);
    AceptarBtn = new QPushButton(IconoTema(QStringLiteral("dialog-ok"), QStyle::SP_DialogOkButton), QStringLiteral("&Aceptar"), this);
    CancelarBtn = new QPushButton(IconoTema(QStringLiteral("dialog-cancel"), QStyle::SP_DialogCancelButton),
                                  QStringLiteral("&Cancelar"), this);
    AceptarBtn->setDefault(true);

    data::Table &fam = *dm.Familias;
    // The code is read before the walk below moves the cursor. An empty table gives an empty
    // string.
    const QString actual = fam.isEmpty() ? QString() : fam.fieldByName(QStringLiteral("CODI")).asString();
    RunDataAction([&] {
        fam.checkBrowseMode();
        // The loop ends at eof, so the bookmark puts the cursor back on the record it had.
        const data::Bookmark donde = fam.bookmark();
        const QIcon icono = IconoTema(QStringLiteral("folder"), QStyle::SP_DirIcon);
        for (fam.first(); !fam.eof(); fam.next()) {
            auto *n = new QTreeWidgetItem(Arbol, {fam.fieldByName(QStringLiteral("DESC")).asString()});
            n->setData(0, Qt::UserRole, fam.fieldByName(QStringLiteral("CODI")).asString());
            n->setIcon(0, icono);
        }
        if (donde && fam.bookmarkValid(donde))
            fam.gotoBookmark(donde);
    });
    // Families are compared by code, not by the text shown. Without a match the first item becomes
    // current.
    for (int i = 0; i < Arbol->topLevelItemCount(); ++i)
        if (Arbol->topLevelItem(i)->data(0, Qt::UserRole).toString() == actual)
            Arbol->setCurrentItem(Arbol->topLevelItem(i));
    if (!Arbol->currentItem() && Arbol->topLevelItemCount() > 0)
        Arbol->setCurrentItem(Arbol->topLevelItem(0));

    auto *lay = new QVBoxLayout(this);
    auto *top = new QHBoxLayout;
    top->addWidget(Etiqueta(QStringLiteral("Buscar "), BuscaEdt, this));
    top->addWidget(BuscaEdt, 1);
    lay->addLayout(top);
    lay->addWidget(Arbol, 1);
    auto *botones = new QHBoxLayout;
    botones->addStretch();
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    lay->addLayout(botones);
    resize(420, 420);

    connect(BuscaEdt, &QLineEdit::textEdited, this, [this](const QString &t) { Busca(t); });
    connect(Arbol, &QTreeWidget::itemDoubleClicked, this, [this] { accept(); });
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
    // Connected after the initial selection, so that selection does not reach this handler; the
    // locate at the end of the constructor stands in for it.
    connect(Arbol, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem *n) {
        if (!n)
            return;
        const QString code = n->data(0, Qt::UserRole).toString();
        RunDataAction([&] { m_dm.Familias->locate(QStringLiteral("CODI"), {code}); });
    });
    // The tree's current family is the general module's from the start.
    if (QTreeWidgetItem *n = Arbol->currentItem())
        RunDataAction([&] { m_dm.Familias->locate(QStringLiteral("CODI"), {n->data(0, Qt::UserRole)}); });
}

// The whole description must match, capitals included: typing "Tub" leaves the selection alone
// until the text equals an item. The first match wins, and making it current moves Familias
// through currentItemChanged.
void TFrmSelectFamilia::Busca(const QString &texto)
{
    for (int i = 0; i < Arbol->topLevelItemCount(); ++i)
        if (Arbol->topLevelItem(i)->text(0) == texto) {
            Arbol->setCurrentItem(Arbol->topLevelItem(i));
            return;
        }
}

namespace purchasing {

bool EligeFamilia(TDMGeneral &dm, const QString &caption, QWidget *parent)
{
    TFrmSelectFamilia w(dm, parent ? parent : QApplication::activeWindow());
    w.setWindowTitle(caption);
    // Accepting with no current item, as in an empty tree, counts as no choice.
    return w.exec() == QDialog::Accepted && w.Arbol->currentItem() != nullptr;
}

} // namespace purchasing
