/*
 * Builds two form pieces that write to a card's row: the label memo with its own pop-up menu, and
 * an account edit that expands a dotted code when it is left. Both hang their behaviour on signals
 * of the widget itself, so the connections end with it, but the dataset passed in must live as
 * long as they do.
 */
#include "core/ui/CamposFicha.h"

#include "core/PimbrelText.h"
#include "data/Dataset.h"
#include "widgets/DBEdit.h"
#include "widgets/DBFieldLink.h"
#include "widgets/DBMemo.h"
#include "widgets/WindowAccess.h"

#include <QMenu>

DBMemo *MemoEtiqueta(data::Dataset *ds, QWidget *parent, std::function<void()> generar, std::function<void()> borrar)
{
    auto *memo = new DBMemo(parent);
    memo->SetDataSource(ds);
    memo->SetDataField(QStringLiteral("ETIQUETA"));
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(memo, &QWidget::customContextMenuRequested, memo, [memo, generar, borrar](const QPoint &p) {
        QMenu menu(memo);
        // Writing the label changes the card, clearing it takes the delete level.
        QAction *genera = menu.addAction(QStringLiteral("&Generar Etiqueta..."), memo, [generar] { generar(); });
        // The menu is built anew at each request, so the enabled entries follow the rights held at
        // that moment.
        genera->setEnabled(widgets::Allows(memo, data::Operacion::Modificar));
        QAction *borra = menu.addAction(QStringLiteral("&Borrar Etiqueta..."), memo, [memo, borrar] {
            // Asks for the delete right again when the entry is chosen, before the caller's
            // function runs; the greyed entry is only the visible half of the rule.
            if (widgets::Require(memo, data::Operacion::Borrar))
                borrar();
        });
        borra->setEnabled(widgets::Allows(memo, data::Operacion::Borrar));
        menu.addSeparator();
        menu.addAction(QStringLiteral("Copiar"), memo, &QPlainTextEdit::copy);
        menu.addAction(QStringLiteral("Cortar"), memo, &QPlainTextEdit::cut);
        menu.addAction(QStringLiteral("Pegar"), memo, &QPlainTextEdit::paste);
        menu.addAction(QStringLiteral("Seleccionar todo"), memo, &QPlainTextEdit::selectAll);
        menu.addAction(QStringLiteral("Deshacer"), memo, &QPlainTextEdit::undo);
        menu.exec(memo->mapToGlobal(p));
    });
    memo->setMinimumHeight(60);
    return memo;
}

DBEdit *ExpandsDotCode(DBEdit *edit, data::Dataset *ds, const QString &field)
{
    QObject::connect(edit, &QLineEdit::editingFinished, edit, [edit, ds, field] {
        const QString t = edit->text().trimmed();
        if (!ds->editing() || t.isEmpty())
            return;
        RunDataAction([&] {
            // With a length of 8, "43.12" has four digits and the dot becomes four zeros:
            // "43000012".
            const QString expanded = core::ExpandDotCode(t, 8);
            ds->fieldByName(field).setAsString(expanded);
            // Shows the expanded code only after the field has taken it.
            edit->setText(expanded);
        });
    });
    return edit;
}
