#pragma once
// "Selección de Familias...": the modal family picker of a new material. Choosing a family
// leaves the general module's Familias on it.

#include <QDialog>

class QLineEdit;
class QPushButton;
class QTreeWidget;
class TDMGeneral;

class TFrmSelectFamilia : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSelectFamilia(TDMGeneral &dm, QWidget *parent = nullptr);

    QLineEdit *BuscaEdt = nullptr;
    QTreeWidget *Arbol = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    // Selects the family whose description is `texto` (as the search box does).
    void Busca(const QString &texto);

private:
    TDMGeneral &m_dm;
};

namespace purchasing {
// Shows the picker with `caption`; true when a family was chosen (Familias stands on it).
bool EligeFamilia(TDMGeneral &dm, const QString &caption, QWidget *parent = nullptr);
} // namespace purchasing
