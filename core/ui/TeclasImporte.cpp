/*
 * Replaces one keystroke by another, or carries the calculator's result through the box's link
 * into its field.
 */
#include "core/ui/TeclasImporte.h"

#include "core/ui/TFrmSMICalc.h"
#include "data/Dataset.h"
#include "widgets/DBEditNum.h"
#include "widgets/DBFieldLink.h"

#include <QCoreApplication>
#include <QDialog>
#include <QKeyEvent>

namespace core {

bool TeclaImporte(TEditorNum *caja, QEvent *e)
{
    if (!caja || e->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    if (k->text() == QLatin1String(".") && !(k->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
        // The comma passes through the box's event filters again; it matches neither key handled
        // here, so it cannot loop.
        QKeyEvent coma(QEvent::KeyPress, Qt::Key_Comma, k->modifiers(), QStringLiteral(","));
        QCoreApplication::sendEvent(caja, &coma);
        return true;
    }
    if (k->key() != Qt::Key_F10 || !(k->modifiers() & Qt::ControlModifier))
        return false;
    auto *num = qobject_cast<DBEditNum *>(caja);
    data::Field *f = num ? num->Link()->Field() : nullptr;
    // Ctrl+F10 is taken even when there is nothing to calculate on.
    if (!f || caja->isReadOnly())
        return true;
    double valor = f->asFloat();
    if (ShowSMICalc(valor, true, true, caja->window()) != QDialog::Accepted)
        return true;
    // When BeginEdit declines, the result is dropped and the field stays as it was.
    RunDataAction([&] {
        if (!num->Link()->BeginEdit())
            return;
        f->setAsFloat(valor);
    });
    return true;
}

} // namespace core
