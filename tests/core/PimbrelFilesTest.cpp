// Paths, numbered file names, copying by mask, program start, versions, update list.
#include "core/PimbrelError.h"
#include "core/PimbrelFiles.h"
#include "data/DataError.h"
#include "platform/ProgramVersion.h"
#include "support/QtPrinters.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>
#include <gtest/gtest.h>

using namespace core;

namespace {

// A failed open leaves only this helper, since ASSERT_TRUE returns from the function it stands in;
// the calling test goes on. WriteOnly also empties a file that already exists.
void touch(const QString &path, const QByteArray &content = "x")
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
    f.write(content);
}

// The marker "<missing>" keeps a file that cannot be opened apart from an empty one, so a
// comparison fails with a readable text.
QByteArray contentOf(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

} // namespace

// The separator is the forward slash, whatever the name says. The empty path stays empty, as "/"
// would point to the root folder; a path that already ends in a slash gets no second one.
TEST(PimbrelFiles, AddBackslash)
{
    EXPECT_EQ(AddBackslash(""), "");
    EXPECT_EQ(AddBackslash("/datos/obras"), "/datos/obras/");
    EXPECT_EQ(AddBackslash("/datos/obras/"), "/datos/obras/");
    EXPECT_TRUE(GetTempFolder().endsWith('/'));
}

TEST(PimbrelFiles, UniqueFileNameTakesTheFirstFreeNumber)
{
    QTemporaryDir dir;
    touch(dir.filePath("err000.txt"));
    touch(dir.filePath("err001.txt"));
    // The result is the bare name without the folder, so the caller has to join both again. The
    // number has three digits and starts at 000.
    EXPECT_EQ(UniqueFileName(dir.path(), "err", ".txt"), "err002.txt");
    EXPECT_TRUE(QFile::exists(dir.filePath("err002.txt"))); // taken at once
    // The call above created err002.txt, so the same request moves on to 003. The folder may come
    // with or without its final slash.
    EXPECT_EQ(UniqueFileName(dir.path() + "/", "err", ".txt"), "err003.txt");

    QFile::remove(dir.filePath("err000.txt"));
    // A gap is filled again: the search starts at 000 on each call and does not go on from the
    // highest number. Each prefix and extension counts for itself, so tmpResum starts at 000 as
    // well.
    EXPECT_EQ(UniqueFileName(dir.path(), "err", ".txt"), "err000.txt");
    EXPECT_EQ(UniqueFileName(dir.path(), "tmpResum", ".dbf"), "tmpResum000.dbf");
}

TEST(PimbrelFiles, UniqueFileNameWhenAllNamesAreTaken)
{
    QTemporaryDir dir;
    // Fills the whole three-digit range, Tar000.dbf to Tar999.dbf, a thousand files. One name left
    // out would be handed out below and no error would come.
    for (int n = 0; n <= 999; ++n)
        touch(dir.filePath(QStringLiteral("Tar%1.dbf").arg(n, 3, 10, QLatin1Char('0'))));
    try {
        UniqueFileName(dir.path(), "Tar", ".dbf");
        // Reached only when nothing was thrown; without it the test would pass silently in that
        // case.
        FAIL() << "no error";
    } catch (const data::DataError &e) {
        // The folder was passed without a final slash, yet the message shows it with one, so the
        // text is built from the completed path.
        EXPECT_EQ(e.message(), "No se pueden crear más ficheros temporales.\nEliminelos del directorio "
                                   + dir.path() + "/");
    }
    EXPECT_THROW(UniqueFileName(dir.filePath("no-such-folder"), "Tar", ".dbf"), Error);
}

