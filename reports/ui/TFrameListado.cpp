/*
 * Gives the listing frames their shared run step and the helpers their forms are built from. A
 * code box is made by CajaCodigo::crea and starts to react only when ConectaCodigo joins it to a
 * set of rules, whose functions can call the table look-ups further down. A blank date is stored
 * as the minimum date of its box, so FechaDe and PonFecha belong together. The look-ups reach the
 * database through the global DMGeneral and give an empty result when it is not there.
 */
#include "reports/ui/TFrameListado.h"

#include "core/PimbrelText.h"
#include "core/TDMGeneral.h"
#include "core/UsersModule.h"
#include "data/Prompt.h"
#include "data/Table.h"
#include "reports/ReportRows.h"
#include "widgets/DateEdit.h"
#include "widgets/FormRows.h"
#include "widgets/LookupDialog.h"
#include "widgets/ProgramSetup.h"

#include <QDateEdit>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QToolButton>

TFrameListado::TFrameListado(QWidget *parent) : QFrame(parent)
{
    AccionBtn = new QPushButton(QStringLiteral("Accion"), this);
    AccionBtn->setObjectName(QStringLiteral("AccionBtn"));
    AccionBtn->hide();
    connect(AccionBtn, &QPushButton::clicked, this, [this] { Accion(0); });
    setAutoFillBackground(false);
}

// Answers false without calling prepara when FilaActual is unset, gives no row, or gives one that
// names no report. Tag 0 previews and any other value prints.
bool TFrameListado::Ejecuta(int tag, const std::function<bool(TDMGeneral &, TDMInformes &, report::Report &)> &prepara)
{
    const std::optional<reports::FilaCatalogo> fila = FilaActual ? FilaActual() : std::nullopt;
    if (!fila || fila->informe.isEmpty())
        return false;
    return reports::EjecutaInformeListado(*fila, tag == 0 ? reports::AccionInforme::VistaPrevia : reports::AccionInforme::Imprimir,
                                          this, prepara);
}

namespace reports {

QGroupBox *GrupoFechas(QWidget *parent, QDateEdit *&desde, QDateEdit *&hasta)
{
    auto *fechas = new QGroupBox(QStringLiteral(" Intervalo de Fechas "), parent);
    widgets::FormRows filas(nullptr, fechas, new QGridLayout(fechas));
    desde = filas.AddDate(QStringLiteral("Desde "), false, QDate()).edit;
    hasta = filas.AddDate(QStringLiteral("Hasta"), false, QDate()).edit;
    return fechas;
}

// Cancelling is cooperative: the step only answers false, so calcula has to stop by itself and let
// its caller know, as nothing is returned here. The step refers to locals of this function and
// must not be kept after calcula ends.
void ConProgreso(const QString &titulo, const std::function<void(const PasoListado &)> &calcula)
{
    // Each report to the window repaints it and runs the event loop: a few a second feel live.
    constexpr qint64 kIntervaloMs = 50;
    std::unique_ptr<data::Progress> progreso = data::prompt().beginProgress(titulo, 0);
    QElapsedTimer reloj;
    int maximo = -1;
    bool cancelado = false;
    calcula([&](const QString &detalle, int hechos, int total) {
        if (cancelado)
            return false;
        // The clock is not valid before the first step, and the last step has hechos equal to
        // total, so both get through. In between, of steps at 0, 20 and 51 ms the first and the
        // third are shown.
        if (reloj.isValid() && hechos < total && !reloj.hasExpired(kIntervaloMs))
            return true;
        reloj.start();
        if (total != maximo) {
            progreso->setMaximum(total);
            maximo = total;
        }
        progreso->setText(detalle);
        progreso->setPosition(hechos);
        // Cancel is read only on steps that reach the window, then remembered for all later ones.
        cancelado = progreso->cancelled();
        return !cancelado;
    });
}

QDate FechaDe(const QDateEdit *e)
{
    return e->date() == e->minimumDate() ? QDate() : e->date();
}

void PonFecha(QDateEdit *e, const QDate &d)
{
    // QDateEdit ignores an invalid date, so a blank has to be set as the minimum date; FechaDe
    // turns it back into an invalid one.
    e->setDate(d.isValid() ? d : e->minimumDate());
}

CajaCodigo CajaCodigo::crea(QWidget *parent, QGridLayout *grid, int fila, const QString &texto, int longitud,
                            bool soloDigitos)
{
    CajaCodigo c;
    c.edit = new QLineEdit(parent);
    c.edit->setMaxLength(longitud);
    // The pattern takes from 0 to longitud digits, [0-9]{0,5} for 5, so a short code is acceptable
    // input. Otherwise Qt would hold back editingFinished, which ConectaCodigo needs in order to
    // pad it.
    if (soloDigitos)
        c.edit->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(longitud)), c.edit));
    c.edit->setFixedWidth(c.edit->fontMetrics().horizontalAdvance(QLatin1Char('0')) * (longitud + 3));
    c.nombre = new QLabel(parent);
    c.nombre->hide();
    // The look-up is wired by the caller to the button; F3 in the box presses it.
    widgets::CodeRow row;
    row.label = texto;
    row.box = c.edit;
    row.search = {QStringLiteral("edit-find"), QStyle::SP_FileDialogContentsView, QStringLiteral("Buscar")};
    row.after = {c.nombre};
    c.boton = widgets::FormRows(nullptr, parent, grid, 0, fila).AddCode(row).button;
    // The name takes the rest of the row, so that the one found shows whole at once.
    if (auto *line = qobject_cast<QHBoxLayout *>(grid->itemAtPosition(fila, 1)->layout()))
        line->setStretchFactor(c.nombre, 1);
    return c;
}

