#include "works/ui/MainWindowWiring.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelFiles.h"
#include "core/TDMGeneral.h"
#include "core/ui/NavigationBar.h"
#include "core/ui/TFrmMain.h"
#include "core/ui/TFrmMainStatusBar.h"
#include "core/Servicios.h"
#include "core/ui/TFrmReindexa.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "works/OpenWorks.h"
#include "works/TDMObra.h"
#include "works/WorksRegister.h"
#include "works/ui/TFrmDatos.h"
#include "works/ui/TFrmBusca.h"
#include "works/ui/TFrmBuscaObras.h"
#include "works/ui/TFrmCreaObra.h"
#include "works/ui/TFrmFichaObra.h"
#include "works/ui/TFrmImportaFIEBDC.h"
#include "works/ui/TFrmProyectos.h"
#include "works/ui/TFrmExportaDatos.h"
#include "works/ui/TFrmImportaOld.h"

#include <QDir>
#include <QFileInfo>
#include <QInputDialog>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <memory>

namespace works {

namespace {

// The navigators' window services, over the main window's public parts.
class MainWindowHost : public TFrmDatosHost {
public:
    MainWindowHost(TFrmMain &main, TDMGeneral &dm) : m_main(&main), m_programFolder(dm.ProgramFolder()) {}

