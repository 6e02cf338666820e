#pragma once
// The rules of the warehouse documents of the general module: headers in CabExistencias.dbf,
// lines in DetExistencias.dbf. They number the documents, move the stored stock of the
// materials (Materiales.STOCK) and keep, for every exit and works return, its material line in
// the works' daily work report (ParteMaterial.dbf, found again by NUMDOC and NUMRECMOV).
//
// One ReglasAlmacen lives with each general module (a child of it); WireAlmacen makes it and
// hooks its handlers on the datasets CabExistencias and DetExistencias. Every writer (the
// document window, the material card, the supply windows) edits those datasets; the plain
// cursors CabExistenciasAux and DetExistenciasAux carry no rules.
//
// Dataset marks (Tag): CabExistencias 1, the document goes without asking; DetExistencias 1,
// lines go without the refusal of checked lines and without asking; DetExistencias 2, the
// line goes on behalf of its report line (no question, its report line is left alone).
//
// Every post and every delete of a line is one write: the line, the stock of its material (and
// of the material it had before an edit) and its report line with the report's totals are all
// written, or none is.

#include <QDate>
#include <QObject>
#include <QString>

#include <memory>

class TDMGeneral;
namespace data {
class Dataset;
class Field;
class Progress;
class Table;
} // namespace data

namespace purchasing {

// The document kinds, TIPO of headers and lines.
namespace tipo_mov {
inline const QString Entrada = QStringLiteral("0");
inline const QString Salida = QStringLiteral("1");
inline const QString DevolucionObra = QStringLiteral("2");
inline const QString DevolucionObraProveedor = QStringLiteral("3");
inline const QString DevolucionAlmacenProveedor = QStringLiteral("4");
inline const QString Inicial = QStringLiteral("9");
} // namespace tipo_mov

// UBICA of a line that moves no stock (the initial stock a material card records).
inline const QString kSinUbicacion = QStringLiteral("----");

// How much a posted line of kind `tipo` and quantity `ud` adds to its material's stock:
// entries, works returns and warehouse returns to the supplier (stored negative) add UD, exits
// take it away, the rest move nothing. Deleting the line takes exactly this back.
double EfectoStock(const QString &tipo, double ud);

// Kinds that write a material line into a work report.
bool EnlazaConParte(const QString &tipo);

// The note a report created for a document gets: the kind's text and the number in ten digits.
QString NotaParteDocumento(const QString &tipo, int num);

// What the rules read from, and tell, the warehouse document window. The window implements it
// and registers itself with EstableceVentanaAlmacen while it lives; the rules never include a
// widget and run the same without it.
class VentanaAlmacen {
public:
    virtual ~VentanaAlmacen() = default;
    // The window is the application's active form.
    virtual bool EsFormaActiva() const = 0;
    // The window's document kind, 0 to 4.
    virtual int TipoMovimiento() const = 0;
    // The text of the works box.
    virtual QString ObraVentana() const = 0;
    // The project chosen in the budget box (empty when none).
    virtual QString ProyectoVentana() const = 0;
    // A typed material code was refused: focus on the code box.
    virtual void CodigoRechazado() {}
    // A typed material code was resolved: the code box shows it.
    virtual void CodigoResuelto(const QString &codigo) { (void)codigo; }
    // A line was posted: the grid shows the new values.
    virtual void LineaGuardada() {}
};

// The window while it exists; null otherwise.
VentanaAlmacen *FrmMovimientosAlmacen();
void EstableceVentanaAlmacen(VentanaAlmacen *ventana);

class ReglasAlmacen : public QObject {
    Q_OBJECT
public:
    explicit ReglasAlmacen(TDMGeneral &dm);
    ~ReglasAlmacen() override;

    // Declares the calculated and lookup fields, labels and formats, hooks the handlers.
    void Engancha();

    // The number a new document gets: the highest stored plus one (1 for an empty table).
    int SiguienteNumero();

    void CabExistenciasNewRecord(data::Dataset &ds);
    void CabExistenciasBeforePost(data::Dataset &ds);
    void CabExistenciasBeforeDelete(data::Dataset &ds);
    void CabExistenciasCalcFields(data::Dataset &ds);

    void DetExistenciasNewRecord(data::Dataset &ds);
    void DetExistenciasBeforeInsert(data::Dataset &ds);
    void DetExistenciasBeforeEdit(data::Dataset &ds);
    void DetExistenciasBeforePost(data::Dataset &ds);
    void DetExistenciasAfterPost(data::Dataset &ds);
    void DetExistenciasBeforeDelete(data::Dataset &ds);
    void DetExistenciasCalcFields(data::Dataset &ds);
    void DetExistenciasCODARTSetText(data::Field &f, const QString &text);

