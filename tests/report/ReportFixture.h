// A master/detail/detail listing over three in-memory tables, shared by the report tests.
#pragma once
#include "report/MemoryDataset.h"
#include "report/Report.h"

#include <QStringList>

#include <initializer_list>
#include <memory>
#include <vector>

namespace fixture {

using namespace report;

// Text objects take one unwrapped line in a 5 mm box, so each can fill a band of the default
// height exactly. All carry the name T, so tests reach them by position, not by name. `format` is
// applied to the numbers that the bracketed expressions in `memo` give.
inline ReportObject text(const QString &memo, double width = 150, const QString &format = QString())
{
    ReportObject o;
    o.type = ObjectType::Text;
    o.name = QStringLiteral("T");
    o.rect = QRectF(0, 0, width, 5);
    o.text = memo;
    o.displayFormat = format;
    o.wordWrap = false;
    return o;
}

inline Band band(BandType type, const QString &name, QList<ReportObject> objects, double height = 5)
{
    Band b;
    b.type = type;
    b.name = name;
    b.height = height;
    b.objects = std::move(objects);
    return b;
}

// The row hooks capture `this` and the report is handed the addresses of the three tables, so a
// Listing must stay where it was built. The tables are declared before `report` so that they are
// destroyed after it.
struct Listing {
    MemoryDataset obras{QStringLiteral("frObras"), {QStringLiteral("CODIGO"), QStringLiteral("NOMBRE"), QStringLiteral("ZONA")}};
    MemoryDataset partidas{QStringLiteral("frPartidas"), {QStringLiteral("OBRA"), QStringLiteral("CODIGO"), QStringLiteral("IMPORTE")}};
    MemoryDataset lineas{QStringLiteral("frLineas"), {QStringLiteral("PARTIDA"), QStringLiteral("TEXTO")}};
    Report report;
    int masterHookCalls = 0;

    Listing()
    {
        // Rows of one zone stand together, so the group on ZONA breaks once, between O2 and O3.
        obras.appendRow({QStringLiteral("O1"), QStringLiteral("Obra Uno"), QStringLiteral("NORTE")});
        obras.appendRow({QStringLiteral("O2"), QStringLiteral("Obra Dos"), QStringLiteral("NORTE")});
        obras.appendRow({QStringLiteral("O3"), QStringLiteral("Obra Tres"), QStringLiteral("SUR")});
        partidas.appendRow({QStringLiteral("O1"), QStringLiteral("P1"), 100.5});
        partidas.appendRow({QStringLiteral("O1"), QStringLiteral("P2"), 200.0});
        // P3 has no rows in `lineas`, which covers a detail with nothing to print: its line is
        // followed directly by the total of O2.
        partidas.appendRow({QStringLiteral("O2"), QStringLiteral("P3"), 1000.0});
        partidas.appendRow({QStringLiteral("O3"), QStringLiteral("P4"), 50.0});
        partidas.appendRow({QStringLiteral("O3"), QStringLiteral("P5"), 25.25});
        lineas.appendRow({QStringLiteral("P1"), QStringLiteral("L1")});
        lineas.appendRow({QStringLiteral("P1"), QStringLiteral("L2")});
        lineas.appendRow({QStringLiteral("P2"), QStringLiteral("L3")});
        lineas.appendRow({QStringLiteral("P4"), QStringLiteral("L4")});
        lineas.appendRow({QStringLiteral("P5"), QStringLiteral("L5")});
        lineas.appendRow({QStringLiteral("P5"), QStringLiteral("L6")});
        // The master row sets its details' range once it has been read, as the
        // calculated-field events of the reports data module do.
        obras.setRowHook([this](ReportDataset &ds) {
            ++masterHookCalls;
            // For O1 this leaves P1 and P2 as the visible rows. It depends on the hook running
            // after the master has moved to its new row.
            partidas.setRange(QStringLiteral("OBRA"), ds.value(QStringLiteral("CODIGO")));
        });
        // The second level works the same way, so one step of the master reaches the lines through
        // two hooks: O1 selects P1 and P2, and reading P1 then selects L1 and L2.
        partidas.setRowHook([this](ReportDataset &ds) { lineas.setRange(QStringLiteral("PARTIDA"), ds.value(QStringLiteral("CODIGO"))); });
        report.addDataset(&obras);
        report.addDataset(&partidas);
        report.addDataset(&lineas);
        report.setTemplate(makeTemplate());
        report.setTitle(QStringLiteral("Historico"));
    }

