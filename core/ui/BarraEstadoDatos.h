#pragma once
// The status bar of a maintenance window over one dataset: "Registro n de m", a picture for
// browsing or editing, and the dataset's state text ("Edición", "Inserción" or empty).

#include <QStatusBar>

class QLabel;
namespace data {
class Dataset;
}

class BarraEstadoDatos : public QStatusBar {
    Q_OBJECT
public:
    explicit BarraEstadoDatos(data::Dataset *ds, QWidget *parent = nullptr);
    void Actualiza();
    QString TextoRegistro() const;
    QString TextoEstado() const;

private:
    data::Dataset *m_ds;
    QLabel *m_registro, *m_icono, *m_estado, *m_libre;
};
