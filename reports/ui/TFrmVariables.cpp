/*
 * Shows a report's variables in a two-column grid, with a second dialog for editing one value as
 * long text. Carga fills the grid and Valores reads the second column back in row order, so names
 * and values are matched by position alone. Apostrophes are replaced at two points: event filters
 * swap the key press while the user types, and SinApostrofes converts text going into and out of
 * the grid, which also catches pasted ones.
 */
#include "reports/ui/TFrmVariables.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

const QChar kAcento(0x00B4);

// An apostrophe key press turned into the acute accent, sent to the same widget.
bool replaceApostrophe(QObject *o, QEvent *e)
{
    if (e->type() != QEvent::KeyPress)
        return false;
    auto *k = static_cast<QKeyEvent *>(e);
    if (k->text() != QLatin1String("'"))
        return false;
    // The replacement carries key code 0 and the accent as its text. sendEvent takes it through
    // the same filters again, where the text no longer equals "'", so the second pass lets it
    // through instead of looping.
    QKeyEvent replaced(QEvent::KeyPress, 0, k->modifiers(), QString(kAcento));
    QApplication::sendEvent(o, &replaced);
    // True tells Qt the original key press is consumed; otherwise the apostrophe would be inserted
    // as well.
    return true;
}

} // namespace

TFrmEditorCutre::TFrmEditorCutre(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Editor de Valores de Variables"));
    auto *v = new QVBoxLayout(this);
    ValorVariable = new QPlainTextEdit(this);
    ValorVariable->installEventFilter(this);
    v->addWidget(ValorVariable, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    auto *ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    auto *cancel = new QPushButton(QStringLiteral("Cancelar"), this);
    b->addWidget(ok);
    b->addWidget(cancel);
    v->addLayout(b);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    resize(349, 288);
}

bool TFrmEditorCutre::eventFilter(QObject *o, QEvent *e)
{
    if (o == ValorVariable && replaceApostrophe(o, e))
        return true;
    return QDialog::eventFilter(o, e);
}

TFrmVariables::TFrmVariables(QWidget *parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Variables del Informe"));
    auto *v = new QVBoxLayout(this);
    ValoresGrd = new QTableWidget(this);
    ValoresGrd->setColumnCount(2);
    ValoresGrd->setHorizontalHeaderLabels({QStringLiteral("Nombre de Variable"), QStringLiteral("Valores")});
    ValoresGrd->verticalHeader()->hide();
    ValoresGrd->verticalHeader()->setDefaultSectionSize(19);
    ValoresGrd->setColumnWidth(0, 150);
    ValoresGrd->horizontalHeader()->setStretchLastSection(true);
    v->addWidget(ValoresGrd, 1);
    auto *b = new QHBoxLayout;
    b->addStretch();
    auto *ok = new QPushButton(QStringLiteral("&Aceptar"), this);
    ok->setDefault(true);
    auto *cancel = new QPushButton(QStringLiteral("&Cancelar"), this);
    b->addWidget(ok);
    b->addWidget(cancel);
    v->addLayout(b);
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(ValoresGrd, &QTableWidget::cellDoubleClicked, this, &TFrmVariables::ValoresGrdDblClick);
    // Keys typed into the cells' editors pass here first.
    qApp->installEventFilter(this);
    resize(380, 300);
}

void TFrmVariables::Carga(const QStringList &nombres, const QStringList &valores)
{
    ValoresGrd->setRowCount(nombres.size());
    for (int i = 0; i < nombres.size(); ++i) {
        auto *name = new QTableWidgetItem(nombres[i]);
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        ValoresGrd->setItem(i, 0, name);
        // value(i) gives an empty string past the end of the list, so `valores` may be shorter
        // than `nombres`.
        ValoresGrd->setItem(i, 1, new QTableWidgetItem(SinApostrofes(valores.value(i))));
    }
}

QStringList TFrmVariables::Valores() const
{
    QStringList out;
    // A cell without an item counts as empty, so the result has one entry per row and positions
    // still match the names.
    for (int i = 0; i < ValoresGrd->rowCount(); ++i)
        out << SinApostrofes(ValoresGrd->item(i, 1) ? ValoresGrd->item(i, 1)->text() : QString());
    return out;
}

void TFrmVariables::ValoresGrdDblClick(int row, int column)
{
    // Column 0 holds the variable's name, which is not editable.
    if (column != 1 || row < 0)
        return;
    TFrmEditorCutre editor(this);
    QTableWidgetItem *item = ValoresGrd->item(row, 1);
    editor.ValorVariable->setPlainText(item ? item->text() : QString());
    // setItem deletes the item it replaces, so `item` must not be used after this. Cancelling
    // leaves the cell as it was.
    if (editor.exec() == QDialog::Accepted)
        ValoresGrd->setItem(row, 1, new QTableWidgetItem(SinApostrofes(editor.ValorVariable->toPlainText())));
}

QString TFrmVariables::SinApostrofes(const QString &text)
{
    return QString(text).replace(QLatin1Char('\''), kAcento);
}

bool TFrmVariables::eventFilter(QObject *o, QEvent *e)
{
    // The filter sits on the application and sees the events of all its objects, hence the test
    // for widgets inside this dialog. isAncestorOf is false across windows, so TFrmEditorCutre,
    // though a child, relies on its own filter.
    if (e->type() == QEvent::KeyPress && qobject_cast<QWidget *>(o) && isAncestorOf(static_cast<QWidget *>(o)) &&
        replaceApostrophe(o, e))
        return true;
    return QDialog::eventFilter(o, e);
}
