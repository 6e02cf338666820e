#pragma once
// "Datos del Parte de Trabajo": the header card of the report shown in the work-report window,
// shared by every report of its works and date: the client and works texts a printed report
// shows. The client part may be filled from the client file. Modal; "&Aceptar" stores the card,
// Esc leaves it as it was.

#include <QDialog>

#include <functional>

class DBEdit;
class DBText;
class QGroupBox;
class QPushButton;
class QToolButton;
class QUrl;
class TDMGeneral;

class TFrmFichaParte : public QDialog {
    Q_OBJECT
public:
    // The report shown must be stored: its card is appended when the works and date have none.
    TFrmFichaParte(TDMGeneral &dm, QWidget *parent = nullptr);
    ~TFrmFichaParte() override;

    DBText *NUMP = nullptr, *DENOM = nullptr, *DATAP = nullptr;
    DBEdit *NOM1 = nullptr, *NOM2 = nullptr, *NIF1 = nullptr, *NIF2 = nullptr, *DIR = nullptr, *CP = nullptr,
           *POBLACIO = nullptr, *TELEF1 = nullptr, *TELEF2 = nullptr, *EMAIL = nullptr, *OBRA = nullptr, *EMPLA = nullptr,
           *TERM = nullptr;
    QToolButton *EMailBtn = nullptr, *BuscaClientesBtn = nullptr;
    QPushButton *BitBtn1 = nullptr;
    // The client's data and the works' group: a caller that only shows the card disables both,
    // and the card is then never written.
    QWidget *DatosPanel = nullptr;
    QGroupBox *DatosObra = nullptr;

    // The client search: the chosen client's data go into the card, which is stored.
    void BuscaClientesBtnClick();
    void EMailBtnClick();

    // How a mail link is handed to the desktop (tests put their own).
    static std::function<bool(const QUrl &)> AbrirUrl;

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void done(int r) override;

private:
    TDMGeneral &m_dm;
};
