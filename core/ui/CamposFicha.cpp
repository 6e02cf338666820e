#include "core/ui/CamposFicha.h"

#include "data/Dataset.h"
#include "widgets/DBEdit.h"
#include "widgets/DBMemo.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QMenu>
#include <QStyle>

#include <algorithm>

DBEdit *CampoEdit(data::Dataset *ds, const QString &field, int chars, QWidget *parent)
{
    auto *e = new DBEdit(parent);
    e->SetDataSource(ds);
    e->SetDataField(field);
    const data::Field *f = ds ? ds->findField(field) : nullptr;
    if (chars <= 0)
        chars = f ? std::min(std::max(f->size(), 4), 60) : 20;
    if (f && f->dataType() == data::FieldType::String)
        e->setMaxLength(f->size());
    const QFontMetrics fm(e->font());
    e->setFixedWidth(fm.horizontalAdvance(QLatin1Char('W')) * std::min(chars, 8) / 2
                     + fm.horizontalAdvance(QLatin1Char('n')) * chars + 12);
    return e;
}

QLabel *Etiqueta(const QString &text, QWidget *buddy, QWidget *parent)
{
    auto *l = new QLabel(text, parent);
    l->setBuddy(buddy);
    return l;
}

QIcon IconoTema(const QString &name, int fallback)
{
    const QIcon themed = QIcon::fromTheme(name);
    if (!themed.isNull())
        return themed;
    return QApplication::style()->standardIcon(static_cast<QStyle::StandardPixmap>(fallback));
}

DBMemo *MemoEtiqueta(data::Dataset *ds, QWidget *parent, std::function<void()> generar, std::function<void()> borrar)
{
    auto *memo = new DBMemo(parent);
    memo->SetDataSource(ds);
    memo->SetDataField(QStringLiteral("ETIQUETA"));
    memo->setContextMenuPolicy(Qt::CustomContextMenu);
    QObject::connect(memo, &QWidget::customContextMenuRequested, memo, [memo, generar, borrar](const QPoint &p) {
        QMenu menu(memo);
        menu.addAction(QStringLiteral("&Generar Etiqueta..."), memo, [generar] { generar(); });
        menu.addAction(QStringLiteral("&Borrar Etiqueta..."), memo, [borrar] { borrar(); });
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
