#pragma once
// What the running program prints, read as the printed pages read. While an `Impresos` lives,
// every report the program sends to its preview or to the printer is written as the PDF the
// preview exports and read back page by page (support/PdfText.h), in place of the preview
// window and the printer dialog. A test presses what prints (a button, a key, a menu entry) and
// checks the figures on the pages against the stored rows, never against the rows the print
// was prepared from.
//
//     apptest::Impresos impresos;
//     apptest::clic(w.ImprimirBtn);
//     ASSERT_EQ(impresos.cuantos(), 1);
//     EXPECT_TRUE(impresos.ultimo().texto().contains("1.210,00"));
//
// With BV_SCREENSHOTS=<dir> set each PDF is kept there under the name given, to be looked at.

#include "RunningProgram.h"
#include "support/PdfText.h"

#include "report/Report.h"
#include "reports/ui/ReportLauncher.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>
#include <utility>

namespace apptest {

// One report as it was printed.
struct Impreso {
    QString titulo;          // the report's title (its template's name)
    QStringList paginas;     // each page's text, white space folded
    bool impresora = false;  // sent to the printer rather than to the preview
    // Every page's text, one after another.
    QString texto() const { return paginas.join(QLatin1Char(' ')); }
    bool contiene(const QString &t) const { return texto().contains(t); }
};

class Impresos {
public:
    // `nombre`: the name the PDFs are kept under in BV_SCREENSHOTS (a number added after the
    // first); none kept when empty.
    explicit Impresos(QString nombre = {})
        : m_nombre(std::move(nombre)),
          m_previa(std::exchange(reports::VistaPreviaHook, nullptr)),
          m_impresora(std::exchange(reports::ImpresoraHook, nullptr))
    {
        reports::VistaPreviaHook = [this](report::Report &r) { toma(r, false); };
        reports::ImpresoraHook = [this](report::Report &r) { toma(r, true); };
    }
    ~Impresos()
    {
        reports::VistaPreviaHook = std::move(m_previa);
        reports::ImpresoraHook = std::move(m_impresora);
    }
    Impresos(const Impresos &) = delete;
    Impresos &operator=(const Impresos &) = delete;

    int cuantos() const { return int(m_lista.size()); }
    const QList<Impreso> &lista() const { return m_lista; }
    // The last report printed; an empty one, the test failed, when nothing was printed.
    Impreso ultimo() const
    {
        if (m_lista.isEmpty()) {
            ADD_FAILURE() << "nothing was printed";
            return {};
        }
        return m_lista.last();
    }
    void olvida() { m_lista.clear(); }

    // Runs with each report as it reaches the preview or the printer, before it is read: a
    // test that needs more of it (its page size, a picture of a page) looks here.
    std::function<void(report::Report &)> alImprimir;

private:
    void toma(report::Report &r, bool impresora)
    {
        if (alImprimir)
            alImprimir(r);
        QString guardar;
        const QString carpeta = qEnvironmentVariable("BV_SCREENSHOTS");
        if (!m_nombre.isEmpty() && !carpeta.isEmpty()) {
            QDir().mkpath(carpeta);
            const QString nombre = m_lista.isEmpty() ? m_nombre : m_nombre + QStringLiteral("-%1").arg(m_lista.size() + 1);
            guardar = QDir(carpeta).filePath(nombre + QStringLiteral(".pdf"));
        }
        m_lista.append({r.title(), bvtest::PdfPages(r, guardar), impresora});
    }

    QString m_nombre;
    QList<Impreso> m_lista;
    std::function<void(report::Report &)> m_previa, m_impresora;
};

// The report that `accion` prints (a button pressed, a key, a menu entry chosen): exactly one
// is expected; the test fails, and an empty one comes back, when none or several were printed.
inline Impreso imprime(const std::function<void()> &accion, const QString &nombre = {})
{
    Impresos impresos(nombre);
    accion();
    settle();
    EXPECT_EQ(impresos.cuantos(), 1) << "reports printed";
    return impresos.cuantos() == 1 ? impresos.ultimo() : Impreso{};
}

} // namespace apptest
