// Saving a file on a disk that fills up or fails: every stage of a save that fails (a write the
// disk refuses, the data not reaching the disk, the close, the rename) keeps the old file as it
// was, leaves nothing beside it and says why. Also on a real small disk that fills up.
#include "platform/CheckedSaveFile.h"
#include "platform/IniFile.h"
#include "platform/ProgramVersion.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstring>
#include <functional>
#include <gtest/gtest.h>
#include <stdexcept>
#include <sys/mount.h>
#include <unistd.h>

using platform::CheckedSaveFile;

namespace {

QByteArray contents(const QString &path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(no existe)");
}

void put(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Fails stage `stage` of every save of `path` with `error` while it lives.
struct FailingStage {
    FailingStage(const QString &path, const char *stage, int error)
    {
        CheckedSaveFile::setFailureProbe([=](const QString &p, const char *s) {
            return p == path && std::strcmp(s, stage) == 0 ? error : 0;
        });
    }
    ~FailingStage() { CheckedSaveFile::setFailureProbe({}); }
};

struct StageCase {
    const char *stage;
    int error;
    const char *reason; // as the message says it
};
const StageCase kStages[] = {
    {"write", ENOSPC, "no queda espacio en el disco"},
    {"sync", EIO, "error de entrada/salida"},
    {"close", EDQUOT, "se ha superado la cuota de disco"},
    {"rename", EACCES, "permiso denegado"},
};

// Every save the module makes of one file, with what it must leave there when it succeeds.
struct SaveCase {
    const char *name;
    std::function<void(const QString &path)> save; // throws when it could not
};

} // namespace

TEST(CheckedSave, EveryFailedStageKeepsTheOldFileAndSaysWhy)
{
    const SaveCase saves[] = {
        {"fichero entero", [](const QString &path) {
             QString why;
             if (!platform::saveWholeFile(path, QByteArray(100000, 'n'), &why))
                 throw std::runtime_error(why.toStdString());
         }},
        {"dbfile.ini", [](const QString &path) {
             platform::IniFile ini(path);
             ini.writeString(QStringLiteral("Datos"), QStringLiteral("Ruta"), QStringLiteral("/srv/datos"));
             ini.save();
         }},
        {"versión del programa", [](const QString &path) {
             platform::writeVersionFile(path.chopped(8), platform::ProgramVersion::parse(QStringLiteral("2.1.0.7")).value());
         }},
    };
    for (const SaveCase &save : saves) {
        for (const StageCase &k : kStages) {
            SCOPED_TRACE(std::string(save.name) + ", " + k.stage);
            QTemporaryDir dir;
            const QString path = dir.filePath(QStringLiteral("dbfile.version"));
            const QByteArray old = "[Datos]\nRuta=/datos/buenos\n";
            put(path, old);
            std::string told;
            {
                FailingStage failing(path, k.stage, k.error);
                try {
                    save.save(path);
                } catch (const std::exception &e) {
                    told = e.what();
                }
            }
            EXPECT_NE(told.find(k.reason), std::string::npos) << told;
            EXPECT_NE(told.find("el fichero anterior se conserva sin cambios"), std::string::npos) << told;
            EXPECT_EQ(contents(path), old);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("dbfile.version")});
            // With nothing failing the same save replaces the file.
            save.save(path);
            EXPECT_NE(contents(path), old);
            EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("dbfile.version")});
        }
    }
}

// On a disk that really fills up: a file larger than the room left is refused and the old one
// stays whole; one that fits replaces it. (Needs a small memory disk of its own: skipped where
// this user may not mount one.)
TEST(CheckedSave, ADiskThatFillsUpKeepsTheOldFile)
{
    QTemporaryDir dir;
    const QByteArray mount = QFile::encodeName(dir.path());
    if (::mount("tmpfs", mount.constData(), "tmpfs", 0, "size=64k") != 0)
        GTEST_SKIP() << "no small memory disk can be mounted here";
    struct Unmount {
        QByteArray at;
        ~Unmount() { ::umount2(at.constData(), MNT_DETACH); }
    } unmount{mount};
    const QString path = dir.filePath(QStringLiteral("plantilla.xml"));
    QString why;
    ASSERT_TRUE(platform::saveWholeFile(path, QByteArray(20000, 'a'), &why)) << why.toStdString();
    EXPECT_FALSE(platform::saveWholeFile(path, QByteArray(60000, 'b'), &why));
    EXPECT_TRUE(why.contains(QStringLiteral("no queda espacio en el disco"))) << why.toStdString();
    EXPECT_EQ(contents(path), QByteArray(20000, 'a'));
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("plantilla.xml")});
    ASSERT_TRUE(platform::saveWholeFile(path, QByteArray(30000, 'c'), &why)) << why.toStdString();
    EXPECT_EQ(contents(path), QByteArray(30000, 'c'));
}