TEST(PimbrelFiles, CopyAndDeleteByMask)
{
    QTemporaryDir src, dst;
    touch(src.filePath("Obras.dbf"), "new");
    touch(src.filePath("Obras.CDX"), "index");
    touch(src.filePath("notas.txt"), "text");
    touch(src.filePath("LEEME"), "readme");
    touch(dst.filePath("Obras.dbf"), "old");

    // False means that no file matched the mask, and nothing is copied.
    EXPECT_FALSE(CopyFolderFiles(src.path(), dst.path(), "*.fpt"));
    // The mask is in small letters but takes Obras.dbf and Obras.CDX: case is ignored, also where
    // the file system tells it apart.
    EXPECT_TRUE(CopyFolderFiles(src.path(), dst.path(), "obras.*"));
    EXPECT_EQ(contentOf(dst.filePath("Obras.dbf")), "new"); // replaced
    EXPECT_EQ(contentOf(dst.filePath("Obras.CDX")), "index");
    EXPECT_FALSE(QFile::exists(dst.filePath("notas.txt")));

    EXPECT_TRUE(CopyFolderFiles(src.path(), dst.path(), "*.*"));
    EXPECT_EQ(contentOf(dst.filePath("LEEME")), "readme"); // "*.*" is every file
    // Four files: Obras.dbf, Obras.CDX, notas.txt and LEEME. The second copy of the two Obras
    // files replaces them and adds no new names.
    EXPECT_EQ(QDir(dst.path()).entryList(QDir::Files).size(), 4);

    EXPECT_TRUE(DeleteFolderFiles(dst.path(), "*.cdx"));
    EXPECT_FALSE(QFile::exists(dst.filePath("Obras.CDX")));
    // The same mask a second time finds nothing to delete, which gives false, as in
    // CopyFolderFiles.
    EXPECT_FALSE(DeleteFolderFiles(dst.path(), "*.cdx"));
    EXPECT_TRUE(QFile::exists(dst.filePath("Obras.dbf")));
}

TEST(PimbrelFiles, ShellCopyOfFilesAndFolders)
{
    QTemporaryDir src, dst;
    // Creates obra and planos in one go. The folders must exist before touch runs, because
    // QFile::open creates files but no folders.
    QDir(src.path()).mkpath("obra/planos");
    touch(src.filePath("obra/ficha.txt"), "ficha");
    touch(src.filePath("obra/planos/p1.pdf"), "plano");

    // The target copia does not exist yet, so the source folder takes that name: its files land in
    // copia itself, not in copia/obra. Zero means success.
    EXPECT_EQ(ShellCopy(src.filePath("obra"), dst.filePath("copia")), 0);
    EXPECT_EQ(contentOf(dst.filePath("copia/ficha.txt")), "ficha");
    EXPECT_EQ(contentOf(dst.filePath("copia/planos/p1.pdf")), "plano");

    EXPECT_EQ(ShellCopy(src.filePath("obra/ficha.txt"), dst.path()), 0); // into the folder
    EXPECT_EQ(contentOf(dst.filePath("ficha.txt")), "ficha");
    EXPECT_NE(ShellCopy(src.filePath("nada"), dst.path()), 0);
}

TEST(PimbrelFiles, GetFileDateTime)
{
    QTemporaryDir dir;
    touch(dir.filePath("a.txt"));
    const QDateTime when(QDate(2023, 5, 17), QTime(10, 30, 0));
    QFile f(dir.filePath("a.txt"));
    // setFileTime needs an open file. Nothing is written through this handle, as a write would
    // move the modification time again.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    ASSERT_TRUE(f.setFileTime(when, QFileDevice::FileModificationTime));
    f.close();
    EXPECT_EQ(GetFileDateTime(dir.filePath("a.txt")), when);
    EXPECT_THROW(GetFileDateTime(dir.filePath("b.txt")), Error);
}

TEST(PimbrelFiles, StartProgramPassesArgumentsAsTheyAre)
{
    QTemporaryDir dir;
    const QString out = dir.filePath("salida.txt");
    // An argument with spaces and shell punctuation arrives whole, and nothing runs it.
    const QString tricky = QStringLiteral("a b; touch %1 \"$HOME\"").arg(dir.filePath("pwned"));
    // After the script, "sh" becomes $0, the tricky text $1 and the output path $2. The script
    // writes to a .tmp file and then renames it, so the output appears under its final name only
    // when complete, and the loop below cannot read half of it.
    const int64_t pid = StartProgram("/bin/sh",
                                     {"-c", "printf '%s|%s' \"$1\" \"$PWD\" > \"$2.tmp\" && mv \"$2.tmp\" \"$2\"",
                                      "sh", tricky, out},
                                     dir.path());
    EXPECT_GT(pid, 0);
    // StartProgram returns a process id, not the program's result, so the test polls for the file:
    // 200 rounds of 25 ms, five seconds at most.
    for (int i = 0; i < 200 && !QFile::exists(out); ++i)
        QThread::msleep(25);
    // The shell may report its working folder with links resolved, hence canonicalPath instead of
    // the plain temporary path.
    EXPECT_EQ(QString::fromUtf8(contentOf(out)), tricky + "|" + QDir(dir.path()).canonicalPath());
    // Had a shell read the argument as code, the part after the semicolon would have created this
    // file.
    EXPECT_FALSE(QFile::exists(dir.filePath("pwned")));

    try {
        StartProgram(dir.filePath("no-existe"), {}, dir.path());
        FAIL() << "no error";
    } catch (const Error &e) {
        EXPECT_EQ(e.message(), "No se puede Iniciar la Aplicación " + dir.filePath("no-existe"));
    }
}

