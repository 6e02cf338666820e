#pragma once
// The parameters of a cost listing, docked in "Parámetros de la Impresión": the dates, one
// budget of the works or all of them, and the date limit of users without the right to list
// older costs (the start box then holds the limit and cannot be changed).

#include <QDate>
#include <QFrame>
#include <memory>
#include <optional>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QToolButton;

namespace data {
class MemTable;
}

class TFrameParamCostes : public QFrame {
    Q_OBJECT
public:
    explicit TFrameParamCostes(QWidget *parent = nullptr);
    ~TFrameParamCostes() override;

    // The budgets offered: DENOMPRE, NUMPRE, NOBRA. The host fills it, then calls CargaPresupuestos.
    data::MemTable *LocPresupMem = nullptr;
    // The combo follows LocPresupMem, its first row chosen; `numPresup` is chosen instead when
    // the list holds it. The combo is enabled when the list has rows.
    void CargaPresupuestos(const QString &numPresup = {});
    // The earliest date the user may list; none for users with the right.
    void PonLimite(const std::optional<QDate> &limite);

    QDate Desde() const;
    QDate Hasta() const;
    // The budget chosen; empty when every budget is listed ("Incluir todas las obras ").
    QString Presupuesto() const;
    bool TodasObras() const;

    void BuscaPresupuesto();
    void TodasObrasClick();

    QDateEdit *FecIniEdt = nullptr;
    QDateEdit *FecFinEdt = nullptr;
    QLabel *PresupuestoLbl = nullptr;
    QLabel *NumPresupLbl = nullptr;
    QComboBox *NumPresupCombo = nullptr;
    QToolButton *BuscaBtn = nullptr;
    QCheckBox *TodasObrasChk = nullptr;

protected:
    // The limit goes back on every resize (the dialog docks and shows the frame so), over any
    // date set meanwhile.
    void resizeEvent(QResizeEvent *e) override;

private:
    void aplicaLimite();

    std::unique_ptr<data::MemTable> m_presup;
    std::optional<QDate> m_limite;
};
