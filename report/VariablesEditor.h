#pragma once
// The variables editor of the designer: a tree of categories and their variables,
// with new category, new variable and delete, and the value of the chosen variable.

#include "report/ReportTemplate.h"

#include <QDialog>

class QComboBox;
class QLineEdit;
class QTreeWidget;
class QTreeWidgetItem;

namespace report {

class VariablesEditor : public QDialog {
    Q_OBJECT
public:
    VariablesEditor(const ReportTemplate &t, QWidget *parent = nullptr);

    const ReportTemplate &result() const { return m_template; }
    QTreeWidget *tree() const { return m_tree; }

    // The prompts the buttons show.
    static QString categoryPromptCaption() { return QStringLiteral("Nombre de Categoría"); }
    static QString categoryPromptLabel() { return QStringLiteral("Categoría :"); }
    static QString variablePromptCaption(const QString &category) { return QStringLiteral("Nombre de Variable de Categoría ") + category; }
    static QString variablePromptLabel(const QString &category) { return QStringLiteral("Variable de Categoría ") + category + QStringLiteral(" :"); }

    // Button actions without the prompts (the buttons prompt, then call these).
    void addCategory(const QString &name);
    // Adds under the selected category, or the parent of the selected variable.
    // False when no category is selected.
    bool addVariable(const QString &name);
    // Deletes the selected node; a category with variables only after confirmation.
    void deleteSelected();

private:
    void rebuild(const QString &selectCategory, const QString &selectVariable);
    QString selectedCategory() const;
    void showValue();
    void storeValue();

    ReportTemplate m_template;
    QTreeWidget *m_tree;
    QComboBox *m_kind;
    QLineEdit *m_value;
    QString m_editing; // variable shown in the value editor
};

} // namespace report
