#pragma once
// TDMGeneral, the general data module: the connection to the general database, one dataset
// per view of a general table, the connection for temporary work tables, and the settings
// every other part of the program reads from here (titles, folders, decimals, switches).
//
// Created first at start-up and alive until the program ends; DMGeneral points at it.
// Creation (the constructor) reads dbfile.ini, checks and rebuilds the general tables when
// asked to, connects, looks for a newer program in the data root, opens the datasets,
// fills the settings cache, sets the number formats and runs the login. A step that ends
// the program shows its message through data::prompt() and throws core::ProgramEnd.
//
// The module owns the rules of the company rows (Configuracion) and the report links
// (InfControl); the rules of the other datasets belong to their subsystems, which wire them
// to the datasets named here.
//
// Tests build a data root with CreateGeneralDatabase(), write a dbfile.ini with Usr=0 and
// create the module on it:
//
//     core::DbFileIni ini = core::DbFileIni::defaults(dir);
//     ini.usr = "0";
//     ini.write(dir);
//     core::CreateGeneralDatabase(ini.path);
//     TDMGeneral dm(dir);

#include "core/DataModule.h"
#include "core/DatabaseRebuild.h"
#include "core/DbFileIni.h"
#include "core/TDMGeneralHost.h"
#include "data/Connection.h"
#include "data/MemTable.h"
#include "data/Table.h"

#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <thread>

class TDMGeneral;
extern TDMGeneral *DMGeneral;

namespace core {
class RunTempFolder;
// Creates the general database folder `folder` with every general table, empty. Raises the
// rebuild's errors.
void CreateGeneralDatabase(const QString &folder);
} // namespace core

class TDMGeneral : public core::DataModule {
    Q_OBJECT
public:
    // `programFolder`: where dbfile.ini lies (the running program's folder). `host` (not
    // owned) may be null: no splash, no progress window, no login, no updater.
    explicit TDMGeneral(const QString &programFolder, core::GeneralModuleHost *host = nullptr,
                        QObject *parent = nullptr);
    // The subsystems' rules on the module's datasets (their events, calculated and lookup
    // fields, orders): `wiring` runs once the datasets are built on the database folder, so
    // their fields exist, and before any of them opens.
    using Wiring = std::function<void(TDMGeneral &dm)>;
    TDMGeneral(const QString &programFolder, Wiring wiring, core::GeneralModuleHost *host = nullptr,
               QObject *parent = nullptr);
    ~TDMGeneral() override;

    // Start-up work of the subsystems that needs the datasets open (a catalogue seeded on a
    // fresh database): added by their wiring, run once every dataset has opened and the
    // company's settings are read and the user has logged in.
    data::EventList<TDMGeneral &> afterOpen;

    // --- Settings cache -----------------------------------------------------------------
    QString TituloPrograma;
    QString CarpetaObras;      // data root
    QString CarpetaDatos;      // alternative root of works folders
    QString CarpetaInformes;   // report templates
    QString CarpetaTemporal;   // temporary work tables of this run, with its trailing "/"
    bool MultiEmpresa = false;
    bool LoginActivo = true;
    int DecCantidad = 2;
    int DecPrecio = 2;
    int DecTotal = 2;
    bool CopiaTexto = false;
    bool CopiaDesc = false;
    QString ObraActual;
    QString PresupuestoFicha;
    QString CosteObra, CostePresup, CosteCap, CosteSubcap, CosteDesc;
    data::Bookmark CosteMarca = 0;
    bool PrecioMaterialCambiado = false;

    // Read at creation: the database folder, the check switch and the server type.
    const core::DbFileIni &Ini() const { return m_ini; }
    QString ProgramFolder() const { return m_programFolder; }
    // The current company's Enter-as-Tab setting, as the module last applied it.
    bool IntroTab() const { return m_introTab; }
    // The general connection works on the remote server.
    bool ConexionRemota() const { return BravonettaGeneral->tipoConn() != 0; }

    // --- Routines -----------------------------------------------------------------------
    // Display format for a kind of number: 1 quantity, 2 unit price, 3 total.
    QString FormatoDecimales(int kind) const;
    // The text of the editing state of `source` for the status bar's third panel:
    // "Edición", "Inserción" or empty.
    static QString TextoEstado(const data::Dataset *source);

    // --- Company rows and report links (wired to the datasets' events) ----------------------
    void ConfiguracionAfterOpen(data::Dataset &ds);
    void ConfiguracionAfterScroll(data::Dataset &ds);
    void ConfiguracionAfterPost(data::Dataset &ds);
    void ConfiguracionNewRecord(data::Dataset &ds);
    void ConfiguracionBeforeDelete(data::Dataset &ds);
    void InfControlNewRecord(data::Dataset &ds);
    void InfControlBeforeDelete(data::Dataset &ds);

    // The company window's report-type combo, read by new report links; the window sets it.
    std::function<int()> TipoInformeActual;
    // The company window's name edit takes the focus after a new company row (window hook).
    std::function<void()> FocoRazonSocial;

    // --- Components ---------------------------------------------------------------------
    std::unique_ptr<data::Connection> BravonettaGeneral;
    std::unique_ptr<data::Connection> TempConnection;

