// The error-file viewer: which files it lists, the folder tree's rules and paths, and
// the window's show, delete and print on a temporary folder.

#include "core/PimbrelError.h"
#include "core/ui/TFrmErrorPrint.h"
#include "data/Prompt.h"
#include "errorviewer/DirTreeRules.h"
#include "errorviewer/ErrorFileList.h"
#include "errorviewer/ui/MainDolvatexes.h"
#include "errorviewer/ui/TDirTree.h"
#include "support/QtPrinters.h"

#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

using namespace errorviewer;

namespace {

void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

QStringList listed(const QListWidget *list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

TEST(ErrorFileList, ListsOnlyErrTxtFilesOfTheFolderInOrder)
{
    QTemporaryDir dir;
    for (const char *name : {"err002.txt", "err000.txt", "ERR001.TXT", "err.txt", "err003.jpg", "otro.txt", "xerr004.txt"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    QDir(dir.path()).mkdir(QStringLiteral("err005.txt")); // a folder, not a file
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    writeFile(dir.filePath(QStringLiteral("sub/err006.txt")), "x");

    EXPECT_EQ(listErrorFiles(dir.path()), (QStringList{QStringLiteral("err.txt"), QStringLiteral("err000.txt"),
                                                       QStringLiteral("ERR001.TXT"), QStringLiteral("err002.txt")}));
    QTemporaryDir empty;
    EXPECT_TRUE(listErrorFiles(empty.path()).isEmpty());
    EXPECT_TRUE(listErrorFiles(QString()).isEmpty());
    EXPECT_FALSE(readErrorFile(dir.filePath(QStringLiteral("err999.txt"))).has_value());
}

TEST(ErrorFileList, StartsInItsOwnFolderUnlessErrorsWentToTheUserFolder)
{
    QTemporaryDir own, user, emptyUser;
    writeFile(user.filePath(QStringLiteral("err000.txt")), "x");
    EXPECT_EQ(viewerStartFolder(own.path(), true, user.path()), own.path());
    EXPECT_EQ(viewerStartFolder(own.path(), false, user.path()), user.path());
    EXPECT_EQ(viewerStartFolder(own.path(), false, emptyUser.path()), own.path());
}

TEST(DirTreeRules, AttributeAndRecycleBinRules)
{
    const struct {
        TDirTypes types;
        bool hidden;
        bool shown;
    } attributes[] = {
        {dtNormal | dtAll, true, true},  {dtNormal | dtAll, false, true}, {dtNormal, false, true},
        {dtNormal, true, false},         {dtHidden, true, true},          {dtHidden, false, false},
        {dtNormal | dtHidden, true, true}, {dtReadOnly, false, false},
    };
    for (const auto &c : attributes)
        EXPECT_EQ(dirTypesAccept(c.types, c.hidden), c.shown) << int(c.types) << c.hidden;

    const struct {
        const char *path;
        bool shown;
    } bins[] = {
        {"/home/ana/.local/share/Trash", true},
        {"/home/ana/.local/share/Trash/files", false},
        {"/home/ana/.local/share/Trash/files/obra/", false},
        {"/media/usb/.Trash-1000", true},
        {"/media/usb/.Trash-1000/files", false},
        {"/mnt/servidor/RECYCLER", true},
        {"/mnt/servidor/RECYCLER/S-1-5-21", false},
        {"/mnt/servidor/Recycled/x", false},
        {"/home/ana/obras/trash/x", true},
        {"/home/ana/recyclers/x", true},
    };
    for (const auto &c : bins) {
        EXPECT_EQ(recycleBinAccepts(QString::fromLatin1(c.path), false), c.shown) << c.path;
        EXPECT_TRUE(recycleBinAccepts(QString::fromLatin1(c.path), true)) << c.path;
    }
}

class DirTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        root = QDir(dir.path()).canonicalPath();
        QDir(root).mkpath(QStringLiteral("Obras/Errores"));
        QDir(root).mkpath(QStringLiteral(".oculta"));
    }
    QTemporaryDir dir;
    QString root;
};

TEST_F(DirTreeTest, PathsKeepTheOnDiskSpelling)
{
    EXPECT_EQ(resolveOnDiskCase(root + QStringLiteral("/obras/ERRORES")), root + QStringLiteral("/Obras/Errores/"));
    EXPECT_EQ(resolveOnDiskCase(root + QStringLiteral("/Obras/Falta")), QString());

    TDirTree tree;
    int changes = 0;
    QObject::connect(&tree, &TDirTree::changed, [&] { ++changes; });
    EXPECT_EQ(tree.Path(), QStringLiteral("?"));
    tree.setPath(root + QStringLiteral("/obras/errores"));
    EXPECT_EQ(tree.Path(), root + QStringLiteral("/Obras/Errores/"));
    EXPECT_EQ(tree.model()->data(tree.currentIndex()).toString(), QStringLiteral("Errores"));
    EXPECT_GE(changes, 1);

    tree.setPath(QStringLiteral("?"));
    EXPECT_EQ(tree.Path(), root + QStringLiteral("/Obras/Errores/"));
    try {
        tree.setPath(QString());
        ADD_FAILURE() << "an empty path must be refused";
    } catch (const core::Error &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Invalid Path Name"));
    }
    // A folder that does not exist selects the root.
    tree.setPath(root + QStringLiteral("/no/existe"));
    EXPECT_EQ(tree.Path(), QStringLiteral("/"));
}

TEST_F(DirTreeTest, FolderRulesAndVetoDecideWhatIsShown)
{
    TDirTree tree;
    EXPECT_TRUE(tree.acceptsFolder(root + QStringLiteral("/.oculta"), true));
    tree.setDirTypes(dtNormal);
    EXPECT_FALSE(tree.acceptsFolder(root + QStringLiteral("/.oculta"), true));
    EXPECT_TRUE(tree.acceptsFolder(root + QStringLiteral("/Obras"), false));
    tree.OnAddDir = [](QObject *, const QString &path, bool &add) { add = !path.endsWith(QLatin1String("Obras")); };
    EXPECT_FALSE(tree.acceptsFolder(root + QStringLiteral("/Obras"), false));
}

// ---------------------------------------------------------------------------

class ViewerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        folder = QDir(dir.path()).canonicalPath() + QLatin1Char('/');
        writeFile(folder + QStringLiteral("err000.txt"), "Programa :/opt/Bravonetta\r\n\r\nPrimer error\r\n");
        writeFile(folder + QStringLiteral("err001.txt"), "Programa :/opt/Bravonetta\r\n\r\nSegundo error\r\n");
        writeFile(folder + QStringLiteral("notas.txt"), "otra cosa");
        window.FormCreate(folder);
    }
    void choose(int row) { window.ListFileError->setCurrentRow(row); }

