// Zipping a works folder and handing the mail composer only what it may take.

#include "platform/MailComposer.h"
#include "platform/ZipFolder.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <zip.h>

#include <map>
#include <string>

namespace {

// Returns nothing because ASSERT_TRUE needs a void function; a failed open leaves only this
// helper. The bytes reach the disk when f closes at the end.
void writeFile(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Reads a whole archive into memory, keyed by entry name. ZIP_CHECKCONS makes libzip run stricter
// consistency checks on opening, so a damaged archive fails here.
std::map<std::string, QByteArray> readArchive(const QString &path)
{
    std::map<std::string, QByteArray> out;
    int err = 0;
    zip_t *z = zip_open(QFile::encodeName(path).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &err);
    EXPECT_NE(z, nullptr) << "zip error " << err;
    // ASSERT cannot be used in a function that returns a value, so the failed open is recorded
    // above and an empty map goes back.
    if (!z)
        return out;
    for (zip_int64_t i = 0; i < zip_get_num_entries(z, 0); ++i) {
        zip_stat_t st;
        zip_stat_index(z, zip_uint64_t(i), 0, &st);
        // The buffer takes the uncompressed size, and the read below must fill it exactly; an
        // empty file gives size 0 and a read of 0.
        QByteArray data(qsizetype(st.size), '\0');
        zip_file_t *f = zip_fopen_index(z, zip_uint64_t(i), 0);
        EXPECT_EQ(zip_fread(f, data.data(), st.size), zip_int64_t(st.size));
        zip_fclose(f);
        // The name belongs to the open archive, so the map's own string copy is what lasts after
        // zip_close.
        out[st.name] = data;
    }
    zip_close(z);
    return out;
}

// Only files directly in the folder belong in the archive: of the four written, the one under
// Documentos stays out and three entries remain.
TEST(ZipFolder, HoldsTheFolderFilesAndReadsBackIdentically)
{
    QTemporaryDir tmp;
    const QString folder = tmp.path() + "/Reforma Calle Mayor";
    QDir().mkpath(folder + "/Documentos");
    QByteArray big;
    // As 7 is odd, i * 7 runs through all 256 byte values before repeating, zero included. Text
    // conversion or stopping at a zero byte would therefore show in the comparison.
    for (int i = 0; i < 200000; ++i)
        big.append(char(i * 7));
    writeFile(folder + "/Codpre.DBF", big);
    writeFile(folder + "/Codpre.cdx", "indice");
    writeFile(folder + "/Vacío.txt", "");
    writeFile(folder + "/Documentos/plano.pdf", "no va");

    const QString archive = platform::TemporaryArchivePath(QFileInfo(folder).fileName());
    EXPECT_EQ(QFileInfo(archive).fileName(), "Reforma Calle Mayor.zip");
    EXPECT_TRUE(archive.startsWith(QDir::tempPath()));
    platform::ZipFolder(folder, archive);

    const auto entries = readArchive(archive);
    ASSERT_EQ(entries.size(), 3u);
    // Entries carry the bare file name, without the folder in front.
    EXPECT_EQ(entries.at("Codpre.DBF"), big);
    EXPECT_EQ(entries.at("Codpre.cdx"), QByteArray("indice"));
    EXPECT_EQ(entries.at("Vacío.txt"), QByteArray());

    platform::RemoveTemporaryArchive(archive);
    EXPECT_FALSE(QFileInfo::exists(archive));
    // The directory that held the archive goes too, so it must hold nothing else that is still
    // needed.
    EXPECT_FALSE(QFileInfo::exists(QFileInfo(archive).absolutePath()));
}

TEST(ZipFolder, RefusesAnExistingArchiveAndAMissingFolder)
{
    QTemporaryDir tmp;
    writeFile(tmp.path() + "/ya.zip", "otro");
    QDir().mkpath(tmp.path() + "/obra");
    EXPECT_THROW(platform::ZipFolder(tmp.path() + "/obra", tmp.path() + "/ya.zip"), std::runtime_error);
    QFile f(tmp.path() + "/ya.zip");
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("otro"));   // never overwritten
    EXPECT_THROW(platform::ZipFolder(tmp.path() + "/no-existe", tmp.path() + "/b.zip"), std::runtime_error);
}

TEST(ZipFolder, AnUnreadableFileLeavesNoHalfArchive)
{
    if (geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    QTemporaryDir tmp;
    QDir().mkpath(tmp.path() + "/obra");
    writeFile(tmp.path() + "/obra/a.dbf", "a");
    // With no permission bits left the file can be listed but not opened, so the failure comes
    // once zipping is under way.
    QFile::setPermissions(tmp.path() + "/obra/a.dbf", QFileDevice::Permissions());
    EXPECT_THROW(platform::ZipFolder(tmp.path() + "/obra", tmp.path() + "/o.zip"), std::runtime_error);
    EXPECT_FALSE(QFileInfo::exists(tmp.path() + "/o.zip"));
}

TEST(MailComposer, OnlyPlainAddresses)
{
    for (const char *ok : {"soporte@bravonetta.es", "a.b+c@x-y.example.com"})
        EXPECT_TRUE(platform::IsPlainMailAddress(ok)) << ok;
    // Each entry breaks one form: no text, no domain, a leading hyphen that a program could read
    // as an option, spaces, a list, a query, a display name, a domain without a dot, a scheme, a
    // domain part starting with a hyphen.
    for (const char *bad : {"", "soporte", "-x@y.es", "a b@c.es", "a@b.es,c@d.es", "a@b.es?attach=/etc/passwd",
                            "Soporte <a@b.es>", "a@b", "mailto:a@b.es", "a@-b.es"})
        EXPECT_FALSE(platform::IsPlainMailAddress(bad)) << bad;
}

TEST(MailComposer, PassesArgumentsWithoutAShellAndRefusesMissingAttachments)
{
    QTemporaryDir tmp;
    const QString script = tmp.path() + "/fake-email";
    const QString log = tmp.path() + "/args";
    // The script stands for the mail program and writes each argument it receives on a line of its
    // own, so the log shows how the arguments were divided.
    writeFile(script, QByteArray("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '") + log.toUtf8() + "'\n");
    QFile::setPermissions(script, QFileDevice::ReadOwner | QFileDevice::ExeOwner);
    writeFile(tmp.path() + "/obra.zip", "z");
    // The program name is a global shared by the whole process, so it is put back at the end for
    // the tests that follow.
    const QString saved = platform::g_mailProgram;
    platform::g_mailProgram = script;

    platform::MailMessage m{"soporte@bravonetta.es", "Envío; $(rm -rf /)", "línea 1\nlínea 2", {tmp.path() + "/obra.zip"}};
    EXPECT_EQ(platform::ComposeMail(m), platform::MailResult::Sent);
    QFile f(log);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The shell characters in the subject arrive literally, and the body stays one argument
    // although its line break spans two lines of the log. The recipient comes last, after the
    // options.
    EXPECT_EQ(QString::fromUtf8(f.readAll()),
              "--utf8\n--subject\nEnvío; $(rm -rf /)\n--body\nlínea 1\nlínea 2\n--attach\n" + tmp.path()
                  + "/obra.zip\nsoporte@bravonetta.es\n");

    m.attachments = {tmp.path() + "/falta.zip"};
    EXPECT_THROW(platform::ComposeMail(m), std::runtime_error);
    m.attachments = {};
    // The attachments were emptied first, so only the address can cause this refusal.
    m.to = "x@y.es --attach /etc/passwd";
    EXPECT_THROW(platform::ComposeMail(m), std::runtime_error);
    platform::g_mailProgram = saved;
}

} // namespace
