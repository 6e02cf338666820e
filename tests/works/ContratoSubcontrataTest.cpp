// The subcontract's contract document and the works' documents folder: the amount in words,
// safe file names, which documents may go to the desktop, the merge of the RTF template
// (values escaped), and copies into the documents folder that never overwrite.

#include "core/PimbrelText.h"
#include "data/MemTable.h"
#include "works/ContratoSubcontrata.h"
#include "works/DocumentosObra.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

namespace {

// Checks the contract and document functions of the works module through their return values and,
// where they work on files, through a temporary directory that belongs to one test. The expected
// amounts are built with words and capitalised from core::NumberToWords, so the tests fix how
// euros and cents are joined and cased rather than the spelling of the numbers. Files go to disk
// with write and come back with read as plain bytes, which lets the merged RTF be compared exactly
// as written.
QString words(int v)
{
    return core::NumberToWords(v, "M").trimmed();
}

// Leaves the first character as it comes and lowers the rest, so the joining " CON " is expected
// as " con ".
QString capitalised(const QString &s)
{
    return s.left(1) + s.mid(1).toLower();
}

// A failed ASSERT_TRUE leaves this helper, not the test that called it. The bytes are on disk when
// it returns, because the QFile is closed as it goes out of scope.
void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// A file that cannot be opened reads as empty, so a comparison with expected content fails.
QByteArray read(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

} // namespace

TEST(ContratoSubcontrata, AmountInWords)
{
    EXPECT_EQ(works::ImporteEnLetras(1250.50), capitalised(words(1250) + " CON " + words(50)));
    EXPECT_EQ(works::ImporteEnLetras(1250.75), capitalised(words(1250) + " CON " + words(75)));
    EXPECT_EQ(works::ImporteEnLetras(1250), capitalised(words(1250)));
    // A whole amount has no cents part at all, not "con cero". The search is in lower case because
    // the result is lowered after its first letter.
    EXPECT_FALSE(works::ImporteEnLetras(1250).contains(" con "));
    // Cents that binary fractions miss by a hair still count whole.
    EXPECT_EQ(works::ImporteEnLetras(10.29), capitalised(words(10) + " CON " + words(29)));
    EXPECT_TRUE(works::ImporteEnLetras(1250.50).startsWith("Mil"));
    // The day keeps two digits and the month is a lower-case Spanish name whatever the locale of
    // the machine.
    EXPECT_EQ(works::FechaContrato(QDate(2026, 3, 5)), "05 de marzo de 2026");
}

TEST(ContratoSubcontrata, FileNamesFromSupplierNamesKeepOnlySafeCharacters)
{
    // Separators and leading dots go, so "../../etc/passwd" becomes "etcpasswd" and cannot point
    // to another folder. Accents, spaces and the dots of "S.L." stay, while the comma goes. When
    // nothing is left, as with "  ...  ", the name falls back to "Contrato".
    const std::pair<const char *, const char *> cases[] = {
        {"Construcciones Pérez, S.L.", "Construcciones Pérez S.L."},
        {"../../etc/passwd", "etcpasswd"},
        {"a/b\\c:d*e?f\"g<h>i|j", "abcdefghij"},
        {"  ...  ", "Contrato"},
        {"", "Contrato"},
    };
    for (auto [in, out] : cases)
        EXPECT_EQ(works::NombreFicheroSeguro(QString::fromUtf8(in)), QString::fromUtf8(out)) << in;
}

TEST(ContratoSubcontrata, OnlyExistingDocumentsOfKnownTypesAreOpened)
{
    QTemporaryDir dir;
    write(dir.filePath("Contrato.rtf"), "{\\rtf1}");
    // The upper-case extension checks that types are recognised without regard to case.
    write(dir.filePath("plano.PDF"), "%PDF");
    write(dir.filePath("instala.sh"), "#!/bin/sh\n");
    write(dir.filePath("programa.exe"), "MZ");
    EXPECT_TRUE(works::DocumentoAbrible(dir.filePath("Contrato.rtf")));
    EXPECT_TRUE(works::DocumentoAbrible(dir.filePath("plano.PDF")));
    EXPECT_FALSE(works::DocumentoAbrible(dir.filePath("instala.sh")));
    EXPECT_FALSE(works::DocumentoAbrible(dir.filePath("programa.exe")));
    // This file is not written above, and the directory in the next check exists but is no
    // document.
    EXPECT_FALSE(works::DocumentoAbrible(dir.filePath("falta.doc")));
    EXPECT_FALSE(works::DocumentoAbrible(dir.path()));
    EXPECT_FALSE(works::DocumentoAbrible(""));
}

TEST(ContratoSubcontrata, TemplateMergeEscapesValues)
{
    QTemporaryDir dir;
    const QString plantilla = dir.filePath("Contrato SubContrata.rtf");
    // Some fields name their table (Proveedores.NOM), CODI stands alone, and others are derived:
    // ImporteLetras from the amount, CONCEPTO from OBJETOCONT. The last two match nothing in the
    // data given.
    write(plantilla, "{\\rtf1\\ansi En fecha [[fecha]], [[Proveedores.NOM]] ([[CODI]]) por [[Importe]] euros "
                     "([[ImporteLetras]]), [[ESPECIALIDAD]]: [[CONCEPTO]]. [[Config.NADA]] [[DESCONOCIDO]]}");
    data::MemTable sub("SubCont"), prov("Proveedores");
    sub.addField("CODI", xbase::FieldType::Character, 5);
    sub.addField("FECCONT", xbase::FieldType::Date);
    sub.addField("IMPCONT", xbase::FieldType::Numeric, 14, 3);
    sub.addField("OBJETOCONT", xbase::FieldType::Character, 255);
    sub.createTable();
    sub.open();
    sub.append();
    sub["CODI"].setAsString("00012");
    sub["FECCONT"].setAsDateTime(QDate(2026, 3, 5));
    sub["IMPCONT"].setAsFloat(1250.5);
    // Braces and backslashes are RTF syntax: merged as they are, they would open a group and start
    // a new paragraph instead of showing as text.
    sub["OBJETOCONT"].setAsString("Muro {norte} \\par y sur");
    sub.post();
    prov.addField("NOM", xbase::FieldType::Character, 40);
    prov.createTable();
    prov.open();
    prov.append();
    prov["NOM"].setAsString("Pérez");
    prov.post();

    works::DatosContrato datos;
    datos.plantilla = plantilla;
    datos.salida = dir.filePath("Pérez.rtf");
    datos.especialidad = "Albañilería";
    // The keys are the names written before the dot in the template. The tables are passed as
    // pointers, so they have to outlive the merge.
    datos.datasets = {{"Proveedores", &prov}, {"SubCont", &sub}};
    works::GeneraContrato(datos);
    const QString out = QString::fromLatin1(read(datos.salida));
    EXPECT_TRUE(out.startsWith("{\\rtf1\\ansi En fecha 05 de marzo de 2026, P\\u233?rez (00012) por 1.250,50 euros"));
    EXPECT_TRUE(out.contains("(Mil ")) << out.toStdString();
    EXPECT_TRUE(out.contains("Alba\\u241?iler\\u237?a: Muro \\{norte\\} \\\\par y sur.")) << out.toStdString();
    // Unknown fields stay for the firm to see.
    EXPECT_TRUE(out.endsWith("[[Config.NADA]] [[DESCONOCIDO]]}")) << out.toStdString();

    // A template that is not there says which file.
    datos.plantilla = dir.filePath("falta.rtf");
    try {
        works::GeneraContrato(datos);
        // Reached only if nothing was thrown. FAIL returns from the test and throws nothing here,
        // so the catch below does not hide it.
        FAIL();
    } catch (const std::exception &e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("falta.rtf"));
    }
}

