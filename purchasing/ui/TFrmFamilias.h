#pragma once
// "Mantenimiento de Familias" and "Mantenimiento de Subfamilias": the classification lists
// of the material cards in a grid over the general module's Familias and SubFamilias. Codes,
// guards and questions are the datasets' own rules; the windows present the rows and lend
// them to the main window's navigation bar.

#include "core/ui/TMdiChild.h"

#include <QPointer>

class BarraEstadoDatos;
class DBGrid;
class QComboBox;
class QMdiArea;
class TDMGeneral;


// The two windows differ only in their dataset, caption and columns.
class TFrmListaCodigos : public TMdiChild {
    Q_OBJECT
public:
    TFrmListaCodigos(TDMGeneral &dm, data::Dataset *ds, const QString &caption, const QString &tituloCodigo, int anchoCodigo,
                     const QString &tituloDesc, const QStringList &ordenes, QWidget *parent);
    ~TFrmListaCodigos() override;

    DBGrid *Grid = nullptr;
    QComboBox *OrdenCombo = nullptr;
    BarraEstadoDatos *BarraEstado = nullptr;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    TDMGeneral &m_dm;
    data::Dataset *m_ds;
};

class TFrmFamilias : public TFrmListaCodigos {
    Q_OBJECT
public:
    explicit TFrmFamilias(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmFamilias() override;
};

class TFrmSubFamilias : public TFrmListaCodigos {
    Q_OBJECT
public:
    explicit TFrmSubFamilias(TDMGeneral &dm, QWidget *parent = nullptr);
};

extern QPointer<TFrmFamilias> FrmFamilias;
extern QPointer<TFrmSubFamilias> FrmSubFamilias;

namespace purchasing {
TFrmFamilias *MuestraFamilias(QMdiArea *area, TDMGeneral &dm);
TFrmSubFamilias *MuestraSubFamilias(QMdiArea *area, TDMGeneral &dm);
} // namespace purchasing
