#pragma once
// The boxes and groups the listing frames are built of. A code box checks its code when the
// user leaves it (completed first, a code that does not exist told, the box emptied and kept
// in focus), the name beside it follows what is typed, F3 and the button open the look-up. The
// works-and-budget group and the interval group serve the listings of one works.

#include "reports/ui/TFrameListado.h"

#include <QString>

#include <functional>
#include <optional>

class QButtonGroup;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;

namespace reports {

struct ReglasCaja {
    // The name of a code; none when it does not exist.
    std::function<std::optional<QString>(const QString &)> nombre;
    // The code a typed text stands for (zeros on the left, as the code is stored).
    std::function<QString(const QString &)> completa;
    // The message and caption for a code that does not exist.
    std::function<QString(const QString &)> noExiste;
    QString titulo;
    // The look-up: the chosen code, invalid when cancelled.
    std::function<QVariant(QWidget *)> busca;
};

void ConectaCaja(QWidget *owner, const CajaCodigo &caja, const ReglasCaja &reglas);

// The rules of the usual code boxes.
ReglasCaja ReglasMaterial(bool codigoEnMensaje);   // "El código de Material (<code>) no existe" when asked
ReglasCaja ReglasFamilia();
ReglasCaja ReglasSubfamilia();
ReglasCaja ReglasTrabajador();

// The budgets a listing offers for works `codigo` (typed in the works box): the roots of its
// budgets that are not annulled nor invoiced, and "0000" when the company books on a base
// budget; their names in `presupuestos` with the number as item data. `denom` gets the works'
// name. Returns the works folder (empty when the code is no works of the register).
QString LlenaPresupuestosObra(const QString &codigo, QComboBox &presupuestos, QLabel &denom);

// A group `titulo` with a "Desde " and a "Hasta " code box of `longitud` characters, each
// checked by `reglas` (ConectaCaja), with the name labels beside them; its grid has room below.
QGroupBox *ParDeCodigos(QWidget *owner, QWidget *parent, const QString &titulo, int longitud, const ReglasCaja &reglas,
                        QLineEdit *&desde, QLineEdit *&hasta, QLabel *&nomDesde, QLabel *&nomHasta);
// " Selección de Personal ": the from and to worker.
QGroupBox *ParTrabajadores(QWidget *owner, QWidget *parent, QLineEdit *&desde, QLineEdit *&hasta, QLabel *&nomDesde,
                           QLabel *&nomHasta);

// Radio buttons `textos` in group `g` (side by side, or one under the other), ids from 0, the
// one of `marcado` checked.
QButtonGroup *Radios(QWidget *owner, QGroupBox *g, const QStringList &textos, int marcado, bool vertical = false);

// A date box with its calendar, always holding a date.
QDateEdit *CajaDia(QWidget *parent);

// The interval of the work-report and cost listings: "Intervalo de Fechas " turns it on; the
// dates, today at first, answer while it is on.
struct IntervaloListado {
    QGroupBox *grupo = nullptr;
    QCheckBox *activo = nullptr;
    QDateEdit *desde = nullptr, *hasta = nullptr;
    static IntervaloListado crea(QWidget *owner, QWidget *parent);
    // A user held to the company's date limit gets the interval on for good, from the limit.
    void aplicaLimite() const;
};

// The " Código de Obra " group of the work-report and cost listings: the works box (the button
// beside it and F3 open the works search) with the works' name, its budgets (names in the
// combo, the chosen number beside it), "Todas las SubObras " and "Incluir Obras No Activas".
// Typing a works offers its budgets (LlenaPresupuestosObra); the budget boxes answer while
// "Todas las SubObras " is off and the works has budgets.
struct CajaObraListado {
    QGroupBox *grupo = nullptr;
    QComboBox *obra = nullptr;
    QLabel *denom = nullptr;
    QLabel *presupLbl = nullptr;
    QComboBox *presupuestos = nullptr;   // budget names; the number in the item data
    QLabel *numero = nullptr;
    QCheckBox *todas = nullptr, *noActivas = nullptr;
    static CajaObraListado crea(QWidget *owner, QWidget *parent);
    // The register's works codes offered, `codigo` shown with its budgets.
    void inicia(const QString &codigo) const;
    // The works code typed (empty while the box holds no whole code).
    QString codigoObra() const;
};

// `texto` left-padded with zeros to `longitud`; a text with anything but digits as typed when
// `soloNumeros`.
QString CompletaCodigo(const QString &texto, int longitud, bool soloNumeros = false);

} // namespace reports

// A listing frame over one works: the " Código de Obra " group and the interval group are made
// here, for the frame to lay out and read.
class TFrameListadoObra : public TFrameListado {
    Q_OBJECT
public:
    QComboBox *ObraOrigenEdt = nullptr;
    QLabel *DenomObraOrigen = nullptr;
    QComboBox *NumPresupCombo = nullptr;   // budget names; the number in the item data
    QLabel *PresupLbl = nullptr;
    QCheckBox *TodasChk = nullptr, *NoActivasChk = nullptr;
    QCheckBox *FechasChk = nullptr;
    QDateEdit *DesdeFecha = nullptr, *HastaFecha = nullptr;

protected:
    explicit TFrameListadoObra(QWidget *parent);
    reports::CajaObraListado m_obra;
    reports::IntervaloListado m_fechas;
};
