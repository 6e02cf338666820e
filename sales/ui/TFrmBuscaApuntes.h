#pragma once
// "Búsqueda de datos en Apuntes...": entries of the whole ledger found by number, dates,
// amount or description, on a cursor of its own.

#include <QDialog>
#include <memory>

class DBGrid;
class QComboBox;
class QDateEdit;
class QLineEdit;
class QCheckBox;
class QPushButton;
class TDMGeneral;
class TEditorNum;

namespace data {
class Table;
}

class TFrmBuscaApuntes : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBuscaApuntes(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmBuscaApuntes() override;

    // The entry chosen by a double click; -1 when none.
    int ApunteElegido = -1;

    void BuscarBtnClick();
    // Chooses the result row under the cursor (a double click).
    void Elige();

    QCheckBox *DesdeChk = nullptr;
    QDateEdit *DesdeEdt = nullptr;
    QCheckBox *HastaChk = nullptr;
    QDateEdit *HastaEdt = nullptr;
    QComboBox *TipoApunte = nullptr;
    TEditorNum *ImporteEdt = nullptr;
    QLineEdit *NumApEdt = nullptr;
    QLineEdit *DescripcionEdt = nullptr;
    QPushButton *BuscarBtn = nullptr;
    DBGrid *ResultadoGrd = nullptr;
    QPushButton *AceptarBtn = nullptr;
    data::Table &Resultado() const { return *m_cursor; }

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    std::unique_ptr<data::Table> m_cursor;
};
