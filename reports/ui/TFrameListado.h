#pragma once
// What the listing frames the report chooser docks have in common: the report type they
// serve (Tag), the hidden "Accion" button whose step the chooser's "&Prev." (0) and
// "&Imprimir" (1) run, the chosen catalogue row, and the pieces of their forms (date boxes
// that may be left empty, code boxes with a look-up button and the name they found).

#include "reports/WorksReportRows.h"
#include "reports/ui/ReportLauncher.h"

#include <QDate>
#include <QFrame>
#include <functional>
#include <optional>

class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QToolButton;
class QGridLayout;
class QGroupBox;
class QWidget;

class TFrameListado : public QFrame {
    Q_OBJECT
public:
    explicit TFrameListado(QWidget *parent = nullptr);

    // The report type, given by the chooser.
    int Tag = 0;
    QPushButton *AccionBtn = nullptr;
    // The catalogue row chosen in the chooser.
    std::function<std::optional<reports::FilaCatalogo>()> FilaActual;

    // The print step: 0 preview, 1 print.
    virtual void Accion(int tag) = 0;
    // The defaults the frame takes when the chooser docks it.
    virtual void Inicia() {}

protected:
    // Runs the chosen catalogue row with the rows `prepara` makes (false: nothing to print, the
    // user was told).
    bool Ejecuta(int tag, const std::function<bool(TDMGeneral &, TDMInformes &, report::Report &)> &prepara);
};

namespace reports {

// The date of a box that may be left empty (a form row's date made blank): invalid while it shows
// none.
QDate FechaDe(const QDateEdit *e);
void PonFecha(QDateEdit *e, const QDate &d);
// The " Intervalo de Fechas " group of a listing frame: "Desde " and "Hasta" date boxes, one
// under the other.
QGroupBox *GrupoFechas(QWidget *parent, QDateEdit *&desde, QDateEdit *&hasta);

// A code box with its look-up button and the name label beside it.
struct CajaCodigo {
    QLineEdit *edit = nullptr;
    QToolButton *boton = nullptr;
    QLabel *nombre = nullptr;
    // Adds label `texto`, box, button and name to row `fila` of `grid`.
    static CajaCodigo crea(QWidget *parent, QGridLayout *grid, int fila, const QString &texto, int longitud,
                           bool soloDigitos);
};

// How a code box checks what is typed: the name of a code (none when it does not exist), the
// message for a code that does not exist, the look-up dialog (the chosen code, invalid when
// cancelled), whether codes are left-padded with zeros when the box is left, and whether the
// two boxes of a pair show their names together.
struct ReglasCodigo {
    std::function<std::optional<QString>(const QString &)> nombre;
    std::function<QString()> noExiste;
    std::function<QVariant(QWidget *)> busca;
    bool ceros = true;
    bool nombresJuntos = true;
};
// Wires box `c` (the other box of its pair: `otra`): a code of the box's full length is looked
// up, an unknown one told and emptied; leaving the box pads it; the button opens the look-up.
void ConectaCodigo(QWidget *owner, const CajaCodigo &c, const CajaCodigo &otra, const ReglasCodigo &reglas);

// Runs `calcula` under a progress window titled `titulo`. The step it is given shows its detail
// and moves the bar, and answers false once the user pressed the window's cancel button; the
// window closes when `calcula` returns. The window hears of the first and the last step and of
// a few steps a second, not of every row: a fast listing keeps its speed.
void ConProgreso(const QString &titulo, const std::function<void(const PasoListado &)> &calcula);

// The earliest date a listing may start at for the logged-in user: the company's date limit
// (today less MESLIMIT months of 30 days, or FECHALIMIT when later) when the company keeps one
// and the user is not exempt from it; none otherwise.
std::optional<QDate> FechaLimiteUsuario();

// Name `campoNombre` of the row of `fichero` (general database) whose `campoCodigo` is `codigo`.
std::optional<QString> NombreEnTabla(const QString &fichero, const char *campoCodigo, const char *campoNombre,
                                     const QString &codigo);
// The first and the last code of `fichero` in code order (empty when it has none).
QPair<QString, QString> PrimerYUltimoCodigo(const QString &fichero, const char *campoCodigo);
// A look-up dialog over `fichero` showing code and name: the chosen code, invalid on cancel.
QVariant BuscaEnTabla(QWidget *parent, const QString &titulo, const QString &fichero, const char *campoCodigo,
                      const char *campoNombre);

} // namespace reports
