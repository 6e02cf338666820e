#pragma once
// "Ficha de Subcontrata en obra": one subcontract of a works (SUBCONT.dbf of the works
// module), its speciality and supplier chosen by search, and its contract document made from
// the firm's RTF template. Shown modally by the works card on its subcontracts grid.

#include <QDialog>
#include <QPointer>
#include <functional>

class FormBinding;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QStatusBar;
class QToolButton;
class TDMGeneral;
class TDMObra;

class TFrmFichaSubcontrata : public QDialog {
    Q_OBJECT
public:
    TFrmFichaSubcontrata(TDMGeneral &general, TDMObra &dm, QWidget *parent = nullptr);
    ~TFrmFichaSubcontrata() override;

    QPointer<TDMObra> DMObra;

    QLineEdit *TIPO = nullptr;
    QToolButton *BuscaTipoBtn = nullptr;
    QLineEdit *CODI = nullptr;
    QToolButton *BuscaProvBtn = nullptr;
    QLineEdit *NOMBRE = nullptr;
    QDateEdit *FECCONT = nullptr;
    QLineEdit *ContratoEdt = nullptr;
    QToolButton *AbrirContratoBtn = nullptr;
    QLineEdit *IMPCONT = nullptr;
    QLineEdit *OBJETOCONT = nullptr;
    QLineEdit *NUMPRE = nullptr;
    QStatusBar *Estado = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelarBtn = nullptr;
    QPushButton *ContratoBtn = nullptr;
    QToolButton *PrimeroBtn = nullptr, *AnteriorBtn = nullptr, *SiguienteBtn = nullptr, *UltimoBtn = nullptr;

    void BuscaTipoClick();
    void BuscaProvClick();
    void AceptarBtnClick();
    void CancelarBtnClick();
    void AbrirContratoClick();
    void ContratoBtnClick();
    // Status bar and contract button after a move.
    void FilaCambiada();

    // Choices the user makes in dialogs (tests put theirs here): a speciality, a supplier
    // code, the file to save the contract as (empty: cancelled).
    static std::function<QString(TDMGeneral &, QWidget *)> EligeEspecialidad;
    static std::function<QString(TDMGeneral &, QWidget *)> EligeProveedor;
    static std::function<QString(const QString &sugerido, QWidget *)> GuardarComo;
    // Opens a document with the desktop's program.
    static std::function<bool(const QString &path)> AbreDocumento;

protected:
    void closeEvent(QCloseEvent *e) override;
    void keyPressEvent(QKeyEvent *e) override;
    bool eventFilter(QObject *o, QEvent *e) override;

private:
    TDMGeneral &m_general;
    FormBinding *m_form = nullptr;
};

// Shows the card of the works module's current subcontract modally.
void MuestraFichaSubcontrata(TDMGeneral &general, TDMObra &dm, QWidget *parent);
