/*
 * Loads and stores the program's start-up settings in one ini section. Reading lays the file's
 * values over a full set of defaults, so a caller gets usable settings even without a file. Both
 * writers open the file at the same path, set their keys and finish with a save.
 */
#include "core/DbFileIni.h"

#include "core/PimbrelFiles.h"
#include "platform/IniFile.h"

namespace core {

QString DbFileIni::filePath(const QString &programFolder)
{
    return AddBackslash(programFolder) + QLatin1String(FileName);
}

// The data root is the program folder itself, with the general database and report templates in
// subfolders of it. The flags give one company, logins on and a local server; exists stays false.
DbFileIni DbFileIni::defaults(const QString &programFolder, const QString &dirData)
{
    DbFileIni d;
    const QString root = AddBackslash(programFolder);
    d.path = root + QStringLiteral("General_fox");
    d.folder = root;
    d.dataFolder = dirData;
    d.informes = root + QStringLiteral("Informes");
    d.check = false;
    d.name = QStringLiteral("Bravonetta");
    d.multi = QStringLiteral("0");
    d.usr = QStringLiteral("1");
    d.tipoConn = 0;
    return d;
}

DbFileIni DbFileIni::read(const QString &programFolder, const QString &dirData)
{
    // Each default doubles as the fallback for its key: a file holding only Name changes the title
    // and leaves path at General_fox under the program folder.
    DbFileIni d = defaults(programFolder, dirData);
    const platform::IniFile ini(filePath(programFolder));
    // Returning here leaves exists false, which is how a caller tells plain defaults from a file
    // that was read.
    if (!ini.exists())
        return d;
    const QString s = QLatin1String(Section);
    d.exists = true;
    d.path = ini.readString(s, QStringLiteral("path"), d.path);
    d.folder = ini.readString(s, QStringLiteral("folder"), d.folder);
    d.dataFolder = ini.readString(s, QStringLiteral("DataFolder"), d.dataFolder);
    d.informes = ini.readString(s, QStringLiteral("informes"), d.informes);
    d.check = ini.readBool(s, QStringLiteral("check"), false);
    d.name = ini.readString(s, QStringLiteral("Name"), d.name);
    d.multi = ini.readString(s, QStringLiteral("Multi"), d.multi);
    d.usr = ini.readString(s, QStringLiteral("Usr"), d.usr);
    d.tipoConn = ini.readInteger(s, QStringLiteral("TipoConn"), 0);
    return d;
}

// Key names and section must match those in read, or a saved value would come back as its default.
// The exists member is neither consulted nor stored.
void DbFileIni::write(const QString &programFolder) const
{
    platform::IniFile ini(filePath(programFolder));
    const QString s = QLatin1String(Section);
    ini.writeString(s, QStringLiteral("path"), path);
    ini.writeString(s, QStringLiteral("folder"), folder);
    ini.writeString(s, QStringLiteral("DataFolder"), dataFolder);
    ini.writeString(s, QStringLiteral("informes"), informes);
    ini.writeBool(s, QStringLiteral("check"), check);
    ini.writeString(s, QStringLiteral("Name"), name);
    ini.writeString(s, QStringLiteral("Multi"), multi);
    ini.writeString(s, QStringLiteral("Usr"), usr);
    ini.writeInteger(s, QStringLiteral("TipoConn"), tipoConn);
    ini.save();
}

// check, Name, Multi and Usr are left out on purpose of this set: whatever this object holds for
// them does not reach the file, so stale or default values here cannot overwrite them.
void DbFileIni::writeFolders(const QString &programFolder) const
{
    platform::IniFile ini(filePath(programFolder));
    const QString s = QLatin1String(Section);
    ini.writeString(s, QStringLiteral("informes"), informes);
    ini.writeString(s, QStringLiteral("path"), path);
    ini.writeString(s, QStringLiteral("DataFolder"), dataFolder);
    ini.writeString(s, QStringLiteral("folder"), folder);
    ini.writeInteger(s, QStringLiteral("TipoConn"), tipoConn);
    ini.save();
}

} // namespace core
