#pragma once
// Rules of the personnel tables of the general module: workers, professional categories and
// their groups, the holiday calendar, salary advances and the safety lists.
//
// Codes of workers (five digits), categories (three) and groups (three) are proposed when the
// row starts and made free when it is saved, under the table lock: two workstations adding at
// once get two codes.

#include <QDate>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>

class TDMGeneral;
namespace data {
class Dataset;
class Field;
class Table;
} // namespace data

namespace workreports {

// What the personnel windows (worker card, categories, calendar) let the rules tell them; each
// window sets its hook while it lives.
struct VentanasPersonal {
    std::function<void()> focoCodigoTrabajador;
    std::function<void()> focoCodigoCategoria;
    std::function<void(const QDate &)> diaCalendarioCambiado;
};
VentanasPersonal &ventanasPersonal();

// The lowest code of `width` digits from 1 on that `taken` does not hold.
QString PrimerCodigoLibre(int width, const std::function<bool(const QString &)> &taken);

// A worker (being edited) takes the hourly prices of `categoria` (a Profesiones row): costs
// normal, overtime and holiday, sales normal and holiday; a category has no overtime sale
// price of its own, so the normal one stands for it.
void PreciosDeCategoria(data::Dataset &trabajador, const data::Dataset &categoria);

// Every worker of a category that exists takes its prices again, but for the overtime and
// holiday cost prices, which stay the worker's own. All or nothing; each worker is told to
// `avance` (category name, worker's full name) before it is written. Returns the workers
// written.
int ActualizaPreciosCategorias(TDMGeneral &dm, const std::function<void(const QString &, const QString &)> &avance = {});

// The holiday calendar's rules on a cursor of Calendari.dbf (the general module's, a window's
// own): the year ANYO follows the date, a delete is asked, a saved day is told to the calendar.
void EnganchaCalendario(data::Dataset &calendario);
// Records `dia` as a non-working day in `calendario` (a cursor ordered by DATA) unless it is
// there; true when it was added.
bool MarcaDiaNoLaborable(data::Dataset &calendario, const QDate &dia);

// A new advance given on `hoy`: not deducted, to be deducted in the payroll of the month
// after (January of the next year for December).
void DeduccionAnticipoNuevo(data::Dataset &anticipo, const QDate &hoy);
// The entry of an advance accepted with the deduction month `mes`: saved also when only the
// month changed.
void GuardaAnticipo(data::Dataset &anticipo, int mes);
// Every advance of worker `codi`, deducted or not, read through `anticipos` (a cursor of
// ANTICIP.dbf of the caller's own, ordered by CODI;DATA). Throws when a row cannot be read:
// a part of the sum is never given as the sum.
double TotalAnticipos(data::Dataset &anticipos, const QString &codi);

// The labour group `grupo` gets its row in GRUPOS.dbf when it has none (next free code, kind
// "P"); true when a row was added.
bool CreaGrupo(TDMGeneral &dm, const QString &grupo);

class ReglasPersonal : public QObject {
    Q_OBJECT
public:
    explicit ReglasPersonal(TDMGeneral &dm);
    ~ReglasPersonal() override;
    void Engancha();

    void PersonalCODISetText(data::Field &f, const QString &text);
    void PersonalNewRecord(data::Dataset &ds);
    void PersonalBeforePost(data::Dataset &ds);
    void PersonalBeforeDelete(data::Dataset &ds);
    void ProfesionesCODISetText(data::Field &f, const QString &text);
    void ProfesionesNewRecord(data::Dataset &ds);
    void ProfesionesBeforePost(data::Dataset &ds);
    void ProfesionesBeforeDelete(data::Dataset &ds);
    void ProfesionesAfterPost(data::Dataset &ds);
    void AnticiposBeforeDelete(data::Dataset &ds);
    void SeguridadNewRecord(data::Dataset &ds, const QString &tipo);
    // ORD: the row's place among the worker's rows of its list.
    void OrdenCalcFields(data::Dataset &ds, data::Table &propio, const QString &tipo);

    // The next worker code: the highest plus one ("00001" for none).
    QString SiguienteCodigoTrabajador();
    bool CreaGrupo(const QString &grupo);

private:
    bool existeTrabajador(const QString &codi);
    bool existeCategoria(const QString &codi);

    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_ss, m_epi, m_grupos;
};

} // namespace workreports
