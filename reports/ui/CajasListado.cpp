#include "reports/ui/CajasListado.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/ReportRows.h"
#include "widgets/GridColumns.h"
#include "widgets/LookupDialog.h"
#include "workreports/Personal.h"
#include "works/ProyectosObra.h"
#include "works/ui/EligeObra.h"

#include <QComboBox>
#include <QDir>

#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QShortcut>
#include <QToolButton>

namespace reports {

QString CompletaCodigo(const QString &texto, int longitud, bool soloNumeros)
{
    const QString t = texto.trimmed();
    if (t.isEmpty() || t.size() >= longitud)
        return t;
    if (soloNumeros) {
        bool numero = false;
        t.toLongLong(&numero);
        if (!numero)
            return t;
    }
    return core::PadZeros(t, longitud);
}

void ConectaCaja(QWidget *owner, const CajaCodigo &caja, const ReglasCaja &reglas)
{
    QLineEdit *edit = caja.edit;
    QLabel *nombre = caja.nombre;
    QObject::connect(edit, &QLineEdit::textChanged, owner, [=](const QString &texto) {
        const QString t = texto.trimmed();
        const std::optional<QString> n = t.isEmpty() ? std::nullopt : reglas.nombre(t);
        nombre->setText(n.value_or(QString()));
        nombre->setToolTip(n.value_or(QString()));
        nombre->setVisible(!t.isEmpty());
    });
    // The message box takes the focus away, which would leave the box a second time.
    auto comprobando = std::make_shared<bool>(false);
    QObject::connect(edit, &QLineEdit::editingFinished, owner, [=] {
        if (*comprobando || edit->text().trimmed().isEmpty())
            return;
        *comprobando = true;
        const QString codigo = reglas.completa(edit->text());
        if (codigo != edit->text())
            edit->setText(codigo);
        if (!reglas.nombre(codigo)) {
            data::prompt().error(reglas.noExiste(codigo), reglas.titulo);
            edit->clear();
            edit->setFocus();
        }
        *comprobando = false;
    });
    auto busca = [=] {
        const QVariant elegido = reglas.busca(owner);
        if (elegido.isValid())
            edit->setText(elegido.toString().trimmed());
        edit->setFocus();
    };
    QObject::connect(caja.boton, &QToolButton::clicked, owner, busca);
    auto *f3 = new QShortcut(QKeySequence(Qt::Key_F3), edit, nullptr, nullptr, Qt::WidgetShortcut);
    QObject::connect(f3, &QShortcut::activated, owner, busca);
}

QString LlenaPresupuestosObra(const QString &codigo, QComboBox &presupuestos, QLabel &denom)
{
    const QSignalBlocker quiet(&presupuestos);
    presupuestos.clear();
    QString nombre;
    const QString carpeta = DMGeneral && codigo.size() == 8 ? works::CarpetaDeCodigoObra(*DMGeneral, codigo, &nombre) : QString();
    denom.setText(nombre);
    denom.setVisible(!codigo.isEmpty());
    if (carpeta.isEmpty() || !QDir(carpeta).exists())
        return carpeta;
    bool accBase = false;
    TDMGeneral *dm = DMGeneral;
    if (dm->Configuracion && dm->Configuracion->active() && !dm->Configuracion->isEmpty())
        if (const data::Field *f = dm->Configuracion->findField(QStringLiteral("ACCBASE")))
            accBase = f->asBoolean();
    try {
        for (const works::ProyectoObra &p : works::LeeProyectosObra(carpeta, codigo, nombre, accBase))
            // Annulled and invoiced budgets are not offered.
            if (p.estat.isEmpty() || p.estat == QLatin1String("D") || p.numpre == QLatin1String("0000"))
                presupuestos.addItem(p.denompre, p.numpre);
    } catch (const std::exception &) {
        // A works folder that cannot be read offers no budget; the listing still runs on the works.
    }
    return carpeta;
}

ReglasCaja ReglasMaterial(bool codigoEnMensaje)
{
    ReglasCaja r;
    r.nombre = [](const QString &c) { return NombreEnTabla(QStringLiteral("Materiales.dbf"), "CODI", "DESCRIPCIO", c); };
    if (codigoEnMensaje) {
        r.completa = [](const QString &t) { return CompletaCodigo(t, 15, true); };
        r.noExiste = [](const QString &c) { return QStringLiteral("El código de Material (") + c + QStringLiteral(") no existe"); };
    } else {
        r.completa = [](const QString &t) { return CompletaCodigo(t, 15); };
        r.noExiste = [](const QString &) { return QStringLiteral("El código de Material no existe"); };
    }
    r.titulo = QStringLiteral("Error de Datos");
    r.busca = [](QWidget *parent) {
        return BuscaEnTabla(parent, QStringLiteral("Búsqueda de Materiales"), QStringLiteral("Materiales.dbf"), "CODI",
                            "DESCRIPCIO");
    };
    return r;
}

ReglasCaja ReglasFamilia()
{
    ReglasCaja r;
    r.nombre = [](const QString &c) { return NombreEnTabla(QStringLiteral("Familias.dbf"), "CODI", "DESC", c); };
    r.completa = [](const QString &t) { return CompletaCodigo(t, 3); };
    r.noExiste = [](const QString &) { return QStringLiteral("El código de Familia no existe"); };
    r.titulo = QStringLiteral("Error de Datos");
    r.busca = [](QWidget *parent) {
        return BuscaEnTabla(parent, QStringLiteral("Búsqueda de Familias"), QStringLiteral("Familias.dbf"), "CODI", "DESC");
    };
    return r;
}

ReglasCaja ReglasSubfamilia()
{
    ReglasCaja r;
    r.nombre = [](const QString &c) { return NombreEnTabla(QStringLiteral("SubFamilias.dbf"), "CODI", "DESC", c); };
    r.completa = [](const QString &t) { return CompletaCodigo(t, 3); };
    r.noExiste = [](const QString &) { return QStringLiteral("El código de SubFamilia no existe"); };
    r.titulo = QStringLiteral("Error de datos");
    r.busca = [](QWidget *parent) {
        return BuscaEnTabla(parent, QStringLiteral("Búsqueda de Subfamilias"), QStringLiteral("SubFamilias.dbf"), "CODI",
                            "DESC");
    };
    return r;
}

ReglasCaja ReglasTrabajador()
{
    ReglasCaja r;
    r.nombre = [](const QString &c) -> std::optional<QString> {
        if (!DMGeneral || !DMGeneral->BravonettaGeneral)
            return std::nullopt;
        const Rows rows = readRows(*DMGeneral->BravonettaGeneral, QStringLiteral("Personal.dbf"),
                                   {QStringLiteral("CODI"), QStringLiteral("NOM"), QStringLiteral("LLIN1"), QStringLiteral("LLIN2")},
                                   {}, "CODI", c.trimmed());
        if (rows.rows.empty())
            return std::nullopt;
        return workreports::NombreCompleto(rows.s(0, "NOM"), rows.s(0, "LLIN1"), rows.s(0, "LLIN2"));
    };
    r.completa = [](const QString &t) { return CompletaCodigo(t, 5); };
    r.noExiste = [](const QString &) { return QStringLiteral("El trabajador no existe"); };
    r.titulo = QStringLiteral("Error de Datos");
    r.busca = [](QWidget *parent) -> QVariant {
        if (!DMGeneral || !DMGeneral->BravonettaGeneral)
            return {};
        data::Table t(*DMGeneral->BravonettaGeneral, QStringLiteral("Personal.dbf"));
        t.open();
        return BuscaCodigo(parent, QStringLiteral("Búsqueda de Personal"), t,
                           GridColumns({{"CODI", 6, "CODIGO"}, {"LLIN1", 20, "1er. APELLIDO"}, {"LLIN2", 20, "2º APELLIDO"},
                                        {"NOM", 25, "NOMBRE"}}),
                           QStringLiteral("CODI"), QStringLiteral("LLIN1;LLIN2;NOM"));
    };
    return r;
}

} // namespace reports
