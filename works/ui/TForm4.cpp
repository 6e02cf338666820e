/*
 * Lists the data modules alive at the moment of asking, with the works register's current row in
 * the label above. The constructor only lays out the widgets and connects the buttons, so list and
 * label stay bare until RefreshBtnClick runs. Each refresh rebuilds both from the module register
 * and the open works context and keeps nothing between calls.
 */
#include "works/ui/TForm4.h"

#include "core/TDMGeneralModules.h"
#include "data/Dataset.h"
#include "works/OpenWorks.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

QPointer<TForm4> Form4;

TForm4::TForm4(QWidget *parent) : TMdiChild(parent)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Lista de DataModules Activos"));
    setWindowFlag(Qt::Tool);

    ObraActivaLbl = new QLabel(QStringLiteral("Obra Activa : "), this);
    ListBox1 = new QListWidget(this);
    RefreshBtn = new QPushButton(QStringLiteral("Refrescar..."), this);
    CerrarBtn = new QPushButton(QStringLiteral("&Cerrar"), this);
    connect(RefreshBtn, &QPushButton::clicked, this, [this] { RefreshBtnClick(); });
    connect(CerrarBtn, &QPushButton::clicked, this, [this] { close(); });

    auto *buttons = new QHBoxLayout;
    buttons->addWidget(RefreshBtn);
    buttons->addStretch();
    buttons->addWidget(CerrarBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(ObraActivaLbl);
    layout->addWidget(ListBox1, 1);
    layout->addLayout(buttons);
}

TForm4::~TForm4()
{
    // Only the instance Form4 points to clears it, so destroying another window of this class
    // leaves the pointer alone.
    if (Form4 == this)
        Form4 = nullptr;
}

void TForm4::RefreshBtnClick()
{
    ListBox1->clear();
    ListBox1->setFont(QFont(QStringLiteral("Courier")));
    ListBox1->addItem(QStringLiteral("------------- DATAMODULES ----------------"));
    for (QObject *m : core::DataModuleRegister::instance().modules()) {
        if (m->objectName().trimmed() == QLatin1String("DMGeneral"))
            continue;
        // A module without a parent is listed with nothing after the slash.
        const QString owner = m->parent() ? m->parent()->objectName() : QString();
        ListBox1->addItem(m->objectName() + QStringLiteral(" / ") + owner);
    }
    // The register's cursor is read where it stands and not moved. With no register, a closed one
    // or an empty one, the label ends after its colon.
    QString obra;
    if (data::Dataset *obras = works::openWorksContext().obras; obras && obras->active() && !obras->isEmpty())
        obra = obras->fieldByName(QStringLiteral("NUMP")).asString() + QLatin1Char(' ')
               + obras->fieldByName(QStringLiteral("DENOM")).asString() + QLatin1Char(' ')
               + obras->fieldByName(QStringLiteral("UBICACION")).asString();
    ObraActivaLbl->setText(QStringLiteral("Obra Activa : ") + obra);
}