TEST(DocumentosObra, CopiesNeverOverwriteAndFoldersGoWhole)
{
    QTemporaryDir dir;
    const QString docs = dir.filePath("Docs");
    QDir().mkpath(dir.filePath("origen/planos/detalle"));
    write(dir.filePath("origen/memoria.txt"), "nueva");
    write(dir.filePath("origen/planos/planta.pdf"), "%PDF planta");
    write(dir.filePath("origen/planos/detalle/muro.dwg"), "dwg");

    // Added files: the folder is made; a name already there keeps its file.
    EXPECT_EQ(works::CopiaArchivosACarpeta({dir.filePath("origen/memoria.txt")}, docs), QStringList{"memoria.txt"});
    // The source changes so that an overwrite would show: docs must still hold "nueva", and the
    // empty list reports that nothing was copied.
    write(dir.filePath("origen/memoria.txt"), "cambiada");
    EXPECT_TRUE(works::CopiaArchivosACarpeta({dir.filePath("origen/memoria.txt")}, docs).isEmpty());
    EXPECT_EQ(read(docs + "/memoria.txt"), "nueva");

    // A dropped folder comes with everything below it.
    EXPECT_EQ(works::CopiaCarpeta(dir.filePath("origen/planos"), docs), 2);
    EXPECT_EQ(read(docs + "/planos/planta.pdf"), "%PDF planta");
    EXPECT_EQ(read(docs + "/planos/detalle/muro.dwg"), "dwg");
    // Not into itself.
    EXPECT_THROW(works::CopiaCarpeta(docs, docs + "/planos"), std::exception);
}
