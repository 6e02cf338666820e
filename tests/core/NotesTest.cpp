// The notes dialog and the notes viewer with its default note file.
#include "widgets/GridFixture.h"
#include "core/ui/TFrmNotasDBGeneral.h"
#include "core/ui/TFrmVerNotas.h"
#include "support/QtPrinters.h"
#include "widgets/DBMemo.h"
#include "widgets/DBText.h"

#include <QFile>
#include <QPushButton>
#include <QTest>

using data::DatasetState;

namespace {

QByteArray readAll(const QString &path)
{
    QFile f(path);
    // A missing file gives a marker instead of empty bytes, so a failed comparison tells it apart
    // from a file that exists with nothing in it.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<sin fichero>");
}

// ASSERT_TRUE needs a function returning void and leaves only this helper, so the calling test
// goes on after a failure. The file is opened without text mode: CRLF and single bytes reach the
// disk exactly as given.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

using NotesTest = GridFixture;

} // namespace

TEST_F(NotesTest, NotesDialogEditsTheCallersFieldAndOnlyCloses)
{
    TFrmNotasDBGeneral dlg;
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Notas "));
    dlg.DBMemo1->SetDataSource(&t);
    dlg.DBMemo1->SetDataField(QStringLiteral("DESCR"));
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    EXPECT_EQ(dlg.DBMemo1->toPlainText(), QStringLiteral("Hormigón"));
    dlg.DBMemo1->setFocus();
    // Typed text goes in at the cursor, so it is moved to the end to get "Hormigón en masa".
    dlg.DBMemo1->moveCursor(QTextCursor::End);
    QTest::keyClicks(dlg.DBMemo1, QStringLiteral(" en masa"));
    QTest::keyClick(&dlg, Qt::Key_Escape);
    EXPECT_EQ(dlg.result(), int(QDialog::Rejected));
    EXPECT_EQ(t.state(), DatasetState::Edit) << "the caller decides";
    // Cancelling the row brings the stored text back into the memo through its data binding, even
    // with the dialog already closed.
    t.cancel();
    EXPECT_EQ(dlg.DBMemo1->toPlainText(), QStringLiteral("Hormigón"));
}

TEST_F(NotesTest, ViewerSavesTheDefaultNoteOnlyWhenConfirmed)
{
    QTemporaryDir root;
    TFrmVerNotas v(root.path());
    EXPECT_EQ(v.windowTitle(), QStringLiteral("Ver Notas del Contacto"));
    EXPECT_EQ(v.NotaFinPath(), root.filePath(QStringLiteral("NotaFin.txt")));
    v.NotasEdt->SetDataSource(&t);
    v.NotasEdt->SetDataField(QStringLiteral("DESCR"));
    v.NomContacteLbl->setText(QStringLiteral("Reforma del local"));
    // Known earlier content lets the No answer be checked as leaving the file untouched.
    writeFile(v.NotaFinPath(), "anterior\r\n");

    answers.answer(data::Answer::No);
    v.GuardarNotaBtn->click();
    EXPECT_EQ(answers.texts(),
              QStringList{QStringLiteral("¿ Está seguro que desea guardar la nota como predeterminada para TODOS los presupuestos ?")});
    EXPECT_EQ(answers.entries()[0].caption, data::caption::Confirmacion);
    EXPECT_EQ(readAll(v.NotaFinPath()), QByteArray("anterior\r\n"));

    answers.answer(data::Answer::Yes);
    v.NotasEdt->setPlainText(QStringLiteral("Plazo: 3 meses\nIVA no incluido (21 %) – señal"));
    v.GuardarNotaBtn->click();
    // The file is compared after decoding, so this check does not depend on which encoding was
    // picked for the text.
    EXPECT_EQ(TFrmVerNotas::DecodeNoteFile(readAll(v.NotaFinPath())), v.NotasEdt->toPlainText());
    t.cancel();
}

TEST_F(NotesTest, NoteFilesKeepTheirTextInEitherEncoding)
{
    // Windows-1252 with CRLF when it can hold the text, UTF-8 with its mark otherwise.
    EXPECT_EQ(TFrmVerNotas::EncodeNoteFile(QStringLiteral("Año\nFin")), QByteArray("A\xF1o\r\nFin\r\n"));
    // The omega has no place in Windows-1252 although the ñ has; one such character moves the
    // whole file to UTF-8.
    const QString greek = QStringLiteral("Ωmega ñ");
    EXPECT_TRUE(TFrmVerNotas::EncodeNoteFile(greek).startsWith("\xEF\xBB\xBF"));
    // Encoding ends the last line with CRLF and decoding has to take it off again, or "Año\nFin"
    // would come back with an extra line. The empty text must also return empty.
    for (const QString &text : {QStringLiteral("Año\nFin"), greek, QString()})
        EXPECT_EQ(TFrmVerNotas::DecodeNoteFile(TFrmVerNotas::EncodeNoteFile(text)), text);
}

TEST_F(NotesTest, OpeningANoteFileReplacesTheMemoAndLeavesTheRowInEdit)
{
    QTemporaryDir root;
    TFrmVerNotas v(root.path());
    v.NotasEdt->SetDataSource(&t);
    v.NotasEdt->SetDataField(QStringLiteral("DESCR"));
    const QString file = root.filePath(QStringLiteral("estilo.txt"));
    // \xED is í in Windows-1252. A hex escape runs on while hex digits follow, so it works here
    // because the next letter is n; a letter from a to f would be swallowed.
    writeFile(file, "Nota de estilo\r\nSegunda l\xEDnea\r\n");
    // The callback supplies the chosen path, and an empty string means that the choice was
    // cancelled.
    v.OpenNotaFin = [&] { return QString(); };
    v.AbrirNotaBtn->click();
    EXPECT_EQ(t.state(), DatasetState::Browse) << "no file chosen: nothing happens";
    v.OpenNotaFin = [&] { return file; };
    v.AbrirNotaBtn->click();
    EXPECT_EQ(t.state(), DatasetState::Edit);
    // The text has 28 characters, counting the line break, so left(30) leaves it whole; a longer
    // sample would be cut there.
    EXPECT_EQ(t["DESCR"].asString(), QStringLiteral("Nota de estilo\nSegunda línea").left(30));
    EXPECT_EQ(v.NotasEdt->toPlainText(), QStringLiteral("Nota de estilo\nSegunda línea"));
    t.post();
    EXPECT_EQ(t.state(), DatasetState::Browse);
}