TEST(PimbrelFiles, FileVersionTextStyles)
{
    QTemporaryDir dir;
    const QString program = dir.filePath("Bravonetta");
    touch(program);
    // Style 0 joins the second and third parts, so 1, 2, 3, 4 gives "1.23.4". Style 1 is the first
    // part alone and style 2 the first two. Style 3 is like 0 but drops a last part of zero: 2, 0,
    // 5, 0 gives "2.05" and 2, 0, 5, 1 gives "2.05.1". Style 4 writes all four parts with points.
    const struct {
        platform::ProgramVersion version;
        int style;
        const char *expected;
    } cases[] = {
        {{1, 2, 3, 4}, 0, "1.23.4"}, {{3, 1, 0, 7}, 0, "3.10.7"}, {{3, 1, 0, 7}, 1, "3"},
        {{3, 1, 0, 7}, 2, "3.1"},    {{3, 1, 0, 0}, 3, "3.10"},   {{2, 0, 5, 0}, 3, "2.05"},
        {{2, 0, 5, 1}, 3, "2.05.1"}, {{3, 1, 0, 7}, 4, "3.1.0.7"},
    };
    for (const auto &c : cases) {
        platform::writeVersionFile(program, c.version);
        EXPECT_EQ(FileVersionText(program, c.style), c.expected)
            << c.version.toString().toStdString() << " style " << c.style;
    }
    uint32_t ms = 1, ls = 1;
    GetFileVersionNumbers(program, ms, ls);
    // Each word packs two 16-bit parts, the first in the upper half: 3.1 is 3 * 65536 + 1 =
    // 196609. The low word holds 0 and 7.
    EXPECT_EQ(ms, 3u << 16 | 1u);
    EXPECT_EQ(ls, 7u);

    // No version information: empty text, zero words.
    EXPECT_EQ(FileVersionText(dir.filePath("otro"), 4), "");
    // Both variables still hold the version read above, so the zeros show that the call overwrites
    // them and does not merely leave them alone.
    GetFileVersionNumbers(dir.filePath("otro"), ms, ls);
    EXPECT_EQ(ms, 0u);
    EXPECT_EQ(ls, 0u);

    // The running program answers with the version it was built with.
    EXPECT_EQ(FileVersionText(QCoreApplication::applicationFilePath(), 4),
              platform::compiledVersion().toString());
    EXPECT_FALSE(platform::compiledVersion().isNull());
}

TEST(PimbrelFiles, VersionsCompareAsNumbers)
{
    using platform::ProgramVersion;
    // Compared as text, "1.10" would come before "1.9", because the character 1 is smaller than 9.
    EXPECT_GT(*ProgramVersion::parse("1.10.0.0"), *ProgramVersion::parse("1.9.0.0"));
    EXPECT_GT(*ProgramVersion::parse("2.0.0.0"), *ProgramVersion::parse("1.99.99.99"));
    EXPECT_EQ(*ProgramVersion::parse("1.2.3.4"), (ProgramVersion{1, 2, 3, 4}));
    // Exactly four numeric parts are required, and 70000 is refused because a part has 16 bits,
    // 65535 at most.
    for (const char *bad : {"", "1.2.3", "1.2.3.4.5", "1.2.x.4", "1.2.3.70000", "1..3.4", "-1.2.3.4"})
        EXPECT_FALSE(ProgramVersion::parse(bad).has_value()) << bad;
    // 300 does not fit in one byte, so the round trip through the two words would fail if a part
    // were cut to eight bits.
    const ProgramVersion v{1, 10, 2, 300};
    EXPECT_EQ(ProgramVersion::fromWords(v.highWord(), v.lowWord()), v);
}

TEST(PimbrelFiles, ParseVersionText)
{
    uint32_t ms = 7, ls = 9;
    ParseVersionText("2.1.0.15", ms, ls);
    EXPECT_EQ(ms, 2u << 16 | 1u);
    EXPECT_EQ(ls, 15u);
    ParseVersionText("", ms, ls); // empty: unchanged
    EXPECT_EQ(ms, 2u << 16 | 1u);
    // Unlike ProgramVersion::parse, which returns an empty optional, bad text raises an error
    // here. Only the empty text is let through.
    for (const char *bad : {"2.1.0", "2.1.a.15", "2;1;0;15", "2.1.0.70000"})
        EXPECT_THROW(ParseVersionText(bad, ms, ls), ConversionError) << bad;
}

