#pragma once
// "Detalle Superficies": the surfaces per floor of a works (DETSUPERF.dbf), from which the
// works card's built surface is summed. Shown modally by the budget summary and the works
// card through EditaSuperficies.

#include <QDialog>
#include <QPointer>

class DBGrid;
class QLabel;
class QPushButton;
class TDMObra;

class TFrmSuperficies : public QDialog {
    Q_OBJECT
public:
    explicit TFrmSuperficies(QWidget *parent = nullptr);
    ~TFrmSuperficies() override;

    // Set when a surface row was posted while the dialog was shown.
    bool Cambiado = false;

    DBGrid *Grid = nullptr;
    QLabel *TotSupLbl = nullptr;
    QPushButton *AceptarBtn = nullptr;

    // Binds the grid to the works' surfaces; the works' after-post rule marks the dialog
    // changed and shows the new total while it lives.
    void Enlaza(TDMObra &dm);

private:
    QPointer<TDMObra> m_dm;
};

extern QPointer<TFrmSuperficies> FrmSuperficies;

// Shows the surfaces of the works with `totalTexto` as its total (an empty table gets a
// first row). On OK, or when a row was posted, the works card's current row takes the sum
// of floors x surface as its built surface (posted). True when the built surface was updated.
bool EditaSuperficies(TDMObra &dm, const QString &totalTexto, QWidget *parent);
