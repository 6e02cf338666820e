#pragma once
// "Nueva Partida de Coste": the title, planned price and description of a new cost item of the
// open works. No command of the program opens it yet: the selection dialog's "Crear" stays
// disabled.

#include <QDialog>

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TDMGeneral;
class TEditorNum;

class TFrmNuevaPartidaCoste : public QDialog {
    Q_OBJECT
public:
    // `obra`: the works code whose number and name head the dialog.
    TFrmNuevaPartidaCoste(TDMGeneral &dm, const QString &obra, QWidget *parent = nullptr);

    QLabel *NumObraLbl = nullptr;
    QLabel *NombreObraLbl = nullptr;
    QLineEdit *TituloEdt = nullptr;
    TEditorNum *PrecioEdt = nullptr;
    QPlainTextEdit *DescripcionMemo = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;
};

// Shows the dialog for works `obra`; on OK fills `titulo` and `descripcion` and returns true.
bool NuevaPartidaCoste(TDMGeneral &dm, const QString &obra, QString &titulo, QString &descripcion,
                       QWidget *parent = nullptr);
