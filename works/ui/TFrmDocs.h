#pragma once
// "Carpeta de documentos de la obra": the documents folder of a works (DOCS of its works
// card) as a file list inside the main window. The user changes the folder, adds files by
// dialog or by dropping files and folders on the window, browses back and forward, and
// opens documents with the desktop's program.

#include "core/ui/TMdiChild.h"

#include <QPointer>
#include <QStringList>
#include <functional>
#include <memory>

class QAbstractItemView;
class QAction;
class QFileSystemModel;
class QLabel;
class QListView;
class QMdiArea;
class QStackedWidget;
class QToolBar;
class QTreeView;
namespace data {
class Connection;
class Table;
}

class TFrmDocs : public TMdiChild {
    Q_OBJECT
public:
    explicit TFrmDocs(QWidget *parent = nullptr);
    ~TFrmDocs() override;

    // The documents folder and the folder the list shows.
    QString Carpeta;
    QString CarpetaActual() const { return m_actual; }

    data::Table *Obras = nullptr;
    QLabel *ObraLbl = nullptr;
    QLabel *UbicacionLbl = nullptr;
    QToolBar *Barra = nullptr;
    QAction *AtrasAction = nullptr, *AdelanteAction = nullptr, *InsertarAction = nullptr, *DetallesAction = nullptr,
            *IconosGrandesAction = nullptr, *IconosAction = nullptr, *ListaAction = nullptr, *CarpetaAction = nullptr;
    QFileSystemModel *Modelo = nullptr;
    QTreeView *Detalles = nullptr;
    QListView *Iconos = nullptr;

    // Binds the works card of connection `conexion` and shows `carpeta` (asks for a folder
    // when it does not exist).
    void Muestra(const QString &carpeta, data::Connection &conexion);
    void Navega(const QString &carpeta, bool historial = true);
    void Atras();
    void Adelante();
    void InsertarClick();
    // The folder button: a folder for the works' documents, stored on its works card.
    void CarpetaClick();
    // Copies dropped files and folders into the folder shown.
    void Suelta(const QStringList &rutas);
    // A double click: folders are entered, documents opened.
    void Abre(const QString &ruta);

    // Dialogs (tests put their answers here): a folder (empty: cancelled), files to add.
    static std::function<QString(const QString &desde, QWidget *)> EligeCarpeta;
    static std::function<QStringList(const QString &desde, QWidget *)> EligeArchivos;
    static std::function<bool(const QString &path)> AbreDocumento;

protected:
    void dragEnterEvent(QDragEnterEvent *e) override;
    void dropEvent(QDropEvent *e) override;
    void closeEvent(QCloseEvent *e) override;

private:
    void vista(int modo);
    void actualizaObra();
    QAbstractItemView *vistaActual() const;

    // The window's own connection to the works folder: it may outlive the works' module.
    std::unique_ptr<data::Connection> m_con;
    QStackedWidget *m_pila = nullptr;
    QString m_actual;
    QStringList m_historial;
    int m_posicion = -1;
};

extern QPointer<TFrmDocs> FrmDocs;

// Shows the documents folder `carpeta` of the works whose connection is `conexion`, inside
// `area`; one window for every works.
void MuestraDocumentosObra(QMdiArea *area, const QString &carpeta, data::Connection &conexion);
