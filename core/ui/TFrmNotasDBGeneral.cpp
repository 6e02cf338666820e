/*
 * Lays out a small modal editor, a memo above two buttons, that returns only accepted or rejected
 * and leaves the data to its caller.
 */
#include "core/ui/TFrmNotasDBGeneral.h"

#include "widgets/DBMemo.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

TFrmNotasDBGeneral::TFrmNotasDBGeneral(QWidget *parent)
    : QDialog(parent, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint)
{
    setObjectName(QStringLiteral("FrmNotasDBGeneral"));
    setWindowTitle(QStringLiteral("Notas "));
    setSizeGripEnabled(true);
    QFont f(QStringLiteral("Segoe UI"));
    f.setPointSize(9);
    setFont(f);
    DBMemo1 = new DBMemo(this);
    DBMemo1->setObjectName(QStringLiteral("DBMemo1"));
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    AceptarBtn->setDefault(true);
    CancelBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    // Without auto-default this button does not take over as the default when it has the focus, so
    // Enter keeps meaning "&Aceptar".
    CancelBtn->setAutoDefault(false);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelBtn, &QPushButton::clicked, this, &QDialog::reject);
    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(AceptarBtn);
    buttons->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(DBMemo1, 1);
    layout->addLayout(buttons);
    // Typing goes straight into the notes when the dialog opens.
    DBMemo1->setFocus();
}
