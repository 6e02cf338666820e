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
#include <QHash>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPrinter>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QIcon>
#include <QPixmap>
#include <memory>

#include <gtest/gtest.h>

using namespace errorviewer;

namespace {

// The helper returns void because ASSERT_TRUE needs it. A failed open ends only this helper, with
// the failure recorded, and the calling test goes on without the file.
void writeFile(const QString &path, const QByteArray &content)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    // The bytes reach the disk when f is closed by its destructor, so a test can list or read the
    // file as soon as the helper returns.
    f.write(content);
}

// Gives the row texts in display order, so one comparison checks both which files are listed and
// their order.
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
    // The names are created out of order. err.txt needs no digits and ERR001.TXT matches in spite
    // of its case, while the last three each miss on one point: the extension, the whole name, or
    // the start of the name.
    for (const char *name : {"err002.txt", "err000.txt", "ERR001.TXT", "err.txt", "err003.jpg", "otro.txt", "xerr004.txt"})
        writeFile(dir.filePath(QString::fromLatin1(name)), "x");
    QDir(dir.path()).mkdir(QStringLiteral("err005.txt")); // a folder, not a file
    QDir(dir.path()).mkdir(QStringLiteral("sub"));
    writeFile(dir.filePath(QStringLiteral("sub/err006.txt")), "x");

    // ERR001.TXT between err000.txt and err002.txt shows that the sort ignores case; a
    // case-sensitive one would put the capital E first.
    EXPECT_EQ(listErrorFiles(dir.path()), (QStringList{QStringLiteral("err.txt"), QStringLiteral("err000.txt"),
                                                       QStringLiteral("ERR001.TXT"), QStringLiteral("err002.txt")}));
    QTemporaryDir empty;
    EXPECT_TRUE(listErrorFiles(empty.path()).isEmpty());
    // A null path must give no files; a QDir built on an empty path would mean the current
    // directory.
    EXPECT_TRUE(listErrorFiles(QString()).isEmpty());
    // A file that cannot be read gives an empty optional, which keeps it distinct from a file with
    // no text.
    EXPECT_FALSE(readErrorFile(dir.filePath(QStringLiteral("err999.txt"))).has_value());
}

TEST(ErrorFileList, StartsInItsOwnFolderUnlessErrorsWentToTheUserFolder)
{
    QTemporaryDir own, user, emptyUser;
    writeFile(user.filePath(QStringLiteral("err000.txt")), "x");
    // With true the viewer's own folder wins even though the user folder holds an error file. With
    // false the user folder is taken, but only if it has one: emptyUser falls back to own.
    EXPECT_EQ(viewerStartFolder(own.path(), true, user.path()), own.path());
    EXPECT_EQ(viewerStartFolder(own.path(), false, user.path()), user.path());
    EXPECT_EQ(viewerStartFolder(own.path(), false, emptyUser.path()), own.path());
}

TEST(DirTreeRules, AttributeAndRecycleBinRules)
{
    // Each row gives the types set, whether the folder is hidden, and whether it is shown.
    // dtNormal alone takes plain folders, dtHidden alone takes hidden ones, and dtAll added to
    // dtNormal takes both.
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

    // The bin itself is shown and only what lies below it is refused, with or without a trailing
    // slash. The last two rows guard against loose matching: lower-case "trash" and the longer
    // "recyclers" are ordinary folders.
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
        // With true as second argument the bin rule is lifted, so even the paths refused above are
        // accepted.
        EXPECT_TRUE(recycleBinAccepts(QString::fromLatin1(c.path), true)) << c.path;
    }
}

class DirTreeTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        // The canonical path has symbolic links resolved. The tests compare whole path strings, so
        // a temporary folder reached through a link could otherwise be spelled differently.
        root = QDir(dir.path()).canonicalPath();
        QDir(root).mkpath(QStringLiteral("Obras/Errores"));
        QDir(root).mkpath(QStringLiteral(".oculta"));
    }
    QTemporaryDir dir;
    QString root;
};

