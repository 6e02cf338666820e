#pragma once
// "Filtro de Búsquedas de Partes de Obra": the works and the dates the report search narrows its
// list to. Modal; the caller reads the boxes after "&Aceptar".

#include <QDate>
#include <QDialog>

class DBText;
class QComboBox;
class QDateEdit;
class QPushButton;
class QToolButton;
class TDMGeneral;

class TFrmFiltro : public QDialog {
    Q_OBJECT
public:
    // `obra`: the works the box starts with; both dates start on today.
    TFrmFiltro(TDMGeneral &dm, const QString &obra, QWidget *parent = nullptr);

    QComboBox *BuscaObras = nullptr;
    QToolButton *BuscaObrasBtn = nullptr;
    DBText *TipoObraLbl = nullptr;
    QDateEdit *FechaIni = nullptr, *FechaFin = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    QString Obra() const;
    QDate Desde() const;
    QDate Hasta() const;

protected:
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    // The works search into the box; an empty register is told.
    void buscaObra();

    TDMGeneral &m_dm;
};