    // Bands refer to each other by the name strings given here (`dataBand`, `master`,
    // `groupHeader`), while `dataset` takes the name of a table; a renamed band must be changed in
    // every reference. The title stays first because a test alters `bands[0]`.
    static ReportTemplate makeTemplate()
    {
        ReportTemplate t;
        // 75 less two margins of 10 and a footer of 5 leaves 50, hence the ten bands. Changing any
        // of these heights moves the breaks written out in expectedPages().
        t.page.size = QSizeF(170, 75); // ten 5 mm bands per page between margins and footer
        t.page.marginTop = t.page.marginBottom = 10;
        // The pattern is written with a comma for thousands and a point for decimals, but the
        // expected output has them the other way round: 1000.0 prints as 1.000,00.
        const QString money = QStringLiteral("###,###,##0.00");
        t.bands.append(band(BandType::ReportTitle, QStringLiteral("Titulo"), {text(QStringLiteral("LISTADO DE OBRAS"))}));
        t.bands.append(band(BandType::PageFooter, QStringLiteral("Pie"), {text(QStringLiteral("Página [PAGE#] de [TOTALPAGES]"))}));
        Band group = band(BandType::GroupHeader, QStringLiteral("Grupo"), {text(QStringLiteral("Zona [frObras.ZONA]"))});
        group.dataBand = QStringLiteral("Obras");
        group.condition = QStringLiteral("frObras.ZONA");
        t.bands.append(group);
        Band obras = band(BandType::Data, QStringLiteral("Obras"), {text(QStringLiteral("[LINE#]. [frObras.CODIGO] [frObras.\"NOMBRE\"]"))});
        obras.dataset = QStringLiteral("frObras");
        t.bands.append(obras);
        Band partidas = band(BandType::Data, QStringLiteral("Partidas"), {text(QStringLiteral("[frPartidas.CODIGO] [frPartidas.IMPORTE]"), 150, money)});
        partidas.dataset = QStringLiteral("frPartidas");
        partidas.master = QStringLiteral("Obras");
        t.bands.append(partidas);
        Band lineas = band(BandType::Data, QStringLiteral("Lineas"), {text(QStringLiteral("- [frLineas.TEXTO]"))});
        lineas.dataset = QStringLiteral("frLineas");
        lineas.master = QStringLiteral("Partidas");
        t.bands.append(lineas);
        // This sum starts afresh for each obra: 100.5 + 200 gives 300,50 for O1, then 1.000,00 for
        // O2.
        Band pie = band(BandType::DataFooter, QStringLiteral("PiePartidas"), {text(QStringLiteral("Total obra [SUM([frPartidas.IMPORTE])]"), 150, money)});
        pie.dataBand = QStringLiteral("Partidas");
        t.bands.append(pie);
        // Here the sum names the band it runs over and spans a whole zone: 300.5 + 1000 gives
        // 1.300,50. The zone printed must be the one just closed, NORTE, although the next master
        // row belongs to SUR.
        Band groupFooter = band(BandType::GroupFooter, QStringLiteral("PieGrupo"),
                                {text(QStringLiteral("Total zona [frObras.ZONA] [SUM(frPartidas.IMPORTE, Partidas)]"), 150, money)});
        groupFooter.groupHeader = QStringLiteral("Grupo");
        t.bands.append(groupFooter);
        ReportObject count = text(QStringLiteral("en [COUNT(Obras)] obras"), 60);
        // Placed at 70, right after the total of width 70, so that the two objects read as one
        // line of page text.
        count.rect.moveLeft(70);
        t.bands.append(band(BandType::ReportSummary, QStringLiteral("Resumen"),
                            {text(QStringLiteral("Total general [SUM(frPartidas.IMPORTE, Partidas)]"), 70, money), count}));
        return t;
    }