    QMdiArea *MdiArea() override { return m_main ? m_main->MdiArea : nullptr; }
    void SetStatusPanels(const QString &panel0, const QString &panel1) override
    {
        if (!m_main)
            return;
        // A closed works names nothing: the bar goes back to the general connection.
        if (panel0.isEmpty() && panel1.isEmpty()) {
            m_main->MuestraConexion();
            return;
        }
        m_main->BarraEstado->SetPanelText(0, panel0);
        m_main->BarraEstado->SetPanelText(1, panel1);
    }
    void SetMainCaption(const QString &caption) override
    {
        if (m_main)
            m_main->setWindowTitle(caption);
    }
    void BindRecordNavigator(data::Dataset *ds) override
    {
        if (!m_main)
            return;
        if (!m_main->DBNavegacionBar->isVisible()) {
            m_main->DBNavegacionBar->setVisible(true);
            if (QAction *a = m_main->Acciones->Find(QStringLiteral("BarraNav")))
                a->setChecked(true);
        }
        m_main->DBNavegacionBar->Bind(ds);
    }
    void ClickInvoicing() override
    {
        if (m_main)
            m_main->Acciones->Trigger(QStringLiteral("FactPorAdministracion"));
    }
    void ClickWorkReports() override
    {
        if (m_main)
            m_main->Acciones->Trigger(QStringLiteral("PartesDeTrabajo"));
    }
    bool InvoicingAvailable() const override { return enabled(QStringLiteral("FactPorAdministracion")); }
    bool WorkReportsAvailable() const override { return enabled(QStringLiteral("PartesDeTrabajo")); }
    QString ProgramFolder() const override
    {
        return m_programFolder.isEmpty() ? TFrmDatosHost::ProgramFolder() : core::AddBackslash(m_programFolder);
    }

private:
    bool enabled(const QString &id) const
    {
        QAction *a = m_main ? m_main->Acciones->Find(id) : nullptr;
        return a && a->isEnabled();
    }
    QPointer<TFrmMain> m_main;
    QString m_programFolder;
};

std::unique_ptr<MainWindowHost> g_host;
QPointer<TFrmMain> g_main;

QList<TFrmDatos *> navegadores()
{
    QList<TFrmDatos *> out;
    if (!g_main)
        return out;
    for (QMdiSubWindow *sub : g_main->MdiArea->subWindowList())
        if (auto *nav = qobject_cast<TFrmDatos *>(sub->widget()))
            out << nav;
    return out;
}

// The works of the register whose folders are under the data root, to choose one from.
QString eligeDelRegistro()
{
    const OpenWorksContext &ctx = openWorksContext();
    data::Dataset *obras = ctx.obras;
    if (!obras || !obras->active())
        return {};
    QStringList items, folders;
    data::CursorGuard keep(*obras);
    obras->first();
    if (obras->eof()) {
        // Opening does nothing on an empty register unless it says why.
        data::prompt().inform(QStringLiteral("El Fichero de Obras está Vacio"));
        return {};
    }
    for (; !obras->eof(); obras->next()) {
        const QString carpeta = obras->fieldByName(QStringLiteral("UBICACION")).asString().trimmed();
        if (!core::UbicacionObraValida(carpeta) || !QFileInfo(RutaConexionObra(ctx, carpeta)).isDir())
            continue;
        items << obras->fieldByName(QStringLiteral("NUMP")).asString().trimmed() + QStringLiteral(" - ")
                + obras->fieldByName(QStringLiteral("DENOM")).asString().trimmed() + QStringLiteral("  [") + carpeta
                + QLatin1Char(']');
        folders << carpeta;
    }
    if (items.isEmpty()) {
        data::prompt().inform(QStringLiteral("No se encuentra la carpeta de ninguna obra del Fichero de Obras en ")
                              + core::AddBackslash(ctx.carpetaObras));
        return {};
    }
    bool ok = false;
    const QString item = QInputDialog::getItem(g_main, QStringLiteral("Exploración de Obras"), QStringLiteral("&Obra"),
                                               items, 0, false, &ok);
    const int i = int(items.indexOf(item));
    return ok && i >= 0 ? folders[i] : QString();
}

works::ExploradorObras explorador(TDMGeneral &dm)
{
    return {dm.CarpetaObras, dm.Obras, dm.BravonettaGeneral.get()};
}

bool buscaConElegidor()
{
    return AbreObraEnCarpeta(EligeCarpetaObra ? EligeCarpetaObra() : QString());
}

// Closes the budget window of the works in course after asking `pregunta` (Yes, No, Cancel);
// false when it stays open.
bool cierraVentanaPresupuesto(const QString &pregunta)
{
    if (TFrmDatos *nav = NavegadorEnCurso())
        if (TDMObra *dm = nav->DMObra())
            while (dm->FrmPresup) {
                if (data::prompt().ask(pregunta, data::Buttons::YesNoCancel, data::caption::Confirmacion) != data::Answer::Yes)
                    return false;
                if (auto *w = dynamic_cast<QWidget *>(dm->FrmPresup))
                    w->close();
            }
    return true;
}

// Runs the works search when no works is open; false when the user opened none.
bool hayObraOBusca()
{
    if (ObrasAbiertas() > 0)
        return true;
    if (!BuscaObrasAbrir || !BuscaObrasAbrir())
        return false;
    return ObrasAbiertas() > 0;
}

} // namespace

std::function<QString()> EligeCarpetaObra = eligeDelRegistro;
std::function<bool()> BuscaObrasAbrir = buscaConElegidor;

int TagEligeCarpeta = 0;

void EnlazaVentanaPrincipal(TFrmMain &main, TDMGeneral &dm)
{
    g_main = &main;
    g_host = std::make_unique<MainWindowHost>(main, dm);
    SetTFrmDatosHost(g_host.get());
    QObject::connect(&main, &QObject::destroyed, [host = g_host.get()] {
        // The navigators go with the main window; nothing may reach it afterwards.
        if (tfrmDatosHost() == host)
            SetTFrmDatosHost(nullptr);
    });

    TFrmMain *m = &main;
    // The works explorer chooses the folder, unless a chooser of its own was put in its place.
    TDMGeneral *d = &dm;
    if (auto *f = EligeCarpetaObra.target<QString (*)()>(); f && *f == eligeDelRegistro) {
        EligeCarpetaObra = [m, d] {
            TagEligeCarpeta = 0;
            return m ? EligeCarpetaConExplorador(explorador(*d), TagEligeCarpeta, m) : QString();
        };
        QObject::connect(&main, &QObject::destroyed, [] { EligeCarpetaObra = eligeDelRegistro; });
    }
    main.EnableCommand(QStringLiteral("AcAbrir"), [] {
        TagEligeCarpeta = 0;
        const QString carpeta = EligeCarpetaObra ? EligeCarpetaObra() : QString();
        AbreObraEnCarpeta(carpeta, TagEligeCarpeta);
    });
    // The budgets of a works, chosen inside the window, beside the open works.
    main.EnableCommand(QStringLiteral("Proyectos"), [m, d] { MuestraProyectosObra(*d, QString(), true, false, m->MdiArea, m); });
    main.EnableCommand(QStringLiteral("ExportarAction"), [m, d] { MuestraExportaDatos(*d, m); });
    // Maintenance only: its OK opens nothing.
    main.EnableCommand(QStringLiteral("ExplorarObras"), [m, d] {
        TFrmBusca f(explorador(*d), m);
        f.exec();
    });
    main.EnableCommand(QStringLiteral("AcCreaPantalla"),
                       [m] { AcCreaPantalla(m->CommandTag(QStringLiteral("AcCreaPantalla"))); });
    main.EnableCommand(QStringLiteral("AcVerDM"), [] { AcVerDM(); });
    // The works search opens the works; it says so itself when the register is empty.
    BuscaObrasAbrir = [m, d] { return m && BuscaObrasYAbre(*d, m); };
    QObject::connect(&main, &QObject::destroyed, [] { BuscaObrasAbrir = buscaConElegidor; });
    main.EnableCommand(QStringLiteral("AbrirObra"), [] {
        if (BuscaObrasAbrir)
            BuscaObrasAbrir();
    });
    main.EnableCommand(QStringLiteral("Nuevo"), [m, d] {
        const QString carpeta = CreaObraNuevaConDialogo(*d, false, m);
        if (carpeta.isEmpty())
            return;
        // The works opens on its card, from its register row.
        if (d->Obras->locate(QStringLiteral("UBICACION"), {carpeta}))
            AbrirNavegadorObra(0);
    });
    // The works card, budget and certification windows come from their subsystems, which
    // register them (RegistraVentanaObra) from their own main-window wiring: each command is
    // enabled while its window exists, and the open navigators' side bars follow.
    VentanasObraCambiadas = [m] {
        if (!m)
            return;
        m->EnableCommand(QStringLiteral("FichadeObra"), !VentanaObraRegistrada(0) ? std::function<void()>() : [m] {
            if (!hayObraOBusca())
                return;
            m->SetCommandTag(QStringLiteral("AcCreaPantalla"), 0);
            m->Acciones->Trigger(QStringLiteral("AcCreaPantalla"));
        });
        // The budget and certification pages of the navigator in course.
        for (const auto &[id, page] : {std::pair{QStringLiteral("ConfeccionarPresupuesto"), 1},
                                       std::pair{QStringLiteral("ConfeccionarCertificacion"), 2}})
            m->EnableCommand(id, !VentanaObraRegistrada(page) ? std::function<void()>() : [page = page] {
                if (!hayObraOBusca())
                    return;
                if (TFrmDatos *nav = NavegadorEnCurso())
                    nav->OvcLookOutBar1ItemClick(page);
            });
        for (TFrmDatos *nav : navegadores())
            nav->ActualizaOpciones();
    };
    QObject::connect(&main, &QObject::destroyed, [] { VentanasObraCambiadas = nullptr; });
    // The works card is this subsystem's own window.
    RegistraVentanaObra(0, {[d](TFrmDatos &) -> TMdiChild * { return new TFrmFichaObra(*d); },
                            [](TMdiChild &w, TDMObra *m) { EnlazarFichaObra(static_cast<TFrmFichaObra &>(w), m); }});
    // It reads the general module, which goes with the main window.
    QObject::connect(&main, &QObject::destroyed, [] { RegistraVentanaObra(0, {}); });

    // FIEBDC-3 import into the works in course. The import rewrites the budget tables, so
    // an open budget window is closed first.
    main.EnableCommand(QStringLiteral("ImportarBC3"), [m] {
        if (!cierraVentanaPresupuesto(QStringLiteral("La importación del formato BC3 NO puede realizarse\r\ncon la ventana de "
                                                    "presupuestos abierta\r\n¿ Desea cerrar la ventana ?")))
            return;
        if (!hayObraOBusca())
            return;
        TFrmDatos *nav = NavegadorEnCurso();
        TDMObra *dm = nav ? BuscaDMObra(nav->CarpetaObra) : nullptr;
        if (!dm)
            return;
        const QString codigo = dm->FitObra->isEmpty() ? QString() : dm->FitObra->fieldByName(QStringLiteral("NUMP")).asString();
        MuestraImportaFIEBDC(*dm, codigo, m);
    });

    // Import of a works of the previous version into the works in course; it rewrites the
    // budget through the rows the budget window shows, so that window is closed first too.
    main.EnableCommand(QStringLiteral("ImportarVersionAnterior"), [m, d] {
        if (!cierraVentanaPresupuesto(QStringLiteral("La importación de la versión anterior NO puede realizarse\r\ncon la "
                                                    "ventana de presupuestos abierta\r\n¿ Desea cerrar la ventana ?")))
            return;
        if (!hayObraOBusca())
            return;
        TFrmDatos *nav = NavegadorEnCurso();
        if (TDMObra *dm = nav ? BuscaDMObra(nav->CarpetaObra) : nullptr)
            MuestraImportaOld(*d, *dm, m);
    });

    // A works' own windows keep its tables, not the general ones: a rebuild of the general
    // files leaves them open.
    core::ServiciosObras &servicios = core::servicios().obras;
    servicios.esVentanaDeObra = [](QWidget *w) {
        if (qobject_cast<TFrmDatos *>(w))
            return true;
        for (TFrmDatos *nav : navegadores())
            if (nav->Posee(w))
                return true;
        return false;
    };
    QObject::connect(&main, &QObject::destroyed, [] { core::servicios().obras.esVentanaDeObra = nullptr; });
    // The reindex commands free and take back the tables of the works in course.
    servicios.obraEnCurso = []() -> std::optional<ObraEnCursoReindex> {
        TFrmDatos *nav = NavegadorEnCurso();
        TDMObra *dm = nav ? BuscaDMObra(nav->CarpetaObra) : nullptr;
        if (!dm)
            return std::nullopt;
        return ObraEnCursoReindex{dm->Tablas(), dm->DBObra->folder()};
    };
}

} // namespace works
