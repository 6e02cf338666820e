/*
 * Edits the variables of a report template in a dialog, working on a private copy that the caller
 * reads back through result(). The tree is rebuilt from that copy after an addition or deletion,
 * so the copy and not the tree holds the data. The kind and value editors serve one variable at a
 * time, the one named by m_editing: showValue loads it and storeValue writes it back. The
 * selection handler, the Ok button and addVariable call storeValue before they go on, while
 * m_editing still names the variable on screen.
 */
#include "report/VariablesEditor.h"

#include "widgets/MessageBox.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>

namespace report {

namespace {
constexpr int kRoleVariable = Qt::UserRole + 1; // true on variable nodes
}

VariablesEditor::VariablesEditor(const ReportTemplate &t, QWidget *parent) : QDialog(parent), m_template(t)
{
    setWindowTitle(QStringLiteral("Variables del Informe"));
    resize(520, 420);
    auto *layout = new QVBoxLayout(this);
    auto *row = new QHBoxLayout;
    m_tree = new QTreeWidget(this);
    m_tree->setHeaderHidden(true);
    row->addWidget(m_tree, 1);
    auto *buttons = new QVBoxLayout;
    auto *newCat = new QPushButton(QStringLiteral("Nueva categoría"), this);
    newCat->setProperty("Tag", 0);
    auto *newVar = new QPushButton(QStringLiteral("Nueva variable"), this);
    newVar->setProperty("Tag", 1);
    auto *del = new QPushButton(QStringLiteral("Eliminar"), this);
    buttons->addWidget(newCat);
    buttons->addWidget(newVar);
    buttons->addWidget(del);
    buttons->addStretch();
    row->addLayout(buttons);
    layout->addLayout(row, 1);
    auto *form = new QFormLayout;
    m_kind = new QComboBox(this);
    m_kind->addItem(QStringLiteral("Expresión"), int(VariableKind::Expression));
    m_kind->addItem(QStringLiteral("Texto"), int(VariableKind::Text));
    m_kind->addItem(QStringLiteral("Campo"), int(VariableKind::Field));
    m_value = new QLineEdit(this);
    form->addRow(QStringLiteral("Tipo :"), m_kind);
    form->addRow(QStringLiteral("Valor :"), m_value);
    layout->addLayout(form);
    auto *box = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    layout->addWidget(box);
    // Ok brings no change of selection, so the value being typed has to be stored here.
    connect(box, &QDialogButtonBox::accepted, this, [this] {
        storeValue();
        accept();
    });
    // Cancel does not undo the edits in m_template, so a caller must look at the dialog's outcome
    // before taking result().
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);

    connect(newCat, &QPushButton::clicked, this, [this] {
        bool ok = false;
        const QString name = QInputDialog::getText(this, categoryPromptCaption(), categoryPromptLabel(), QLineEdit::Normal, QString(), &ok);
        if (ok && !name.trimmed().isEmpty())
            addCategory(name.trimmed());
    });
    connect(newVar, &QPushButton::clicked, this, [this] {
        const QString cat = selectedCategory();
        // Without a category there is nowhere to put the variable, so the name is not even asked
        // for.
        if (cat.isEmpty())
            return;
        bool ok = false;
        const QString name = QInputDialog::getText(this, variablePromptCaption(cat), variablePromptLabel(cat), QLineEdit::Normal, QString(), &ok);
        if (ok && !name.trimmed().isEmpty())
            addVariable(name.trimmed());
    });
    connect(del, &QPushButton::clicked, this, &VariablesEditor::deleteSelected);
    // By now the tree already points at the new node, but m_editing still names the old variable.
    // Storing first writes the editors back to that one; the other order would overwrite them
    // before they were saved.
    connect(m_tree, &QTreeWidget::currentItemChanged, this, [this] {
        storeValue();
        showValue();
    });
    // Comes last because it ends in showValue, which uses the tree and both editors.
    rebuild(QString(), QString());
}