    // Written out by hand from the rows and the template, with the page footer last on each page.
    // The breaks are part of the check: O2 ends page 1 while its P3 opens page 2.
    static QList<QStringList> expectedPages()
    {
        return {
            {"LISTADO DE OBRAS", "Zona NORTE", "1. O1 Obra Uno", "P1 100,50", "- L1", "- L2", "P2 200,00", "- L3", "Total obra 300,50",
             "2. O2 Obra Dos", "Página 1 de 3"},
            {"P3 1.000,00", "Total obra 1.000,00", "Total zona NORTE 1.300,50", "Zona SUR", "3. O3 Obra Tres", "P4 50,00", "- L4", "P5 25,25",
             "- L5", "- L6", "Página 2 de 3"},
            {"Total obra 75,25", "Total zona SUR 75,25", "Total general 1.375,75 en 3 obras", "Página 3 de 3"},
        };
    }
};

// Gives the same shape as Listing::expectedPages(), one list of lines per page, so the two compare
// directly.
inline QList<QStringList> pageTexts(const PreparedReport &r)
{
    QList<QStringList> pages;
    for (const PreparedPage &p : r.pages)
        pages.append(pageTextLines(p));
    return pages;
}

// The faces the text-measuring tests compare with Qt: five families (those a report names most,
// whether the machine has them or substitutes another) in each of `points`, plain, bold and
// italic.
inline std::vector<FontSpec> fontSpecs(std::initializer_list<double> points)
{
    std::vector<FontSpec> specs;
    for (const char *family : {"DejaVu Sans", "DejaVu Serif", "Arial", "Times New Roman", "Courier New"})
        for (double size : points)
            for (int style = 0; style < 3; ++style) {
                // Style 0 is plain, 1 bold and 2 italic; bold italic is not produced. Two sizes
                // therefore give 5 x 2 x 3 = 30 specs.
                FontSpec spec;
                spec.family = QString::fromLatin1(family);
                spec.pointSize = size;
                spec.bold = style == 1;
                spec.italic = style == 2;
                specs.push_back(spec);
            }
    return specs;
}

// `count` plain descriptions of 3 to 27 words, the same every run: words ending in glyphs that
// reach past their advance (f, T, V, W, Y) or not, accents, capitals that kern (AV, To, Wa),
// numbers and closing punctuation. What the quick text placement is tried on.
inline QStringList wrappedPlainTexts(int count)
{
    // The pieces are joined by the compiler before the split, so each one but the last must end in
    // a space or two words would merge. A double space would add an empty word.
    const QStringList words = QStringLiteral(
        "Partida de obra con su descripción resumida unidad ejecutada m2 fábrica ladrillo cerámico "
        "hueco doble cm, recibido mortero cemento según UNE; Tabique yeso laminado, aislamiento lana "
        "mineral: oficial 1ª peón especialista. Wall AVAL Tejado WAVY Torre firme ñandú Ábside Óptimo "
        "VALVULA CARACTERIST Golf chef AT ÍNDICE y o a 24 125 1.000,50 Taf")
                                  .split(QLatin1Char(' '));
    // The fixed seed makes the texts repeatable, and as they are drawn in sequence a larger
    // `count` only adds texts after the same first ones.
    quint32 seed = 2024;
    auto next = [&seed](int below) {
        seed = seed * 1103515245u + 12345u;
        // The multiplication wraps modulo 2^32, and the shift drops the low bits, which repeat
        // with short periods in such a generator. The first call moves the seed from 2024 to
        // 131874305; shifted that is 515134, and modulo 25 it gives 9, so the first text has 12
        // words.
        return int((seed >> 8) % quint32(below));
    };
    QStringList texts;
    for (int t = 0; t < count; ++t) {
        QStringList picked;
        const int n = 3 + next(25);
        for (int i = 0; i < n; ++i)
            picked << words[next(int(words.size()))];
        texts << picked.join(QLatin1Char(' '));
    }
    return texts;
}

} // namespace fixture