TEST(PimbrelFiles, TextBetween)
{
    EXPECT_EQ(TextBetween("x<ver>1.2</ver>y", "<ver>", "</ver>"), "1.2");
    EXPECT_EQ(TextBetween("x<ver>1.2", "<ver>", "</ver>"), "");
    // A closing mark before the opening one does not count. The empty result also stands for an
    // empty content, so callers cannot tell the two apart.
    EXPECT_EQ(TextBetween("</ver>x<ver>1.2", "<ver>", "</ver>"), "");
    EXPECT_EQ(TextBetween("<ver></ver>", "<ver>", "</ver>"), "");
}

TEST(PimbrelFiles, ParseUpdateEntry)
{
    // Each program has its own section, [name] to [/name]. The first one carries all four fields
    // too, so values taken from outside the wanted section would show up at once.
    const QString list = QStringLiteral(
        "[actualizar]<ver>1.0.2.0</ver><date>03/02/2024</date><url>http://x/a.exe</url>"
        "<updt>a.exe</updt>[/actualizar]\n"
        "[bravonetta]\n<ver>3.10.0.7</ver>\n<date>15/01/2025</date>\n"
        "<url>https://descargas.example/bravonetta-3.10.run</url>\n<updt>bravonetta-3.10.run</updt>\n"
        "[/bravonetta]\n"
        "[Dolvatex]<ver>1.0.0.0</ver><date>01/01/2024</date>[/Dolvatex]\n"
        "[malfecha]<ver>1.0.0.0</ver><date>31/02/2024</date>[/malfecha]\n"
        "[malver]<ver>1.0</ver><date>01/01/2024</date>[/malver]\n");

    TUpdate entry;
    entry.ProgramName = "Bravonetta";
    // The section is written [bravonetta]: the name asked for is turned into small letters before
    // the search.
    ASSERT_TRUE(ParseUpdateEntry(list, "Bravonetta", entry));
    EXPECT_EQ(entry.ProgramName, "Bravonetta");
    // 3.10 packs to 3 * 65536 + 10 = 196618.
    EXPECT_EQ(entry.VersionMS, 3u << 16 | 10u);
    EXPECT_EQ(entry.VersionLS, 0u << 16 | 7u);
    EXPECT_EQ(entry.Date, QDateTime(QDate(2025, 1, 15), QTime(0, 0)));
    EXPECT_EQ(entry.Url, "https://descargas.example/bravonetta-3.10.run");
    EXPECT_EQ(entry.Updater, "bravonetta-3.10.run");

    // Marks written with capitals are not found, whatever the name asked for.
    const TUpdate before = entry;
    EXPECT_FALSE(ParseUpdateEntry(list, "Dolvatex", entry));
    EXPECT_FALSE(ParseUpdateEntry(list, "nadie", entry));
    EXPECT_EQ(entry.Url, before.Url);
    EXPECT_EQ(entry.VersionMS, before.VersionMS);

    // The date has the right form, but February has no day 31, so the section is found and its
    // conversion fails. The next one fails on a version of two parts.
    EXPECT_THROW(ParseUpdateEntry(list, "malfecha", entry), ConversionError);
    EXPECT_THROW(ParseUpdateEntry(list, "malver", entry), ConversionError);
    EXPECT_EQ(entry.VersionMS, before.VersionMS); // a failed parse changes nothing

    // A url of 300 characters is cut to 255 without an error. The date in the same entry is read
    // day first and may lack leading zeros: 1/2/2024 is the first of February.
    const QString longUrl(300, QLatin1Char('u'));
    ASSERT_TRUE(ParseUpdateEntry("[p]<ver>1.0.0.1</ver><date>1/2/2024</date><url>" + longUrl
                                     + "</url>[/p]",
                                 "P", entry));
    EXPECT_EQ(entry.Url.size(), 255);
    EXPECT_EQ(entry.Date.date(), QDate(2024, 2, 1));
}

TEST(PimbrelFiles, SystemTexts)
{
    // The values depend on the machine, so only presence and the largest length are checked.
    EXPECT_FALSE(WindowsUserName().isEmpty());
    EXPECT_LE(WindowsUserName().size(), 29);
    EXPECT_LE(ComputerNameText().size(), 15);
    EXPECT_FALSE(WindowsBuildText().isEmpty());
    EXPECT_TRUE(IsWinXPOrLater());
}