TEST_F(DirTreeTest, PathsKeepTheOnDiskSpelling)
{
    // Each part takes its spelling from the disk and a closing slash is added: obras/ERRORES comes
    // back as Obras/Errores/. A part that does not exist makes the whole result empty.
    EXPECT_EQ(resolveOnDiskCase(root + QStringLiteral("/obras/ERRORES")), root + QStringLiteral("/Obras/Errores/"));
    EXPECT_EQ(resolveOnDiskCase(root + QStringLiteral("/Obras/Falta")), QString());

    TDirTree tree;
    int changes = 0;
    QObject::connect(&tree, &TDirTree::changed, [&] { ++changes; });
    // A tree with no folder chosen yet reports "?". Passing that same value to setPath, further
    // down, leaves the current folder as it is.
    EXPECT_EQ(tree.Path(), QStringLiteral("?"));
    tree.setPath(root + QStringLiteral("/obras/errores"));
    EXPECT_EQ(tree.Path(), root + QStringLiteral("/Obras/Errores/"));
    EXPECT_EQ(tree.model()->data(tree.currentIndex()).toString(), QStringLiteral("Errores"));
    // Only a lower bound is checked, so the tree may signal more than once while it settles on the
    // folder.
    EXPECT_GE(changes, 1);

    tree.setPath(QStringLiteral("?"));
    EXPECT_EQ(tree.Path(), root + QStringLiteral("/Obras/Errores/"));
    try {
        tree.setPath(QString());
        // Reached only if setPath did not throw; without it a silently accepted empty path would
        // pass the test.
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
    // The handler decides by writing to add. Obras was accepted just before with the same types,
    // so the refusal that follows comes from the handler alone.
    tree.OnAddDir = [](QObject *, const QString &path, bool &add) { add = !path.endsWith(QLatin1String("Obras")); };
    EXPECT_FALSE(tree.acceptsFolder(root + QStringLiteral("/Obras"), false));
}

// The names the tree shows below `folder`, once the file system's listing has arrived.
QStringList shownBelow(TDirTree &tree, const QString &folder, int atLeast)
{
    // setPath makes the folder current, which is why currentIndex can serve as its index on the
    // next step.
    tree.setPath(folder);
    // The rows change while the listing arrives: the folder's index must follow them.
    const QPersistentModelIndex index(tree.currentIndex());
    tree.expand(index);
    QStringList names;
    // Waits at most 300 rounds of 10 ms, about 3 seconds plus the work itself. After that it
    // returns the names it has, so the caller's comparison fails instead of the test hanging.
    for (int i = 0; i < 300; ++i) {
        if (tree.model()->canFetchMore(index))
            tree.model()->fetchMore(index);
        // The listing reaches the model through the event loop, so without this call the rows
        // would not arrive.
        QCoreApplication::processEvents();
        names.clear();
        for (int r = 0; r < tree.model()->rowCount(index); ++r)
            names << tree.model()->index(r, 0, index).data().toString();
        // The wait ends as soon as atLeast names are there, so callers pass the full number they
        // expect; a smaller one could return a partial listing.
        if (names.size() >= atLeast)
            break;
        QThread::msleep(10);
    }
    return names;
}

TEST_F(DirTreeTest, NodeEventsGiveIconsTellDeletionsAndTakeOverTheListing)
{
    QDir(root).mkpath(QStringLiteral("Obras/Otra"));
    const QString obras = root + QStringLiteral("/Obras/");
    QStringList iconed, deleted;
    QPixmap red(16, 16);
    red.fill(Qt::red);
    // Held by pointer so the test can destroy the tree midway and still check what OnDeleteItem
    // was told.
    auto tree = std::make_unique<TDirTree>();
    // Only the first icon is set, and only for Errores. The second stays untouched, so the
    // selected state must keep a different picture from the red one.
    tree->OnGetIcon = [&](QObject *sender, const QString &folder, QIcon &icon, QIcon &) {
        EXPECT_EQ(sender, tree.get());
        iconed << folder;
        if (folder.endsWith(QLatin1String("/Errores/")))
            icon = QIcon(red);
    };
    tree->OnDeleteItem = [&](QObject *, const QString &folder) { deleted << folder; };

    EXPECT_EQ(shownBelow(*tree, obras, 2), (QStringList{QStringLiteral("Errores"), QStringLiteral("Otra")}));
    tree->setPath(obras + QStringLiteral("Errores"));
    const QIcon shown = tree->model()->data(tree->currentIndex(), Qt::DecorationRole).value<QIcon>();
    EXPECT_EQ(shown.pixmap(16, 16, QIcon::Normal).toImage(), red.toImage());
    EXPECT_FALSE(shown.pixmap(16, 16, QIcon::Selected).toImage() == red.toImage());   // the open folder
    // Asks for the same icon again, so that a second call to the handler would show in the count
    // below.
    tree->model()->data(tree->currentIndex(), Qt::DecorationRole);
    EXPECT_EQ(iconed.count(obras + QStringLiteral("Errores/")), 1);   // set once per node
    // (Folders of other programs in the temporary folder may come and go meanwhile.)
    EXPECT_TRUE(deleted.filter(root).isEmpty()) << deleted.join(QLatin1Char(' ')).toStdString();

    // The listing handed to OnFindDir replaces the file system's: below Obras it gives
    // Errores, a file and "Archivo 2025", a folder the disk does not have; Otra's node goes
    // and the listed folder gets one.
    QStringList asked;
    // Each folder's listing is taken at the first call and handed out entry by entry from
    // that copy. The temporary folder's neighbours (other programs' folders) come and go
    // while the tree lists it: a position kept in a listing read afresh at each call would
    // skip an entry whenever one before it vanished, and the folder skipped could be ours.
    struct Listing {
        QStringList entries;
        int next = 0;
    };
    QHash<QString, Listing> listings;
    tree->OnFindDir = [&](QObject *, const QString &folder, TDirTree::TDirRec &rec, int &result, bool first) {
        // Listings are kept by folder, so calls for different folders may alternate without
        // disturbing each other's position.
        Listing &listing = listings[folder];
        if (first) {
            asked << folder;
            listing = Listing{};
            // Folders other than Obras get their real subfolders, so the tree can still be walked
            // from the root down to Obras.
            if (folder == obras)
                listing.entries = {QStringLiteral("Errores/"), QStringLiteral("nota.txt"), QStringLiteral("Archivo 2025/")};
            else
                for (const QString &d : QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
                    listing.entries << d + QLatin1Char('/');
        }
        const QStringList &entries = listing.entries;
        int &next = listing.next;
        if (next >= entries.size()) {
            result = 18;   // no more entries
            return;
        }
        QString name = entries[next++];
        // The closing slash is this test's own mark for a folder and is removed from the name:
        // "Archivo 2025/" becomes a directory named "Archivo 2025", while "nota.txt" gets
        // attribute 0 and is not shown.
        rec.Attr = name.endsWith(QLatin1Char('/')) ? TDirTree::faDirectory : 0;
        name.remove(QLatin1Char('/'));
        rec.Name = name;
    };
    tree->Reload();
    // Archivo 2025 comes first although it was handed out last: the rows are sorted, not kept in
    // the order of the handler.
    EXPECT_EQ(shownBelow(*tree, obras, 2), (QStringList{QStringLiteral("Archivo 2025"), QStringLiteral("Errores")}));
    // This folder is not on the disk, so its capital letter can only come from the handler's
    // listing.
    tree->setPath(obras + QStringLiteral("archivo 2025"));
    EXPECT_EQ(tree->Path(), obras + QStringLiteral("Archivo 2025/"));
    EXPECT_TRUE(asked.contains(obras));
    EXPECT_TRUE(deleted.contains(obras + QStringLiteral("Otra/"))) << deleted.join(QLatin1Char(' ')).toStdString();
    EXPECT_FALSE(deleted.contains(obras + QStringLiteral("Errores/")));

    // Destruction releases every node, each told once.
    const QStringList nodes = tree->Nodes();
    EXPECT_TRUE(nodes.contains(obras + QStringLiteral("Errores/")));
    EXPECT_TRUE(nodes.contains(obras + QStringLiteral("Archivo 2025/")));
    deleted.clear();
    tree.reset();
    QStringList sortedDeleted = deleted;
    sortedDeleted.sort();
    EXPECT_EQ(sortedDeleted, nodes);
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
        // Runs after the files are written, so the first listing already finds them.
        window.FormCreate(folder);
    }
    void choose(int row) { window.ListFileError->setCurrentRow(row); }

    QTemporaryDir dir;
    QString folder;
    TFrmMain window;
    data::ScriptedPrompt prompt;
    // Declared after prompt because it is built from it; members are destroyed in reverse order,
    // so the scope ends while prompt still exists.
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
    // The file's CR LF pairs come back as single line feeds in the memo's plain text.
    EXPECT_EQ(window.ErrorMemo->toPlainText(), QStringLiteral("Programa :/opt/Bravonetta\n\nSegundo error\n"));

    // A file gone meanwhile is not loaded: the text stays.
    QFile::remove(folder + QStringLiteral("err000.txt"));
    choose(0);
    // The label follows the chosen row even when the file cannot be loaded, while the memo keeps
    // the text of err001.txt.
    EXPECT_EQ(window.DirectoryLbl->text(), folder + QStringLiteral("err000.txt"));
    EXPECT_TRUE(window.ErrorMemo->toPlainText().contains(QStringLiteral("Segundo error")));
}

TEST_F(ViewerTest, DeletesOnlyAfterYesAndLeavesTheTextWhenTheListEmpties)
{
    choose(0);
    // The answer is queued before the click, because the question is asked and answered inside
    // BitBtn3Click.
    prompt.answer(data::Answer::No);
    window.BitBtn3Click();
    // A fatal check, since the next step reads entry 0.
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
    // sendEvent handles the key before it returns, so the results can be checked at once; it does
    // not take ownership, so the event can live on the stack.
    QCoreApplication::sendEvent(window.ListFileError, &del);
    EXPECT_FALSE(QFile::exists(folder + QStringLiteral("err001.txt")));
    EXPECT_TRUE(listed(window.ListFileError).isEmpty());
    EXPECT_EQ(window.ErrorMemo->toPlainText(), shown);
    EXPECT_TRUE(QFile::exists(folder + QStringLiteral("notas.txt")));

    // Nothing chosen: nothing asked.
    window.BitBtn3Click();
    // The three entries are the No, the Yes and the Yes after the Del key; the last click added
    // none.
    EXPECT_EQ(prompt.entries().size(), 3u);
}

TEST_F(ViewerTest, AnotherFolderChosenInTheTreeListsItsOwnFiles)
{
    QTemporaryDir other;
    writeFile(other.filePath(QStringLiteral("err042.txt")), "x");
    // Choosing the folder in the tree refreshes the list within the call, so no events need
    // processing before the check.
    window.DirTree->setPath(other.path());
    EXPECT_EQ(listed(window.ListFileError), QStringList{QStringLiteral("err042.txt")});
    QTemporaryDir empty;
    window.DirTree->setPath(empty.path());
    EXPECT_TRUE(listed(window.ListFileError).isEmpty());
}

TEST_F(ViewerTest, PrintsTheChosenFileAndCloses)
{
    const QString pdf = dir.filePath(QStringLiteral("impreso.pdf"));
    // Printing goes to a PDF file, so no real printer is needed. The lambda holds pdf by
    // reference, so the factory is reset before this test ends.
    core::setErrorPrinterFactory([&] {
        auto printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer->setOutputFormat(QPrinter::PdfFormat);
        printer->setOutputFileName(pdf);
        return printer;
    });
    // The window is shown first so that finding it not visible at the end proves that printing
    // closed it.
    window.show();
    choose(0);
    window.BitBtn1Click();
    core::setErrorPrinterFactory(nullptr);
    EXPECT_TRUE(QFile::exists(pdf));
    EXPECT_FALSE(window.isVisible());
}

} // namespace