void ConectaCodigo(QWidget *owner, const CajaCodigo &c, const CajaCodigo &otra, const ReglasCodigo &reglas)
{
    // The lambdas below copy these pointers and the rules, so the caller's CajaCodigo and
    // ReglasCodigo may be locals.
    QLineEdit *edit = c.edit;
    QLabel *nombre = c.nombre, *otroNombre = otra.nombre;
    QObject::connect(edit, &QLineEdit::textChanged, owner, [=](const QString &texto) {
        // Typing 00012 into a box of 5 makes one query, at the last digit; shorter texts only
        // decide which names to hide.
        if (texto.size() != edit->maxLength()) {
            if (reglas.nombresJuntos) {
                nombre->hide();
                otroNombre->hide();
            } else if (texto.isEmpty()) {
                nombre->hide();
            }
            return;
        }
        const std::optional<QString> n = reglas.nombre(texto);
        if (!n) {
            data::prompt().error(reglas.noExiste(), data::caption::ErrorDatos);
            // This fires textChanged again with an empty text, and that inner call hides the name
            // left over from the previous code.
            edit->clear();
            return;
        }
        nombre->setText(*n);
        nombre->setToolTip(*n);
        nombre->show();
        if (reglas.nombresJuntos)
            otroNombre->show();
    });
    QObject::connect(edit, &QLineEdit::editingFinished, owner, [=] {
        const QString t = edit->text().trimmed();
        // Padding 12 to 00012 makes a full-length text, which starts the look-up through
        // textChanged.
        if (reglas.ceros && !t.isEmpty() && t.size() < edit->maxLength())
            edit->setText(core::PadZeros(t, edit->maxLength()));
    });
    QObject::connect(c.boton, &QToolButton::clicked, owner, [=] {
        const QVariant elegido = reglas.busca(owner);
        if (elegido.isValid())
            edit->setText(elegido.toString().trimmed());
    });
}

std::optional<QDate> FechaLimiteUsuario()
{
    TDMGeneral *dm = DMGeneral;
    if (!dm || !dm->Usuarios || !dm->Configuracion || !dm->Configuracion->active() || dm->Configuracion->isEmpty())
        return std::nullopt;
    const core::UsuarioActual u = core::UsuarioActual::De(*dm->Usuarios);
    const data::Dataset &cfg = *dm->Configuracion;
    const data::Field *seguro = cfg.findField(QStringLiteral("SEGURO"));
    if (!u.hayUsuarios || u.seguro || !seguro || !seguro->asBoolean())
        return std::nullopt;
    // MESLIMIT 3 goes back 90 days from today, not three calendar months. A valid FECHALIMIT
    // replaces the result only when it is later, so the tighter limit wins.
    QDate limite = QDate::currentDate().addDays(-30 * cfg.fieldByName(QStringLiteral("MESLIMIT")).asInteger());
    const QDate fija = cfg.fieldByName(QStringLiteral("FECHALIMIT")).asDate();
    if (fija.isValid() && fija > limite)
        limite = fija;
    return limite;
}

std::optional<QString> NombreEnTabla(const QString &fichero, const char *campoCodigo, const char *campoNombre,
                                     const QString &codigo)
{
    // No database and no matching row both end as no value, so a code box reports either with its
    // noExiste message. A row found with a blank name still gives a value.
    if (!DMGeneral || !DMGeneral->BravonettaGeneral)
        return std::nullopt;
    const Rows rows = readRows(*DMGeneral->BravonettaGeneral, fichero,
                               {QLatin1String(campoCodigo), QLatin1String(campoNombre)}, {}, campoCodigo, codigo.trimmed());
    if (rows.rows.empty())
        return std::nullopt;
    return rows.s(0, campoNombre);
}

QPair<QString, QString> PrimerYUltimoCodigo(const QString &fichero, const char *campoCodigo)
{
    QPair<QString, QString> out;
    if (!DMGeneral || !DMGeneral->BravonettaGeneral)
        return out;
    const Rows rows = readRows(*DMGeneral->BravonettaGeneral, fichero, {QLatin1String(campoCodigo)}, {});
    // The whole table is scanned, so its stored order does not matter. Codes compare as text:
    // 00009 comes before 00010, but an unpadded 9 comes after 10.
    for (size_t r = 0; r < rows.rows.size(); ++r) {
        const QString c = rows.s(r, campoCodigo);
        if (c.isEmpty())
            continue;
        if (out.first.isEmpty() || c < out.first)
            out.first = c;
        if (out.second.isEmpty() || c > out.second)
            out.second = c;
    }
    return out;
}

QVariant BuscaEnTabla(QWidget *parent, const QString &titulo, const QString &fichero, const char *campoCodigo,
                      const char *campoNombre)
{
    if (!DMGeneral || !DMGeneral->BravonettaGeneral)
        return {};
    data::Table t(*DMGeneral->BravonettaGeneral, fichero);
    t.open();
    return BuscaCodigo(parent, titulo, t, {GridColumn(QLatin1String(campoCodigo), 8), GridColumn(QLatin1String(campoNombre), 40)},
                       QLatin1String(campoCodigo), QLatin1String(campoNombre));
}

} // namespace reports
