#pragma once
// The works code box of the dialogs that act on the reports of a works: the register's codes
// typed as "###/####", the search button (and F3), the works name shown beside it once the code
// is found, and the search opened when the box is left empty (unless the user is leaving by
// `salida`).

#include <QObject>
#include <QString>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QToolButton;
class QWidget;
class TDMGeneral;

namespace widgets {
class FormRows;
}

namespace workreports {

class CajaObra : public QObject {
    Q_OBJECT
public:
    CajaObra(TDMGeneral &dm, QWidget *parent, const QString &inicial = {});

    QComboBox *Caja = nullptr;
    QToolButton *Boton = nullptr;
    QLabel *Nombre = nullptr;   // hidden until the code is a works of the register

    // A row of `rows` captioned `label`: the box, its button and the name.
    QLabel *Coloca(widgets::FormRows &rows, const QString &label);

    QString Codigo() const;
    void SetCodigo(const QString &codigo);
    // The code is a works of the register.
    bool Existe() const;
    // Leaving the box empty opens the search (false: the box may stay empty).
    bool BuscaSiVacia = true;
    // Leaving the box empty for this widget opens no search.
    void SetSalida(QWidget *salida) { m_salida = salida; }
    // Opens "Búsqueda de Obras" (an empty register is told).
    void Busca();

signals:
    void cambiada();

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    void muestraNombre();

    TDMGeneral &m_dm;
    QWidget *m_salida = nullptr;
};

// The group `titulo` of the dates the reports are taken from: "Intervalo de Fechas " turns the
// "Desde " and "Hasta" dates (today at first) on.
QGroupBox *GrupoIntervalo(QWidget *parent, const QString &titulo, QCheckBox *&activo, QLabel *&desdeLbl, QDateEdit *&desde,
                          QLabel *&hastaLbl, QDateEdit *&hasta);

} // namespace workreports
