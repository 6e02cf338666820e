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
    void CalendariBeforeDelete(data::Dataset &ds);
    void CalendariAfterPost(data::Dataset &ds);
    void AnticiposBeforeDelete(data::Dataset &ds);
    void SeguridadNewRecord(data::Dataset &ds, const QString &tipo);
    // ORD: the row's place among the worker's rows of its list.
    void OrdenCalcFields(data::Dataset &ds, data::Table &propio, const QString &tipo);

    // The next worker code: the highest plus one ("00001" for none).
    QString SiguienteCodigoTrabajador();

private:
    bool existeTrabajador(const QString &codi);
    bool existeCategoria(const QString &codi);

    TDMGeneral &m_dm;
    std::unique_ptr<data::Table> m_ss, m_epi, m_grupos;
};

} // namespace workreports