    QTemporaryDir dir;
    QString folder;
    TFrmMain window;
    data::ScriptedPrompt prompt;
    data::PromptScope scope{prompt};
};

TEST_F(ViewerTest, ListsAndShowsTheFolderErrorFiles)
{
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Visor de Errores"));
    EXPECT_EQ(window.listedFolder(), folder);
    EXPECT_EQ(listed(window.ListFileError), (QStringList{QStringLiteral("err000.txt"), QStringLiteral("err001.txt")}));
    EXPECT_TRUE(window.ErrorMemo->toPlainText().isEmpty());

    choose(1);
    EXPECT_EQ(window.DirectoryLbl->text(), folder + QStringLiteral("err001.txt"));
    EXPECT_EQ(window.ErrorMemo->toPlainText(), QStringLiteral("Programa :/opt/Bravonetta\n\nSegundo error\n"));

    // A file gone meanwhile is not loaded: the text stays.
    QFile::remove(folder + QStringLiteral("err000.txt"));
    choose(0);
    EXPECT_EQ(window.DirectoryLbl->text(), folder + QStringLiteral("err000.txt"));
    EXPECT_TRUE(window.ErrorMemo->toPlainText().contains(QStringLiteral("Segundo error")));
}

TEST_F(ViewerTest, DeletesOnlyAfterYesAndLeavesTheTextWhenTheListEmpties)
{
    choose(0);
    prompt.answer(data::Answer::No);
    window.BitBtn3Click();
    ASSERT_EQ(prompt.entries().size(), 1u);
    EXPECT_EQ(prompt.entries()[0].text,
              QStringLiteral("¿ Desea borrar el registro de error ") + folder + QStringLiteral("err000.txt ?"));
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("err000.txt")));

    prompt.answer(data::Answer::Yes);
    window.BitBtn3Click();
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("err000.txt")));
    EXPECT_EQ(listed(window.ListFileError), QStringList{QStringLiteral("err001.txt")});

    // The Del key in the list does the same.
    choose(0);
    const QString shown = window.ErrorMemo->toPlainText();
    prompt.answer(data::Answer::Yes);
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QCoreApplication::sendEvent(window.ListFileError, &del);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("err001.txt")));
    EXPECT_TRUE(listed(window.ListFileError).isEmpty());
    EXPECT_EQ(window.ErrorMemo->toPlainText(), shown);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("notas.txt")));

    // Nothing chosen: nothing asked.
    window.BitBtn3Click();
    EXPECT_EQ(prompt.entries().size(), 3u);
}

TEST_F(ViewerTest, AnotherFolderChosenInTheTreeListsItsOwnFiles)
{
    QTemporaryDir other;
    writeFile(other.filePath(QStringLiteral("err042.txt")), "x");
    window.DirTree->setPath(other.path());
    EXPECT_EQ(listed(window.ListFileError), QStringList{QStringLiteral("err042.txt")});
    QTemporaryDir empty;
    window.DirTree->setPath(empty.path());
    EXPECT_TRUE(listed(window.ListFileError).isEmpty());
}

TEST_F(ViewerTest, PrintsTheChosenFileAndCloses)
{
    const QString pdf = dir.filePath(QStringLiteral("impreso.pdf"));
    core::setErrorPrinterFactory([&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    window.show();
    choose(0);
    window.BitBtn1Click();
    core::setErrorPrinterFactory(nullptr);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_FALSE(window.isVisible());
}

} // namespace