// Refills the tree from m_template and selects the named variable, or the category when
// selectVariable is empty. Names to select are matched exactly, and empty names select nothing.
void VariablesEditor::rebuild(const QString &selectCategory, const QString &selectVariable)
{
    // Clearing the tree can change the current item; with signals blocked, the selection handler
    // does not run on a half-built tree.
    m_tree->blockSignals(true);
    m_tree->clear();
    QHash<QString, QTreeWidgetItem *> cats;
    QTreeWidgetItem *select = nullptr;
    for (const QString &c : m_template.categories) {
        auto *item = new QTreeWidgetItem(m_tree, {c});
        item->setData(0, kRoleVariable, false);
        cats.insert(c.toUpper(), item);
        item->setExpanded(true);
        if (selectVariable.isEmpty() && c == selectCategory)
            select = item;
    }
    for (const Variable &v : m_template.variables) {
        // Categories match in any letter case. A variable whose category is not in the list
        // becomes a top-level node, so it can still be seen and deleted.
        QTreeWidgetItem *parent = cats.value(v.category.toUpper());
        auto *item = parent ? new QTreeWidgetItem(parent, {v.name}) : new QTreeWidgetItem(m_tree, {v.name});
        item->setData(0, kRoleVariable, true);
        if (v.name == selectVariable)
            select = item;
    }
    m_tree->expandAll();
    m_tree->blockSignals(false);
    // Cleared before the selection is set, so that the storeValue fired by setCurrentItem finds
    // nothing to write.
    m_editing.clear();
    if (select)
        m_tree->setCurrentItem(select);
    // Needed when no node was selected, as no signal then disables the editors.
    showValue();
}

// A category node gives its own text and a variable node its parent's. The result is empty with no
// selection or for a variable at top level.
QString VariablesEditor::selectedCategory() const
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return QString();
    if (!item->data(0, kRoleVariable).toBool())
        return item->text(0);
    return item->parent() ? item->parent()->text(0) : QString();
}

void VariablesEditor::addCategory(const QString &name)
{
    if (!m_template.categories.contains(name, Qt::CaseInsensitive))
        m_template.categories.append(name);
    rebuild(name, QString());
}

bool VariablesEditor::addVariable(const QString &name)
{
    // rebuild clears m_editing, so the value on screen must be stored before it.
    storeValue();
    const QString cat = selectedCategory();
    if (cat.isEmpty())
        return false;
    // A name that findVariable already knows is not added again: the existing variable keeps its
    // category and value, and the method still returns true.
    if (m_template.findVariable(name) < 0) {
        Variable v;
        v.name = name;
        v.category = cat;
        v.value = QString(); // not assigned yet
        m_template.variables.append(v);
    }
    rebuild(cat, name);
    return true;
}

void VariablesEditor::deleteSelected()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    if (!item)
        return;
    if (item->data(0, kRoleVariable).toBool()) {
        const int i = m_template.findVariable(item->text(0));
        if (i >= 0)
            m_template.variables.removeAt(i);
        m_editing.clear();
        // The argument is read from the old tree before rebuild clears it, so the selection moves
        // to the deleted variable's category.
        rebuild(selectedCategory(), QString());
        return;
    }
    const QString cat = item->text(0);
    if (item->childCount() > 0
        && !MessageBox::Confirm(QStringLiteral("La categoría Seleccionada tiene variables Asociadas") + QLatin1Char('\n')
                                + QStringLiteral("¿ Desea Eliminar la categoría ?")))
        return;
    m_template.categories.removeAll(cat);
    // Runs backwards so that removeAt does not shift entries still to be checked. The comparison
    // ignores case, as the grouping in the tree does.
    for (int i = m_template.variables.size() - 1; i >= 0; --i)
        if (m_template.variables[i].category.compare(cat, Qt::CaseInsensitive) == 0)
            m_template.variables.removeAt(i);
    m_editing.clear();
    rebuild(QString(), QString());
}

void VariablesEditor::showValue()
{
    QTreeWidgetItem *item = m_tree->currentItem();
    const bool isVar = item && item->data(0, kRoleVariable).toBool();
    m_kind->setEnabled(isVar);
    m_value->setEnabled(isVar);
    // Stays empty for a category or no selection, which turns storeValue into a no-op.
    m_editing.clear();
    if (!isVar) {
        m_value->clear();
        return;
    }
    const int i = m_template.findVariable(item->text(0));
    if (i < 0)
        return;
    // findData gives -1 for a kind not in the list, and qMax turns that into entry 0, the
    // expression.
    m_kind->setCurrentIndex(qMax(0, m_kind->findData(int(m_template.variables[i].kind))));
    m_value->setText(m_template.variables[i].value);
    m_editing = m_template.variables[i].name;
}

// Looks the variable up by name each time, since indexes shift on deletion; if it is gone, nothing
// is written.
void VariablesEditor::storeValue()
{
    if (m_editing.isEmpty())
        return;
    const int i = m_template.findVariable(m_editing);
    if (i < 0)
        return;
    m_template.variables[i].kind = VariableKind(m_kind->currentData().toInt());
    m_template.variables[i].value = m_value->text();
}

} // namespace report