    // Re-links one stored document line (record `recno` of DetExistencias.dbf) to its report
    // line: the report line of this very line, else one of the same material and document not
    // claimed by another line, else a new one (in a new report when the day has none). Its
    // quantity, prices and description follow the line unless the report is invoiced, and the
    // report's totals are written again. Stock is not touched. Answers false for kinds that
    // have no report line.
    bool ReenlazaLinea(uint32_t recno);
    // Deletes line `recno` for the work-report line written for it (which the caller deletes):
    // its stock goes back exactly as its post moved it, whatever the material's stock control
    // says, as when the line itself is deleted. Nothing happens when the line is already gone.
    void BorraLineaDeParte(uint32_t recno);
    // "Actualizar": every line of document `num`, in one write.
    void ActualizaDocumento(int num);
    // The re-linking of every document of works `obra` (all works when `todas`) dated from
    // `desde` to `hasta` (null: 01/01/1980 and 31/12/2099); lines without a date take their
    // document's. The progress counts every header; a cancel stops between documents, which
    // keep what was done. Answers the documents processed.
    int RecalculaDocumentos(const QString &obra, bool todas, const QDate &desde, const QDate &hasta,
                            data::Progress *progress);

    // The initial stock recorded for material `codigo` (its kind-9 line), 0 when none.
    double ExistenciasIniciales(const QString &codigo);
    // Records `cantidad` as the initial stock of material `codigo` on `fecha` (a kind-9 line
    // that moves no stock) and makes the kind-9 header when there is none.
    void EstableceExistenciasIniciales(const QString &codigo, double cantidad, const QDate &fecha);

    // "Actualizar Precios" of an entry: the material's purchase price takes the line's cost and
    // its cost price that cost raised by the company's INCCOMCOS percent (four decimals); its
    // sale price takes the line's. A price of 0 changes nothing.
    void ActualizaPreciosMaterial(const QString &codigo, double pcost, double pvp);

    // UD of the line when its edit began; 0 for a new line.
    double UDAnterior = 0;

private:
    // Asks before an exit whose date comes before the stock it takes (stock: the stock the line
    // may take now); aborts the post when the answer is no.
    void compruebaFechaSalida(data::Dataset &ds, double stock);
    struct Cabecera {
        bool existe = false;
        QString tipo, obra;
        QDate data;
        int num = 0;
    };
    struct LineaAnterior {
        bool valida = false;
        QString codart, ubica, tipo;
        double ud = 0;
    };
    struct ClaveDestino {
        QString obra, presup, tipo;
        QDate fecha;
    };
    struct ParteEncontrado {
        bool existe = false;
        bool fact = false;
        int numPart = 0;
    };

    Cabecera cabeceraDe(int num);
    QString obraDeLinea(const Cabecera &cab) const;
    ClaveDestino destinoDe(data::Dataset &linea);
    ParteEncontrado buscaParte(const ClaveDestino &clave);
    int parteDestino(const ClaveDestino &clave, const QString &tipo, int num);
    void compruebaDestino(data::Dataset &linea);
    void compruebaLineaParte(data::Dataset &parteLinea);
    void borraLinea(uint32_t recno, bool conParte);
    void guardaConNumeroLibre(data::Dataset &cab);
    void enlazaLinea(data::Dataset &linea, uint32_t recno);
    void escribeLineaParte(data::Dataset &pm, data::Dataset &linea, uint32_t recno, int num, const QString &tipo,
                           const ClaveDestino &clave, int numPart, bool completa);
    void mueveStock(const QString &codigo, double delta, const QString &ubicacion);
    bool configuracion(const char *field) const;
    void reescribeTotales(int numPart);
    void borraRegistro(data::Dataset &aux, uint32_t recno);

    TDMGeneral &m_dm;
    // The rules' own cursors, without rules: report headers, report lines (one for the writes,
    // one for the calculated report number of the lines shown) and document lines.
    std::unique_ptr<data::Table> m_partes, m_lineasParte, m_numParte, m_detalle;
    LineaAnterior m_anterior;
    bool m_guardando = false;
    bool m_guardandoCab = false;
};

// The rules of `dm` (made by WireAlmacen); null before.
ReglasAlmacen *ReglasDeAlmacen(TDMGeneral &dm);

// Makes the rules object of `dm` and hooks it on the module's datasets.
void WireAlmacen(TDMGeneral &dm);

} // namespace purchasing
