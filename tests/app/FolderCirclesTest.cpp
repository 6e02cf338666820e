// No folder of the product stands on itself through others: the includes between folders (a
// folder's rules and its ui/ counted apart) and the libraries the subsystems' CMakeLists
// declare (bv_subsystem DEPS and UI_DEPS) form no circle. A lower subsystem that must reach a
// higher one's window or rule calls a service of core::Servicios instead of including it.

#include "SourceDir.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <optional>

namespace {

// Edges between nodes, each with the first reason found for it (the include or the declared
// dependency), so that a circle names what closes it.
struct Grafo {
    std::map<QString, std::map<QString, QString>> aristas;

    void Add(const QString &de, const QString &a, const QString &porque)
    {
        aristas[de].emplace(a, porque);
    }
    bool Tiene(const QString &de, const QString &a) const
    {
        const auto it = aristas.find(de);
        return it != aristas.end() && it->second.count(a);
    }
};

struct Circulo {
    QStringList nodos;   // a → b → ... → a
    QString cierre;      // the reason of the edge that closes it
};

// "sales" for sales/InvoiceRules.h, "sales/ui" for sales/ui/budget/X.h; none at the root.
QString Grupo(const QString &relativa)
{
    const QStringList partes = relativa.split(QLatin1Char('/'));
    if (partes.size() < 2)
        return {};
    return partes.size() > 2 && partes[1] == QLatin1String("ui") ? partes[0] + QStringLiteral("/ui") : partes[0];
}

// The product's top folders: not the tests, benchmarks, build trees, tools or documents.
QStringList CarpetasProducto(const QString &raiz)
{
    static const QStringList fuera{QStringLiteral("tests"), QStringLiteral("bench"), QStringLiteral("cmake"),
                                   QStringLiteral("scripts"), QStringLiteral("docs")};
    QStringList out;
    for (const QFileInfo &d : QDir(raiz).entryInfoList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        if (fuera.contains(d.fileName()) || d.fileName().startsWith(QLatin1Char('.'))
            || d.fileName().startsWith(QLatin1String("build")) || QFileInfo::exists(d.filePath() + QStringLiteral("/CMakeCache.txt")))
            continue;
        out << d.fileName();
    }
    return out;
}

Grafo Includes(const QString &raiz)
{
    static const QRegularExpression include(QStringLiteral(R"re(^\s*#\s*include\s+"([^"]+)")re"));
    const QDir base(raiz);
    Grafo g;
    for (const QString &carpeta : CarpetasProducto(raiz)) {
        QDirIterator it(base.filePath(carpeta), {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString fichero = it.next();
            const QString relativa = base.relativeFilePath(fichero);
            const QString de = Grupo(relativa);
            QFile f(fichero);
            if (de.isEmpty() || !f.open(QIODevice::ReadOnly | QIODevice::Text))
                continue;
            for (int linea = 1; !f.atEnd(); ++linea) {
                const QRegularExpressionMatch m = include.match(QString::fromUtf8(f.readLine()));
                if (!m.hasMatch() || !QFileInfo::exists(base.filePath(m.captured(1))))
                    continue;   // a system header, or one beside the file
                const QString a = Grupo(m.captured(1));
                if (!a.isEmpty() && a != de)
                    g.Add(de, a, QStringLiteral("%1:%2 includes \"%3\"").arg(relativa).arg(linea).arg(m.captured(1)));
            }
        }
    }
    return g;
}

// bv_subsystem(NAME DEPS ... UI_DEPS ...) of every top folder's CMakeLists.txt: bv_NAME uses
// its DEPS, bv_NAME_ui uses bv_NAME and its UI_DEPS.
Grafo Bibliotecas(const QString &raiz)
{
    static const QRegularExpression subsistema(QStringLiteral(R"(bv_subsystem\(([^)]*)\))"));
    Grafo g;
    for (const QString &carpeta : CarpetasProducto(raiz)) {
        QFile f(QDir(raiz).filePath(carpeta + QStringLiteral("/CMakeLists.txt")));
        if (!f.open(QIODevice::ReadOnly | QIODevice::Text))
            continue;
        const QString texto = QString::fromUtf8(f.readAll());
        for (auto it = subsistema.globalMatch(texto); it.hasNext();) {
            const QStringList palabras = it.next().captured(1).simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
            if (palabras.isEmpty())
                continue;
            const QString reglas = QStringLiteral("bv_") + palabras[0];
            const QString ventanas = reglas + QStringLiteral("_ui");
            g.Add(ventanas, reglas, carpeta + QStringLiteral("/CMakeLists.txt: bv_subsystem links ") + ventanas + QStringLiteral(" to ") + reglas);
            QString seccion;
            for (const QString &p : palabras.mid(1)) {
                if (p == QLatin1String("DEPS") || p == QLatin1String("UI_DEPS")) {
                    seccion = p;
                    continue;
                }
                if (!p.startsWith(QLatin1String("bv_")) || seccion.isEmpty())
                    continue;
                const QString de = seccion == QLatin1String("DEPS") ? reglas : ventanas;
                g.Add(de, p, QStringLiteral("%1/CMakeLists.txt: %2 %3 %4").arg(carpeta, de, seccion, p));
            }
        }
    }
    return g;
}

// The first circle a depth-first walk meets, in name order.
std::optional<Circulo> BuscaCirculo(const Grafo &g)
{
    enum Estado { Nuevo, Abierto, Cerrado };
    std::map<QString, Estado> estado;
    QStringList camino;
    std::optional<Circulo> hallado;
    std::function<void(const QString &)> visita = [&](const QString &n) {
        estado[n] = Abierto;
        camino << n;
        const auto it = g.aristas.find(n);
        if (it != g.aristas.end())
            for (const auto &[siguiente, porque] : it->second) {
                if (hallado)
                    break;
                if (estado[siguiente] == Abierto) {
                    Circulo c;
                    c.nodos = camino.mid(camino.indexOf(siguiente));
                    c.nodos << siguiente;
                    c.cierre = porque;
                    hallado = c;
                } else if (estado[siguiente] == Nuevo) {
                    visita(siguiente);
                }
            }
        camino.removeLast();
        estado[n] = Cerrado;
    };
    for (const auto &[n, _] : g.aristas)
        if (!hallado && estado[n] == Nuevo)
            visita(n);
    return hallado;
}

QString Describe(const std::optional<Circulo> &c)
{
    return c ? c->nodos.join(QStringLiteral(" -> ")) + QStringLiteral(", closed by ") + c->cierre : QString();
}

void Escribe(const QString &raiz, const QString &relativa, const QByteArray &texto)
{
    const QString fichero = QDir(raiz).filePath(relativa);
    ASSERT_TRUE(QDir().mkpath(QFileInfo(fichero).path()));
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(texto);
}

TEST(Services, NoFolderAndNoLibraryStandsOnItselfThroughOthers)
{
    const QString raiz = QStringLiteral(BV_SOURCE_DIR);
    const Grafo includes = Includes(raiz);
    const Grafo bibliotecas = Bibliotecas(raiz);
    // The walk read the tree: windows on their rules, libraries on theirs.
    ASSERT_TRUE(includes.Tiene(QStringLiteral("sales/ui"), QStringLiteral("sales")));
    ASSERT_TRUE(includes.Tiene(QStringLiteral("workreports/ui"), QStringLiteral("workreports")));
    ASSERT_TRUE(bibliotecas.Tiene(QStringLiteral("bv_sales"), QStringLiteral("bv_core")));
    ASSERT_TRUE(bibliotecas.Tiene(QStringLiteral("bv_certifications_ui"), QStringLiteral("bv_sales_ui")));
    EXPECT_EQ(Describe(BuscaCirculo(includes)), QString());
    EXPECT_EQ(Describe(BuscaCirculo(bibliotecas)), QString());
}

TEST(Services, TheCircleCheckNamesTheIncludeOrDependencyThatClosesACircle)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString raiz = dir.path();
    // Rules under their windows and a lower folder's windows under a higher's rules: no circle.
    Escribe(raiz, "abajo/Regla.h", "#pragma once\n");
    Escribe(raiz, "abajo/ui/Ventana.h", "#pragma once\n#include \"abajo/Regla.h\"\n#include <QWidget>\n");
    Escribe(raiz, "arriba/Regla.cpp", "#include \"abajo/Regla.h\"\n#include \"Propio.h\"\n");
    Escribe(raiz, "arriba/ui/sub/Ventana.cpp", "#include \"abajo/ui/Ventana.h\"\n#include \"arriba/Regla.h\"\n");
    Escribe(raiz, "arriba/Regla.h", "#pragma once\n");
    // Tests and build trees are not the product: their includes do not count.
    Escribe(raiz, "tests/abajo/Prueba.cpp", "#include \"arriba/Regla.h\"\n#include \"abajo/Regla.h\"\n");
    Escribe(raiz, "build/abajo/Generado.cpp", "#include \"arriba/Regla.h\"\n");
    Escribe(raiz, "abajo/CMakeLists.txt", "bv_subsystem(abajo UI_DEPS Qt6::Widgets)\n");
    Escribe(raiz, "arriba/CMakeLists.txt", "bv_subsystem(arriba DEPS bv_abajo\n  UI_DEPS bv_abajo_ui)\n");
    EXPECT_EQ(Describe(BuscaCirculo(Includes(raiz))), QString());
    EXPECT_EQ(Describe(BuscaCirculo(Bibliotecas(raiz))), QString());

    // The lower folder's windows include the higher's windows, and its rules library is
    // declared on the higher's rules.
    Escribe(raiz, "abajo/ui/Otra.cpp", "#include \"abajo/Regla.h\"\n\n#include \"arriba/ui/sub/Ventana.h\"\n");
    Escribe(raiz, "arriba/ui/sub/Ventana.h", "#pragma once\n");
    Escribe(raiz, "abajo/CMakeLists.txt", "bv_subsystem(abajo DEPS bv_arriba UI_DEPS Qt6::Widgets)\n");
    EXPECT_EQ(Describe(BuscaCirculo(Includes(raiz))),
              "abajo/ui -> arriba/ui -> abajo/ui, closed by arriba/ui/sub/Ventana.cpp:1 includes \"abajo/ui/Ventana.h\"");
    EXPECT_EQ(Describe(BuscaCirculo(Bibliotecas(raiz))),
              "bv_abajo -> bv_arriba -> bv_abajo, closed by arriba/CMakeLists.txt: bv_arriba DEPS bv_abajo");
}

} // namespace