    data::Table *DenomObras = nullptr;
    data::Table *FichaObras = nullptr;
    data::Table *TotalParte = nullptr;
    data::Table *Bancos = nullptr;
    data::Table *BancosAux = nullptr;
    data::Table *SubFamiliasAux = nullptr;
    data::Table *SubFamilias = nullptr;
    data::MemTable *MemoryTable = nullptr;
    data::Table *Obras = nullptr;
    data::Table *ObrasAux = nullptr;
    data::Table *Configuracion = nullptr;
    data::Table *InfControl = nullptr;
    data::Table *Proveedores = nullptr;
    data::Table *FormaPago = nullptr;
    data::Table *FormaPagoAux = nullptr;
    data::Table *ProveedoresAux = nullptr;
    data::Table *Clientes = nullptr;
    data::Table *ClientesAux = nullptr;
    data::Table *Categorias = nullptr;
    data::Table *PersonalAux = nullptr;
    data::Table *Personal = nullptr;
    data::Table *Profesiones = nullptr;
    data::Table *Materiales = nullptr;
    data::Table *MaterialesAux = nullptr;
    data::Table *Familias = nullptr;
    data::Table *FamiliasAux = nullptr;
    data::Table *Partes = nullptr;
    data::Table *ParteIndustriales = nullptr;
    data::Table *ParteIndustrialesAux = nullptr;
    data::Table *PartesAux = nullptr;
    data::Table *PartesPersonal = nullptr;
    data::Table *Ofertas = nullptr;
    data::Table *ParteMaterial = nullptr;
    data::Table *ContadorPartes = nullptr;
    data::Table *PartesPersonalAux = nullptr;
    data::Table *ParteMaterialAux = nullptr;
    data::Table *Facturas = nullptr;
    data::Table *FacturasAux = nullptr;
    data::Table *PartesdeFactura = nullptr;
    data::Table *ControlPersonal = nullptr;
    data::Table *Calendari = nullptr;
    data::Table *Tarifas = nullptr;
    data::Table *ProfesionesAux = nullptr;
    data::Table *SuministrosAux = nullptr;
    data::Table *CabExistencias = nullptr;
    data::Table *DetExistencias = nullptr;
    data::Table *DetExistenciasAux = nullptr;
    data::Table *CabExistenciasAux = nullptr;
    data::Table *VencimientosAux = nullptr;
    data::Table *Vencimientos = nullptr;
    data::Table *SaldosAux = nullptr;
    data::Table *Saldos = nullptr;
    data::Table *ResumenCategoria = nullptr;
    data::Table *SaldoIni = nullptr;
    data::Table *SaldoIniAux = nullptr;
    data::Table *Anticipos = nullptr;
    data::Table *DBCapitulos = nullptr;
    data::Table *DBCapitulosAux = nullptr;
    data::Table *DBPartidas = nullptr;
    data::Table *DBPartidasAux = nullptr;
    data::Table *DBDescomp = nullptr;
    data::Table *DBDescompAux = nullptr;
    data::Table *DescMateriales = nullptr;
    data::Table *TrabajoInd = nullptr;
    data::MemTable *LineaSaldo = nullptr;
    data::Table *Suministros = nullptr;
    data::Table *DataParte = nullptr;
    data::Table *PrecCli = nullptr;
    data::Table *AnticiposAux = nullptr;
    data::Table *DetFraCli = nullptr;
    data::Table *Grupos = nullptr;
    data::Table *DBCapitulosCert = nullptr;
    data::Table *PreciosProveedor = nullptr;
    data::Table *PreciosProveedorAux = nullptr;
    data::Table *Partidas = nullptr;
    data::Table *Direcciones = nullptr;
    data::Table *CodPos = nullptr;
    data::Table *Fabricante = nullptr;
    data::Table *FacturasCli = nullptr;
    data::Table *DireccionesProv = nullptr;
    data::Table *ConfiguracionAux = nullptr;
    data::Table *Presup = nullptr;
    data::Table *NomSubPresup = nullptr;
    data::Table *EntradasAlmacen = nullptr;
    data::Table *VencimientosFactura = nullptr;
    data::Table *VencimientosFacturaAux = nullptr;
    data::Table *Monedas = nullptr;
    data::Table *SalidasAlmacen = nullptr;
    data::Table *TabCert = nullptr;
    data::MemTable *Selected = nullptr;
    data::Table *CapCost = nullptr;
    data::Table *FormacionPRL = nullptr;
    data::Table *RecMedico = nullptr;
    data::Table *EPI = nullptr;
    data::Table *SuministrosIndustriales = nullptr;
    data::Table *Usuarios = nullptr;
    data::Table *Accesos = nullptr;
    data::Table *Paises = nullptr;
    data::Table *FacturasSaldos = nullptr;
    data::Table *PartesControl = nullptr;
    data::Table *DevolucionesAlmacen = nullptr;

private:
    void buildComponents();
    void DataModuleCreate();
    void checkAndRebuild();
    void checkIndexes();
    void checkIndexesOnOpen(std::vector<std::shared_ptr<data::Store>> &opened);
    void offerRebuild(const std::function<bool(QString *danado)> &check);
    // The template folder of new works (Defs_Fox in the data root): made when missing, and
    // rebuilt with the general tables when `rebuild`.
    RebuildReport CreaPlantillaObras(bool rebuild);
    void connectGeneral();
    void versionCheck();
    void wireSubsystems();
    void openDatasets();
    void applySettings();
    void applyNumberFormats();
    void readDecimals(data::Dataset &ds);
    [[noreturn]] void stop(const QString &text);

    QString m_programFolder;
    core::GeneralModuleHost *m_host;
    std::unique_ptr<core::GeneralModuleHost> m_ownHost;
    core::DbFileIni m_ini;
    Wiring m_wiring;
    bool m_introTab = false;
    std::unique_ptr<core::RunTempFolder> m_temp;
    std::thread m_sweep;   // what other runs left in the temporary folder, swept meanwhile
    void joinSweep();
};
