/*
 * Brings up the reports module and takes it down again. Construction opens the tables, creates a
 * header table under a free number in the run's temporary folder, and only then publishes the
 * instance through DMInformes and core. DataModuleDestroy undoes this, whether called directly or
 * by the destructor, and a flag keeps it to one run. The lookups answer from Informe or from the
 * current company row of the general module.
 */
#include "reports/TDMInformes.h"

#include "core/TDMGeneral.h"
#include "data/DataError.h"

#include <QDir>
#include <QFile>

TDMInformes *DMInformes = nullptr;

namespace {

QString cabeceraCampos()
{
    QString list;
    for (int i = 1; i <= 10; ++i)
        list += QStringLiteral("COL%1,CHARACTER,150,0;").arg(i);
    for (int i = 1; i <= 10; ++i)
        list += QStringLiteral("NUM%1,DOUBLE,8,4;").arg(i);
    for (int i = 1; i <= 3; ++i)
        list += QStringLiteral("FEC%1,DATE,8,0;").arg(i);
    return list;
}

} // namespace

TDMInformes::TDMInformes(TDMGeneral &general, QObject *parent)
    : core::DataModule(QStringLiteral("DMInformes"), parent), m_general(general)
{
    Config = new data::Table(*general.BravonettaGeneral, QStringLiteral("Config.DBF"), QStringLiteral("Config"), this);
    Config->setTag(1);
    OpenTables();
    // Cabecera does not exist yet while OpenTables runs, so creaCabecera opens it itself. Both
    // come before the global is set: if either throws, DMInformes is not left pointing at a
    // half-built module.
    creaCabecera();
    DMInformes = this;
    core::setReportsModule(this);
    Register();
}

TDMInformes::~TDMInformes()
{
    // An exception leaving a destructor would end the program.
    try {
        DataModuleDestroy();
    } catch (...) {
        // Freeing goes on whatever the tables say; the close query ignores these errors too.
    }
}

void TDMInformes::creaCabecera()
{
    // The run's own folder: nobody else's header tables are there, so clearing them when the
    // numbers run out cannot touch another workstation's.
    data::Connection *temp = m_general.TempConnection.get();
    if (!temp || temp->folder().isEmpty() || !QDir(temp->folder()).exists())
        return;
    QDir dir(temp->folder());
    // Number 999 present means the numbers have run out: the header files are removed and the
    // search starts again at 000. Otherwise the lowest free number is taken, e.g. tmpCab005.dbf
    // when 000 to 004 are present.
    if (dir.exists(QStringLiteral("tmpCab999.dbf")))
        for (const QString &f : dir.entryList({QStringLiteral("tmpCab*.*")}, QDir::Files))
            dir.remove(f);
    for (int i = 0; i <= 999; ++i) {
        const QString name = QStringLiteral("tmpCab%1.dbf").arg(i, 3, 10, QLatin1Char('0'));
        if (!dir.exists(name)) {
            m_cabeceraFile = name;
            break;
        }
    }
    // Still no free name: the module goes on without a header table, Cabecera staying null.
    if (m_cabeceraFile.isEmpty())
        return;
    try {
        temp->createTable(m_cabeceraFile, cabeceraCampos(), 0);
    } catch (const std::exception &e) {
        throw data::DataError(QString::fromUtf8(e.what()) + QStringLiteral("\n\r") + temp->folder() + QLatin1Char(' ') + m_cabeceraFile);
    }
    Cabecera = new data::Table(*temp, m_cabeceraFile, QStringLiteral("Cabecera"), this);
    Cabecera->setTag(1);
    Cabecera->open();
}

void TDMInformes::CloseTables()
{
    CloseTableDatasets();
}

void TDMInformes::OpenTables()
{
    OpenTableDatasets();
}

int TDMInformes::Decimales(int tipo) const
{
    switch (tipo) {
    case 1: return Informe.decimales.cantidad;
    case 2: return Informe.decimales.precio;
    case 3: return Informe.decimales.total;
    default: return 0;
    }
}

reports::DecimalesInforme TDMInformes::DecimalesEmpresa() const
{
    reports::DecimalesInforme d;
    data::Dataset *config = m_general.Configuracion;
    if (!config || !config->active() || config->isEmpty())
        return d;
    auto dec = [&](const char *f, int &target) {
        const data::Field *field = config->findField(QLatin1String(f));
        // A missing, null, zero or negative value leaves the default in d, so a stored 0 counts as
        // unset.
        if (field && !field->isNull() && field->asInteger() > 0)
            target = field->asInteger();
    };
    dec("DECCANTPRE", d.cantidad);
    dec("DECPRPRE", d.precio);
    dec("DECTOTPRE", d.total);
    return d;
}

QVariantHash TDMInformes::Empresa() const
{
    QVariantHash out;
    data::Dataset *config = m_general.Configuracion;
    if (!config || !config->active() || config->isEmpty())
        return out;
    // A field the table lacks gets no entry; a null one gets an entry with an invalid QVariant.
    for (const char *f : {"NUMERO", "NOMBRE", "RAZONSOC", "CIF", "DIRECC", "CP", "POBLACION", "COMUNIDAD", "PAIS", "TELEFONO",
                          "TELEFONO2", "FAX", "MOVIL", "EMAIL", "WEB"})
        if (const data::Field *field = config->findField(QLatin1String(f)))
            out.insert(QLatin1String(f), field->isNull() ? QVariant() : QVariant(field->asString().trimmed()));
    return out;
}

void TDMInformes::DataModuleDestroy()
{
    if (m_destroyed)
        return;
    m_destroyed = true;
    // Cleared only if it still points here, so a module created later keeps its place.
    if (DMInformes == this)
        DMInformes = nullptr;
    if (core::reportsModule() == this)
        core::setReportsModule(nullptr);
    Unregister();
    Informe = {};
    try {
        // Closed first, as its file is deleted next.
        if (Cabecera)
            Cabecera->close();
        data::Connection *temp = m_general.TempConnection.get();
        if (!m_cabeceraFile.isEmpty() && temp && !temp->folder().isEmpty() && temp->tableExists(m_cabeceraFile))
            temp->deleteTable(m_cabeceraFile);
    } catch (...) {
        // A header table that cannot be dropped is left to the run folder's own clean-up.
    }
    CloseTables();
}
