#pragma once
// dbfile.ini, the initialisation file beside the program: where the general database, the
// data root, the works folders and the report templates are, the program title, several
// companies or one, logins on or off, and the kind of server. Every start reads it; the
// company settings window writes it.

#include <QString>

namespace core {

struct DbFileIni {
    static constexpr const char *FileName = "dbfile.ini";
    static constexpr const char *Section = "dbf";

    bool exists = false;      // the file was there
    QString path;             // general database folder
    QString folder;           // data root
    QString dataFolder;       // alternative root of works folders
    QString informes;         // report templates
    bool check = false;       // check the general tables' structure at start
    QString name;             // program title
    QString multi;            // "0": one company
    QString usr;              // "1": logins and rights on
    int tipoConn = 0;         // 0 local server, anything else remote

    bool multiEmpresa() const { return multi != QStringLiteral("0"); }
    bool loginActivo() const { return usr == QStringLiteral("1"); }
    bool remote() const { return tipoConn != 0; }

    // The file's place for a program folder.
    static QString filePath(const QString &programFolder);
    // Reads the file of `programFolder`; absent keys (or the whole file) take their defaults.
    // `dirData` is the company's DIRDATA setting at the moment of reading, the default of
    // DataFolder. A file that exists but cannot be read raises std::runtime_error.
    static DbFileIni read(const QString &programFolder, const QString &dirData = {});
    // The defaults of a program folder, as when the file is missing.
    static DbFileIni defaults(const QString &programFolder, const QString &dirData = {});
    // Writes every key into the file of `programFolder`, keeping other lines of the file.
    void write(const QString &programFolder) const;
    // Writes only what the company settings window edits (informes, path, DataFolder,
    // folder, TipoConn), keeping every other key and line of the file as it stands.
    void writeFolders(const QString &programFolder) const;
};

} // namespace core
