#include "core/TDMGeneral.h"

#include "data/WriteScope.h"

#include "core/PimbrelError.h"
#include "core/PimbrelFiles.h"
#include "core/RunTempFolder.h"
#include "core/TDMGeneralModules.h"
#include "data/Prompt.h"
#include "platform/MountLocks.h"
#include "platform/ProgramVersion.h"
#include "xbase/Error.h"
#include "xbase/ReadScope.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

TDMGeneral *DMGeneral = nullptr;

namespace {

const QString kErrorBD = QStringLiteral("Error de Base de Datos");

#define T(member, file, order, master, masterFields, filter, tag) \
    {&TDMGeneral::member, #member, file, order, master, masterFields, filter, tag}
using TableDef = core::TableDef<TDMGeneral>;

// In creation order, which is also the order the datasets are opened in.
const TableDef kTables[] = {
    T(DenomObras, "Obras.DBF", "NUMP", "", "", "", 0),
    T(FichaObras, "Fitpre.DBF", "NUMP;NUMERO", "", "", "", 1),
    T(TotalParte, "TotalParte.dbf", "NUMPART", "", "", "", 1),
    T(Bancos, "Bancos.dbf", "tag:BANC", "", "", "", 0),
    T(BancosAux, "Bancos.dbf", "tag:BANC", "", "", "", 0),
    T(SubFamiliasAux, "SubFamilias.dbf", "CODI", "", "", "", 0),
    T(SubFamilias, "SubFamilias.dbf", "CODI", "", "", "", 0),
    T(Obras, "Obras.DBF", "NUMP", "", "", "", 0),
    T(ObrasAux, "Obras.DBF", "NUMP", "", "", "", 0),
    T(Configuracion, "Config.dbf", "", "", "", "", 0),
    T(InfControl, "INFCONTROL.dbf", "TIPO", "", "", "", 0),
    T(Proveedores, "PROVEEDOR.dbf", "CODI", "", "", "", 0),
    T(FormaPago, "FPAGO.dbf", "CODIGO", "", "", "", 0),
    T(FormaPagoAux, "FPAGO.dbf", "CODIGO", "", "", "", 0),
    T(ProveedoresAux, "PROVEEDOR.dbf", "CODI", "", "", "", 0),
    T(Clientes, "CLIENTES.dbf", "CODI", "", "", "", 0),
    T(ClientesAux, "CLIENTES.dbf", "CODI", "", "", "", 0),
    T(Categorias, "Categorias.dbf", "CATEG", "", "", "", 0),
    T(PersonalAux, "Personal.dbf", "CODI", "", "", "", 0),
    T(Personal, "Personal.dbf", "CODI", "", "", "", 0),
    T(Profesiones, "Profesiones.dbf", "CODI", "", "", "", 0),
    T(Materiales, "Materiales.dbf", "CODI", "", "", "", 0),
    T(MaterialesAux, "Materiales.dbf", "CODI", "", "", "", 0),
    T(Familias, "Familias.dbf", "CODI", "", "", "", 0),
    T(FamiliasAux, "Familias.dbf", "CODI", "", "", "", 0),
    T(Partes, "Partes.dbf", "NOBRA;DATA", "", "", "", 0),
    T(ParteIndustriales, "ParteIndustrial.dbf", "NOBRA;NUMPRE;TIPO;DATA;CODPROV", "Partes", "NOBRA;NUMPRE;TIPO;DATA", "", 0),
    T(ParteIndustrialesAux, "ParteIndustrial.dbf", "NOBRA;NUMPRE;TIPO;DATA;CODPROV", "", "", "", 0),
    T(PartesAux, "Partes.dbf", "NOBRA;DATA", "", "", "", 1),
    T(PartesPersonal, "PartePersonal.dbf", "NOBRA;NUMPRE;TIPO;DATA", "Partes", "NOBRA;NUMPRE;TIPO;DATA", "", 0),
    T(Ofertas, "OFERTAS.dbf", "NOBRA;CODMAT;CODPROV", "", "", "", 0),
    T(ParteMaterial, "ParteMaterial.dbf", "NOBRA;NUMPRE;TIPPART;DATA", "Partes", "NOBRA;NUMPRE;TIPO;DATA", "", 0),
    T(ContadorPartes, "Partes.dbf", "NUMPART", "", "", "", 1),
    T(PartesPersonalAux, "PartePersonal.dbf", "NUMPART", "", "", "", 0),
    T(ParteMaterialAux, "ParteMaterial.dbf", "NUMPARTE", "", "", "", 0),
    T(Facturas, "Facturas.dbf", "NOBRA;SERIE;NUMFAC;DATAFAC", "", "", "", 0),
    T(FacturasAux, "Facturas.dbf", "SERIE;NUMFAC", "", "", "", 1),
    T(PartesdeFactura, "Partes.dbf", "NUMEMP;SERIE;NUMFACT;DATA", "Facturas", "NUMEMP;SERIE;NUMFAC", "", 1),
    T(ControlPersonal, "PartePersonal.dbf", "CODI;DATA", "", "", "", 1),
    T(Calendari, "Calendari.dbf", "DATA", "", "", "", 0),
    T(Tarifas, "Tarifas.dbf", "NOBRA;DATA", "", "", "", 0),
    T(ProfesionesAux, "Profesiones.dbf", "CODI", "", "", "", 0),
    T(SuministrosAux, "ParteMaterial.dbf", "NUMDOC;NUMRECMOV", "", "", "", 0),
    T(CabExistencias, "CabExistencias.dbf", "OBRA;TIPO;DATA", "", "", "", 0),
    T(DetExistencias, "DetExistencias.dbf", "NUM", "CabExistencias", "NUM", "", 0),
    T(DetExistenciasAux, "DetExistencias.dbf", "NUM", "", "", "", 0),
    T(CabExistenciasAux, "CabExistencias.dbf", "NUM", "", "", "", 0),
    T(VencimientosAux, "Vencimientos.dbf", "APUNT", "", "", "", 0),
    T(Vencimientos, "Vencimientos.dbf", "APUNT", "Saldos", "NUMAP", "", 0),
    T(SaldosAux, "Saldos.dbf", "NUMAP", "", "", "", 0),
    T(Saldos, "Saldos.dbf", "NUMEMP;TIPCUEN;CODI;DATAFAC", "", "", "", 0),
    T(ResumenCategoria, "ResumCategoria.dbf", "CODCAT", "", "", "", 0),
    T(SaldoIni, "SaldoInicial.dbf", "TIPO;CODI;ANYO", "Proveedores", "CODI", "", 0),
    T(SaldoIniAux, "SaldoInicial.dbf", "TIPO;CODI;ANYO", "", "", "", 0),
    T(Anticipos, "ANTICIP.dbf", "CODI;DATA", "", "", "", 0),
    T(DBCapitulos, "DBCAPITULO.dbf", "CAP", "", "", "", 0),
    T(DBCapitulosAux, "DBCAPITULO.dbf", "", "", "", "", 0),
    T(DBPartidas, "DBCodpre.DBF", "CAP;CODIGO", "DBCapitulos", "CAP", "", 0),
    T(DBPartidasAux, "DBCodpre.DBF", "CAP;SUBCAP", "DBCapitulos", "CAP", "", 0),
    T(DBDescomp, "DBDESCOMP.DBF", "CAP;SUBCAP;ORDEN", "DBPartidas", "CAP;SUBCAP", "", 0),
    T(DBDescompAux, "DBDESCOMP.DBF", "CAP;SUBCAP;ORDEN", "", "", "", 0),
    T(DescMateriales, "MATDESCOMP.dbf", "CODIMAT;POS", "Materiales", "CODI", "", 0),
    T(TrabajoInd, "TrabajoInd.dbf", "NOBRA;NUMPRE;TIPO;DATA;CODPROV", "ParteIndustriales", "NOBRA;NUMPRE;TIPO;DATA;CODPROV", "", 0),
    T(Suministros, "ParteMaterial.dbf", "CODIPRO;NOBRA;DATA", "", "", "", 0),
    T(DataParte, "DataParte.dbf", "NOBRA;DATA", "Partes", "NOBRA;DATA", "", 0),
    T(PrecCli, "PrecClient.dbf", "CODICLI;CODGRP;FECAPLIC", "", "", "", 0),
    T(AnticiposAux, "ANTICIP.dbf", "CODI;DATA", "", "", "", 0),
    T(DetFraCli, "DetFraCli.dbf", "NUMEMP;SERIE;NUMFAC;ORD", "", "", "", 0),
    T(Grupos, "GRUPOS.dbf", "GRUPO", "", "", "", 0),
    T(DBCapitulosCert, "DBCAPITULO.dbf", "CAP", "", "", "", 0),
    T(PreciosProveedor, "PRECPROV.dbf", "CODMAT", "Materiales", "CODI", "", 0),
    T(PreciosProveedorAux, "PRECPROV.dbf", "REFPRO", "", "", "", 0),
    T(Partidas, "DBCodpre.DBF", "CODIGO", "", "", "", 0),
    T(Direcciones, "DIRECCIONES.dbf", "CODI;TIPO", "", "", "", 0),
    T(CodPos, "CODPOS.dbf", "CODIGO", "", "", "", 0),
    T(Fabricante, "FABRICANTES.dbf", "", "", "", "", 0),
    T(FacturasCli, "Facturas.dbf", "CLIENFAC;DATAFAC", "Clientes", "CODI", "", 0),
    T(DireccionesProv, "DIRECCIONES.dbf", "CODI;TIPO", "", "", "", 1),
    T(ConfiguracionAux, "Config.DBF", "", "", "", "", 0),
    T(Presup, "Codpre.DBF", "NUMPRE;CAP;SUBCAP", "", "", "", 1),
    T(NomSubPresup, "CODPRE.DBF", "NUMPRE;SUBCAP;CAP", "", "", "", 1),
    T(EntradasAlmacen, "DetExistencias.dbf", "CODIPRO;NUMALB", "", "", "TIPO = \"0\"", 0),
    T(VencimientosFactura, "Vencimientos.dbf", "NUMEMP;SERIE;NUMFACT;DATAVTO", "Facturas", "NUMEMP;SERIE;NUMFAC", "", 0),
    T(VencimientosFacturaAux, "Vencimientos.dbf", "NUMEMP;SERIE;NUMFACT;DATAVTO", "", "", "", 0),
    T(Monedas, "MONEDAS.dbf", "CODDIV", "", "", "", 0),
    T(SalidasAlmacen, "DetExistencias.dbf", "CODIPRO;NUMALB", "", "", "TIPO = \"1\"", 0),
    T(TabCert, "TABCERT.DBF", "NUMPRE;NUMCERT", "", "", "", 1),
    T(CapCost, "CAPCOST.DBF", "NOBRA;NUMPRE;CAP;SUBCAP", "", "", "", 0),
    T(FormacionPRL, "SSPERSONAL.dbf", "CODI;TIPO", "Personal", "CODI", "TIPO = 'F'", 0),
    T(RecMedico, "SSPERSONAL.dbf", "CODI;TIPO", "Personal", "CODI", "TIPO = 'M'", 0),
    T(EPI, "EPIPERSONAL.dbf", "CODI", "Personal", "CODI", "", 0),
    T(SuministrosIndustriales, "ParteIndustrial.dbf", "CODPROV;DATA", "", "", "", 0),
    T(Usuarios, "USR.dbf", "CODIGO", "", "", "", 0),
    T(Accesos, "ACCESOS.dbf", "CODIGO;MENU", "Usuarios", "CODIGO", "", 0),
    T(Paises, "PAISES.DBF", "", "", "", "", 0),
    T(FacturasSaldos, "Saldos.dbf", "NUMEMP;SERIE;NUMFACT", "", "", "", 0),
    T(PartesControl, "Partes.dbf", "NOBRA;NUMPRE;TIPO;DATA", "", "", "", 0),
    T(DevolucionesAlmacen, "DetExistencias.dbf", "CODIPRO;NUMALB", "", "", "TIPO=\"4\"", 0),
};
#undef T

QString joinPath(const QString &folder, const QString &name)
{
    return core::AddBackslash(folder) + name;
}

} // namespace

namespace core {

int GeneralModuleHost::identificaUsuario(TDMGeneral &dm)
{
    // No login window yet: the first user of the table is the current one.
    if (dm.Usuarios && dm.Usuarios->active())
        dm.Usuarios->first();
    return 1;
}

void GeneralModuleHost::startProgram(const QString &executable, const QStringList &arguments,
                                     const QString &workingFolder)
{
    core::StartProgram(executable, arguments, workingFolder);
}

void CreateGeneralDatabase(const QString &folder)
{
    if (!QDir().mkpath(folder))
        throw core::Error(QStringLiteral("No se puede crear la carpeta %1").arg(folder));
    RebuildDatabase(folder, {}, false);
}

} // namespace core

namespace {

// Tells once when a data folder lies on a mount whose record locks stay on this machine.
void WarnOfLocalLocks(const core::DbFileIni &ini)
{
    for (const QString &folder : {ini.path, ini.folder, ini.dataFolder}) {
        if (folder.isEmpty())
            continue;
        const platform::LocalLocks mount = platform::LocalLocksOfFolder(folder);
        if (!mount.local())
            continue;
        data::prompt().warn(
            QStringLiteral("La carpeta de datos %1 está en una unidad de red montada con «%2»: los bloqueos de "
                           "registro no llegan al servidor, y si varios puestos trabajan a la vez pueden perderse "
                           "datos sin aviso.\r\nMonte la unidad sin esa opción antes de trabajar desde varios puestos.")
                .arg(QDir::toNativeSeparators(QDir::cleanPath(folder)), mount.option));
        return;
    }
}

} // namespace

TDMGeneral::TDMGeneral(const QString &programFolder, core::GeneralModuleHost *host, QObject *parent)
    : TDMGeneral(programFolder, Wiring(), host, parent)
{
}

TDMGeneral::TDMGeneral(const QString &programFolder, Wiring wiring, core::GeneralModuleHost *host, QObject *parent)
    : core::DataModule(QStringLiteral("DMGeneral"), parent), m_programFolder(programFolder), m_host(host),
      m_wiring(std::move(wiring))
{
    if (!m_host) {
        m_ownHost = std::make_unique<core::GeneralModuleHost>();
        m_host = m_ownHost.get();
    }
    buildComponents();
    DMGeneral = this;
    try {
        DataModuleCreate();
    } catch (...) {
        // A half-made module must not stay reachable.
        CloseAllQuietly();
        joinSweep();
        m_temp.reset();
        DMGeneral = nullptr;
        throw;
    }
    Register();
}

void TDMGeneral::joinSweep()
{
    if (m_sweep.joinable())
        m_sweep.join();
}

TDMGeneral::~TDMGeneral()
{
    joinSweep();
    Unregister();
    // Destruction: every dataset closed.
    CloseAllQuietly();
    m_temp.reset();   // the folder goes only when this run left it empty
    if (DMGeneral == this)
        DMGeneral = nullptr;
}

void TDMGeneral::buildComponents()
{
    // Until step 6 points it at the database folder the connection holds no tables, so no
    // dataset keeps a file of the folder open while the tables are checked and rebuilt.
    BravonettaGeneral = std::make_unique<data::Connection>();
    BravonettaGeneral->setName(QStringLiteral("BravonettaGeneral"));
    TempConnection = std::make_unique<data::Connection>();
    TempConnection->setName(QStringLiteral("TempConnection"));

    // The in-memory datasets sit where the module declares them, between its tables.
    BuildTables<TDMGeneral>(*BravonettaGeneral, this, kTables, [this](const QString &name, QHash<QString, data::Dataset *> &byName) {
        if (name == QLatin1String("Obras")) {
            MemoryTable = new data::MemTable(QStringLiteral("MemoryTable"), this);
            byName.insert(MemoryTable->name(), MemoryTable);
        } else if (name == QLatin1String("TrabajoInd")) {
            LineaSaldo = new data::MemTable(QStringLiteral("LineaSaldo"), this);
            byName.insert(LineaSaldo->name(), LineaSaldo);
        } else if (name == QLatin1String("TabCert")) {
            Selected = new data::MemTable(QStringLiteral("Selected"), this);
            byName.insert(Selected->name(), Selected);
        }
    });

    Configuracion->afterOpen += [this](data::Dataset &ds) { ConfiguracionAfterOpen(ds); };
    Configuracion->afterScroll += [this](data::Dataset &ds) { ConfiguracionAfterScroll(ds); };
    Configuracion->afterPost += [this](data::Dataset &ds) { ConfiguracionAfterPost(ds); };
    Configuracion->onNewRecord += [this](data::Dataset &ds) { ConfiguracionNewRecord(ds); };
    Configuracion->beforeDelete += [this](data::Dataset &ds) { ConfiguracionBeforeDelete(ds); };
    InfControl->onNewRecord += [this](data::Dataset &ds) { InfControlNewRecord(ds); };
    InfControl->beforeDelete += [this](data::Dataset &ds) { InfControlBeforeDelete(ds); };
}

void TDMGeneral::stop(const QString &text)
{
    data::prompt().error(text, kErrorBD);
    throw core::ProgramEnd(1);
}

void TDMGeneral::DataModuleCreate()
{
    // 1.
    PrecioMaterialCambiado = false;
    TituloPrograma = QStringLiteral("Bravonetta");
    try {
        // 2. Settings; without the file, the defaults of a program folder. DIRDATA is
        // still unknown here (the company table is closed), so DataFolder defaults to empty.
        m_ini = core::DbFileIni::read(m_programFolder);
        if (!m_ini.exists)
            m_ini.dataFolder = core::AddBackslash(m_programFolder);
        CarpetaObras = m_ini.folder;
        CarpetaDatos = m_ini.dataFolder;
        CarpetaInformes = m_ini.informes;
        TituloPrograma = m_ini.name;
        MultiEmpresa = m_ini.multiEmpresa();
        LoginActivo = m_ini.loginActivo();

        // 3. A named database folder that is not there ends the program. Without the file
        // the folder is the default one, created below with the user's consent.
        const bool folderExists = QFileInfo(m_ini.path).isDir();
        if (m_ini.exists && !folderExists)
            stop(QStringLiteral("No se encuentra la ubicación de la base de datos ") + m_ini.path);

        // Before anything of the folder is written: a mount that keeps record locks on this
        // machine lets two workstations write over each other, so the user hears of it once.
        WarnOfLocalLocks(m_ini);

        // 4.
        BravonettaGeneral->setTipoConn(m_ini.tipoConn);
        TempConnection->setTipoConn(m_ini.tipoConn);

        // 5. Without the file the structure is always checked: a fresh machine gets its
        // general database this way, and a half-made one is completed.
        if (m_ini.check || !m_ini.exists)
            checkAndRebuild();

        // A damaged index of a general table would stop the program here, where the reindex
        // command cannot be reached: the table is sound, so the index is made again from it
        // when the user agrees. With the structure check on, every key of every index is read
        // before connecting; otherwise the tables the module opens are looked at as they are
        // opened for it (kept open for the datasets, so nothing is read twice).
        if (m_ini.check)
            checkIndexes();
        // 6.
        connectGeneral();
        // From here to the datasets open, each file of the folder is looked at once (the
        // datasets over one table between them): on a file share every look is a request to
        // the server.
        xbase::ReadScope look;
        std::vector<std::shared_ptr<data::Store>> opened;
        if (!m_ini.check)
            checkIndexesOnOpen(opened);
        // 7.
        versionCheck();
        // The subsystems' rules go on before anything opens.
        wireSubsystems();
        opened.clear();
        // 8.
        openDatasets();
        // 9. and 10.
        applySettings();
        applyNumberFormats();
    } catch (const core::ProgramEnd &) {
        throw;
    } catch (const data::AbortError &) {
        throw core::ProgramEnd(1);
    } catch (const std::exception &e) {
        stop(QString::fromUtf8(e.what()));
    }

    // 11.
    if (LoginActivo && m_host->identificaUsuario(*this) == 2)
        throw core::ProgramEnd(0);

    afterOpen(*this);
}

void TDMGeneral::checkAndRebuild()
{
    const QString folder = m_ini.path;
    // A data root without its general database is a new installation: the tables are
    // created, not reindexed, and the user is told so.
    const bool creating = !QFileInfo(folder).isDir();
    bool differs = true;
    try {
        if (!creating)
            differs = CheckDatabase(folder);
    } catch (const std::exception &e) {
        stop(QStringLiteral("No se puede acceder a la ubicación de la base de datos\r\n") + QString::fromUtf8(e.what())
             + QStringLiteral("\r\nUbicacion : ") + folder + QStringLiteral("\r\nApplication.Terminate"));
    }
    if (!differs) {
        // The general tables are sound; new works still need their template.
        try {
            CreaPlantillaObras(false);
        } catch (const std::exception &e) {
            stop(QStringLiteral("No se puede acceder a la ubicación de la base de datos\r\n") + QString::fromUtf8(e.what())
                 + QStringLiteral("\r\nUbicacion : ") + m_ini.folder + QStringLiteral("\r\nApplication.Terminate"));
        }
        return;
    }
    const QString question =
        creating ? QStringLiteral("Es necesario crear la base de datos en\r\n") + folder
                       + QStringLiteral("\r\nANTES de iniciar la ejecución del programa.\r\n\r\nPulse 'Aceptar' para "
                                        "crearla\r\nPulse 'Cancelar' para salir.")
                 : QStringLiteral("Es necesario proceder a la reindexación de los ficheros \r\nANTES de iniciar la "
                                  "ejecución del programa.\r\n\r\nPulse 'Aceptar' para proceder a la reindexación\r\n"
                                  "Pulse 'Cancelar' para salir.");
    const data::Answer a =
        data::prompt().message(data::MessageKind::Information, data::caption::Aviso, question, data::Buttons::OkCancel);
    if (a != data::Answer::Ok)
        throw core::ProgramEnd(0);

    core::ReportsDataModule *reports = core::reportsModule();
    if (reports)
        reports->CloseTables();
    int count = 0;
    for (data::Table *t : TableDatasets()) {
        m_host->processEvents();
        t->close();
        ++count;
    }
    m_host->beginRebuild(count, creating);
    RebuildReport report;
    try {
        if (!QDir().mkpath(folder))
            throw core::Error(QStringLiteral("No se puede crear la carpeta %1").arg(folder));
        report = RebuildDatabase(
            folder,
            [this](int position, int total, const QString &fileName) {
                return m_host->rebuildProgress(position, total, fileName);
            },
            true);
        // Works registered before the ACTIVA column existed count as active.
        data::Connection conn(folder, m_ini.tipoConn);
        data::Table obras(conn, QStringLiteral("Obras.DBF"), QStringLiteral("Obras"));
        obras.open();
        for (obras.first(); !obras.eof(); obras.next()) {
            m_host->processEvents();
            if (obras.fieldByName(QStringLiteral("ACTIVA")).isNull()) {
                obras.edit();
                obras.fieldByName(QStringLiteral("ACTIVA")).setAsBoolean(true);
                obras.post();
            }
        }
        obras.close();
        // The template of new works follows the general database.
        report.add(CreaPlantillaObras(true));
    } catch (const std::exception &e) {
        m_host->endRebuild();
        stop(QStringLiteral("No se puede acceder a la ubicación de la base de datos\r\n") + QString::fromUtf8(e.what())
             + QStringLiteral("\r\nUbicacion : ") + folder + QStringLiteral("\r\nApplication.Terminate"));
    }
    m_host->endRebuild();
    // Values the new layout could not take are said, not lost silently.
    if (const QString notice = LostValuesNotice(report); !notice.isEmpty())
        data::prompt().warn(notice);
    if (reports)
        reports->OpenTables();
}

void TDMGeneral::checkIndexes()
{
    const QString folder = m_ini.path;
    if (!QFileInfo(folder).isDir())
        return;
    offerRebuild([&](QString *danado) { return OfreceReconstruirIndices(folder, false, m_ini.check, danado); });
}

void TDMGeneral::checkIndexesOnOpen(std::vector<std::shared_ptr<data::Store>> &opened)
{
    QStringList tables;
    for (data::Table *t : TableDatasets())
        tables << t->tableName();
    offerRebuild([&](QString *danado) {
        std::vector<IndiceDanado> danados = IndicesDanadosAlAbrir(*BravonettaGeneral, tables, opened);
        if (!danados.empty())
            opened.clear();   // a rebuild needs its table to itself
        return OfreceReconstruirIndices(m_ini.path, false, danados, danado);
    });
}

// Runs a start-up index check that offers a rebuild: an error, or a damaged index the user
// would not have rebuilt, ends the start with the database error.
void TDMGeneral::offerRebuild(const std::function<bool(QString *danado)> &check)
{
    QString danado;
    bool seguir = false;
    try {
        seguir = check(&danado);
    } catch (const core::ProgramEnd &) {
        throw;
    } catch (const std::exception &e) {
        stop(QStringLiteral("Error de Base de datos\r\n") + QString::fromUtf8(e.what()));
    }
    if (!seguir)
        stop(QStringLiteral("Error de Base de datos\r\n") + danado);
}

RebuildReport TDMGeneral::CreaPlantillaObras(bool rebuild)
{
    const QString plantilla = core::AddBackslash(m_ini.folder) + QStringLiteral("Defs_Fox");
    const bool missing = !QFileInfo(plantilla).isDir();
    if (!missing && !rebuild)
        return {};
    if (!QDir().mkpath(plantilla))
        throw core::Error(QStringLiteral("No se puede crear la carpeta %1").arg(plantilla));
    return RebuildObra(
        plantilla,
        [this](int position, int total, const QString &fileName) {
            return m_host->rebuildProgress(position, total, fileName);
        },
        true);
}

void TDMGeneral::connectGeneral()
{
    const QString folder = m_ini.path;
    try {
        BravonettaGeneral->setFolder(folder);
        BravonettaGeneral->setTipoConn(m_ini.tipoConn);
    } catch (const std::exception &e) {
        if (!m_ini.exists)
            stop(QString::fromUtf8(e.what()));
        stop(QString::fromUtf8(e.what()) + QStringLiteral("\r\nUbicacion : ") + folder
             + QStringLiteral("\r\nApplication.Terminate"));
    }
}

void TDMGeneral::versionCheck()
{
    // The data root's program is the one every workstation must run; its version is
    // written beside it. Versions compare number by number (4.10.0.0 is newer than 4.9.0.0).
    const QString installed = joinPath(CarpetaObras, QStringLiteral("Bravonetta"));
    if (!QFileInfo::exists(installed))
        return;
    const platform::ProgramVersion theirs = platform::programFileVersion(installed);
    if (theirs.isNull() || !(platform::compiledVersion() < theirs))
        return;
    data::prompt().message(data::MessageKind::Information, QStringLiteral("Información de Versión"),
                           QStringLiteral("La versión del programa es inferior a la versión instalada en el \r\nservidor y "
                                          "DEBE ACTUALIZARSE.\r\nPor favor pulse aceptar para proceder a la actualización "
                                          "del \r\nprograma."),
                           data::Buttons::Ok);
    m_host->startProgram(joinPath(m_programFolder, QStringLiteral("Actualizar")), {}, m_programFolder);
    m_host->requestTerminate();
}

void TDMGeneral::wireSubsystems()
{
    // The connection points at the database folder now: the tables read their structure, so
    // the wiring finds their fields.
    for (data::Table *t : TableDatasets())
        t->attach();
    if (m_wiring)
        m_wiring(*this);
}

void TDMGeneral::openDatasets()
{
    // An operation over several general tables that a killed program left half-done is put
    // back before anything reads them.
    try {
        data::recoverInterruptedWrites(*BravonettaGeneral);
    } catch (const std::exception &e) {
        stop(QString::fromUtf8(e.what()));
    }
    const QList<QObject *> components = children();
    m_host->splashGaugeMaximum(int(components.size()) - 1);
    for (QObject *c : components) {
        auto *ds = qobject_cast<data::Dataset *>(c);
        if (ds && ds != FichaObras && ds != MemoryTable && ds != NomSubPresup
            && dynamic_cast<data::Table *>(ds)) {
            try {
                ds->open();
            } catch (const std::exception &e) {
                stop(QStringLiteral("Error de Base de datos\r\n") + QString::fromUtf8(e.what()));
            }
            m_host->splashText(QStringLiteral("Abriendo ") + ds->name() + QStringLiteral("..."));
        }
        m_host->splashGaugeStep();
    }
}

void TDMGeneral::applySettings()
{
    m_introTab = !Configuracion->isEmpty() && Configuracion->fieldByName(QStringLiteral("INTROTAB")).asBoolean();
    m_host->setIntroTab(m_introTab);
    CopiaTexto = !Configuracion->isEmpty() && Configuracion->fieldByName(QStringLiteral("COPYTEXT")).asBoolean();
    CopiaDesc = !Configuracion->isEmpty() && Configuracion->fieldByName(QStringLiteral("COPYDESC")).asBoolean();

    // Temporary work tables: one folder per run, its name not to be guessed and readable by
    // its owner only, so that neither two users of one machine nor two machines sharing the
    // data folder meet each other's files, and the clean-up at the end touches only what this
    // run made. What a crash or a forced exit left behind is swept on a thread of its own while
    // the start goes on: every folder of the kind is looked at, so the walk grows with what
    // runs left there, and this run needs none of it. The new folder is held locked from the
    // moment it is made, so the sweep never takes it.
    const QString base = ConexionRemota() ? core::AddBackslash(BravonettaGeneral->folder()) : core::GetTempFolder();
    const QString prefix = QStringLiteral("tmp.") + core::WindowsUserName() + QLatin1Char('.') + core::ComputerNameText()
                           + QLatin1Char('.');
    // The shared general folder holds only this program's folders, of every workstation; the
    // system's temporary folder also holds other programs', and only ours are looked at there.
    joinSweep();
    m_sweep = std::thread([base, swept = ConexionRemota() ? QStringLiteral("tmp.") : prefix] {
        try {
            core::SweepLeftTempFolders(base, swept);
        } catch (...) {
            // What cannot be swept now is looked at again at the next start.
        }
    });
    m_temp = std::make_unique<core::RunTempFolder>(base, prefix);
    CarpetaTemporal = m_temp->path();
    TempConnection->setTipoConn(BravonettaGeneral->tipoConn());
    TempConnection->setFolder(CarpetaTemporal);
    BravonettaGeneral->setTempFolder(CarpetaTemporal);
}

void TDMGeneral::applyNumberFormats()
{
    // Calculated fields that the materials rules declare (the net price, the line totals)
    // may be absent; the formats go to the fields there are.
    auto format = [this](data::Table *t, std::initializer_list<const char *> fields, int kind, bool edit) {
        for (const char *f : fields) {
            data::Field *fld = t->findField(QLatin1String(f));
            if (!fld)
                continue;
            if (kind > 0)
                fld->setTag(kind);   // quantities carry Tag 1, unit prices Tag 2
            const QString fmt = FormatoDecimales(kind > 0 ? fld->tag() : -kind);
            fld->setDisplayFormat(fmt);
            if (edit)
                fld->setEditFormat(fmt);
            // Every other cursor over the table (a window's own, a listing's) shows the same.
            BravonettaGeneral->setFieldFormat(t->tableName(), fld->fieldName(), fmt, edit ? fmt : QString());
        }
    };
    // By each field's Tag.
    format(DetFraCli, {"CANT"}, 1, true);
    format(DetFraCli, {"PVP"}, 2, true);
    format(PartesPersonal, {"CANTHN", "CANTHE", "CANTFACT"}, 1, true);
    format(PartesPersonal, {"PREUCOSTHN", "PREUCOSTHE", "PREUFACT"}, 2, true);
    format(ParteMaterial, {"CANT"}, 1, true);
    format(ParteMaterial, {"PREUCOST", "PREUFACT"}, 2, true);
    format(ParteIndustriales, {"CANT"}, 1, true);
    format(ParteIndustriales, {"PCOST", "PFACT"}, 2, true);
    format(DetExistencias, {"UD"}, 1, true);
    format(DetExistencias, {"PCOST", "PVP"}, 2, true);
    // By kind (a negative kind leaves the field's Tag alone).
    format(Materiales, {"PCOSTE", "PVP1", "PVP2", "PCOMPRA"}, -2, true);
    format(PreciosProveedor, {"PCOST", "PVP", "PNETO"}, -2, true);
    format(DescMateriales, {"PCOST", "PVP"}, -2, true);
    format(DescMateriales, {"TOTCOST", "TOTPVP"}, -3, false);
    // The module's other cursors over those tables (the auxiliary ones, the warehouse
    // entries and exits) were made before the formats were known.
    for (data::Table *t : TableDatasets())
        t->takeConnectionFormats();
}

QString TDMGeneral::FormatoDecimales(int kind) const
{
    int n = 0;
    switch (kind) {
    case 1:
        n = DecCantidad;
        break;
    case 2:
        n = DecPrecio;
        break;
    case 3:
        n = DecTotal;
        break;
    default:
        n = 0;
    }
    return QStringLiteral("###,###,##0") + (n > 0 ? QStringLiteral(".") + QString(n, QLatin1Char('0')) : QStringLiteral(".00"));
}

QString TDMGeneral::TextoEstado(const data::Dataset *source)
{
    if (!source)
        return {};
    switch (source->state()) {
    case data::DatasetState::Edit:
        return QStringLiteral("Edición");
    case data::DatasetState::Insert:
        return QStringLiteral("Inserción");
    default:
        return {};
    }
}
