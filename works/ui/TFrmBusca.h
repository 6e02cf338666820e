#pragma once
// "Exploración de Obras": the works folders of the data root, maintained as folders (new
// from the template, rename, delete with the work reports moved into the folder, bring back,
// erase) and picked to open. Shown modally by AcAbrir (its OK opens the chosen folder with
// the chosen window) and by "&Explorar Obras" (its OK opens nothing). The folder work is
// works/WorksExplorer.

#include "works/WorksExplorer.h"

#include <QDialog>

class QAction;
class QCheckBox;
class QListWidget;
class QListWidgetItem;
class QMenu;
class QPushButton;
class QToolBar;
class QToolButton;

class TFrmBusca : public QDialog {
    Q_OBJECT
public:
    explicit TFrmBusca(const works::ExploradorObras &e, QWidget *parent = nullptr);

    QString CarpetaElegida;
    // The window the caller opens: 0 card, 1 budget, 2 certification (3, 4: none).
    int TagAbrir = 0;

    QListWidget *ListView1 = nullptr;
    QToolBar *Barra = nullptr;
    QToolButton *AbrirBtn = nullptr;
    QMenu *AbrirMenu = nullptr;
    QAction *NuevoBtn = nullptr;
    QAction *BorrarBtn = nullptr;
    QAction *RecuperaBtn = nullptr;
    QAction *IconosBtn = nullptr;
    QAction *ListaBtn = nullptr;
    QAction *PropiedadesBtn = nullptr;
    QAction *EliminarAction = nullptr;
    QCheckBox *VerBorradosChk = nullptr;
    QPushButton *CancelarBtn = nullptr;

    void Listar();
    // Selects the item of `folder`; false when it is not listed.
    bool Selecciona(const QString &folder);
    QString Seleccionada() const;

    void NuevoBtnClick();
    // Starts renaming the selected works (F2).
    void RenombrarClick();
    // The caption edit ended with `text` (new works or rename); Esc abandons with an empty
    // optional text through CancelaEdicion.
    void FinEdicion(const QString &text);
    void CancelaEdicion();
    void BorrarBtnClick();
    void RecuperaBtnClick();
    void EliminarClick();
    // Open with window `tag` (-1: keep TagAbrir, as a double-click does).
    void AbrirClick(int tag = -1);
    void PropiedadesBtnClick();

protected:
    void keyPressEvent(QKeyEvent *e) override;
    void showEvent(QShowEvent *e) override;

private:
    void actualizaBotones();
    void muestraError(const std::exception &e);

    works::ExploradorObras m_e;
    QListWidgetItem *m_editando = nullptr;
    bool m_nuevo = false;
    QString m_anterior;
};

// The explorer as AcAbrir shows it: the folder chosen (empty when cancelled) and its window.
QString EligeCarpetaConExplorador(const works::ExploradorObras &e, int &tag, QWidget *parent = nullptr);
