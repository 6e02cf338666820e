/*
 * Builds a small modal form headed by a works code and its name, and hands back what was typed.
 * The constructor lays out the controls and ties the two buttons to accept and reject.
 * NuevaPartidaCoste runs the form on the stack and copies the texts out before it is destroyed.
 * Nothing is written to a table here, so storing the result is left to the caller.
 */
#include "costs/ui/TFrmNuevaPartidaCoste.h"

#include "core/TDMGeneral.h"
#include "widgets/TEditorNum.h"

#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

TFrmNuevaPartidaCoste::TFrmNuevaPartidaCoste(TDMGeneral &dm, const QString &obra, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("FrmNuevaPartidaCoste"));
    setWindowTitle(QStringLiteral("Nueva Partida de Coste"));
    auto *main = new QVBoxLayout(this);
    auto *cabecera = new QHBoxLayout;
    NumObraLbl = new QLabel(obra.trimmed(), this);
    // The name is looked up in the register by the trimmed code, so " 0123 " searches for "0123",
    // the same text the number label shows.
    NombreObraLbl = new QLabel(dm.ObrasAux->lookup(QStringLiteral("NUMP"), {obra.trimmed()}, QStringLiteral("DENOM"))
                                   .toString()
                                   .trimmed(),
                               this);
    QFont negrita = NumObraLbl->font();
    negrita.setBold(true);
    NumObraLbl->setFont(negrita);
    cabecera->addWidget(NumObraLbl);
    cabecera->addWidget(NombreObraLbl, 1);
    main->addLayout(cabecera);

    auto *form = new QFormLayout;
    TituloEdt = new QLineEdit(this);
    TituloEdt->setMinimumWidth(fontMetrics().averageCharWidth() * 50);
    PrecioEdt = new TEditorNum(this);
    PrecioEdt->SetDisplayFormat(QStringLiteral(",0.00"));
    PrecioEdt->setMaximumWidth(fontMetrics().averageCharWidth() * 16);
    form->addRow(QStringLiteral("Título "), TituloEdt);
    form->addRow(QStringLiteral("Precio Previsto "), PrecioEdt);
    main->addLayout(form);
    auto *descLbl = new QLabel(QStringLiteral("  D&escripción de la Partida"), this);
    DescripcionMemo = new QPlainTextEdit(this);
    descLbl->setBuddy(DescripcionMemo);
    main->addWidget(descLbl);
    main->addWidget(DescripcionMemo, 1);

    auto *botones = new QHBoxLayout;
    AceptarBtn = new QPushButton(QStringLiteral("&Aceptar"), this);
    // Enter in the title box accepts the dialog; in the description it starts a new line, as the
    // memo takes that key itself.
    AceptarBtn->setDefault(true);
    CancelarBtn = new QPushButton(QStringLiteral("&Cancelar"), this);
    botones->addStretch(1);
    botones->addWidget(AceptarBtn);
    botones->addWidget(CancelarBtn);
    main->addLayout(botones);
    connect(AceptarBtn, &QPushButton::clicked, this, &QDialog::accept);
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
}

bool NuevaPartidaCoste(TDMGeneral &dm, const QString &obra, QString &titulo, QString &descripcion, QWidget *parent)
{
    TFrmNuevaPartidaCoste dlg(dm, obra, parent);
    // On cancel both output strings keep the values the caller passed in.
    if (dlg.exec() != QDialog::Accepted)
        return false;
    // The title comes back as typed, surrounding spaces included, and may be empty.
    titulo = dlg.TituloEdt->text();
    descripcion = dlg.DescripcionMemo->toPlainText();
    return true;
}
