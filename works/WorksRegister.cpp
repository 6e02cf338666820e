/*
 * Numbers the works of the register, computes the register's display fields from the card kept in
 * the folder of the works, and settles which folder and module names a works may take. A code is
 * read off the register by SiguienteCodigoObra, proposed by ObrasNewRecord and settled when the
 * row is posted, through the handler that EnlazaCodigoObraLibre installs. The calculated fields
 * have to be declared first; ObrasCalcFields and ObrasAuxCalcFields then fill them by lending one
 * card table to withWorksCard, which points it at the works folder and hands it back. Failed card
 * reads are kept in a map shared for the whole run, which FichaObraIlegible consults.
 */
#include "works/WorksRegister.h"

#include "core/CodigoLibre.h"

#include "core/CarpetaObra.h"
#include "core/PimbrelError.h"
#include "core/PimbrelFiles.h"
#include "data/Bulk.h"
#include "data/Connection.h"
#include "data/Dataset.h"
#include "data/Table.h"
#include "data/Prompt.h"
#include "data/ReadOnlyOpen.h"
#include "data/Repair.h"
#include <QCoreApplication>
#include <QHash>
#include <functional>

#include <QDir>
#include <QFileInfo>
#include <memory>
#include <set>

namespace works {

namespace {

const QString kCRLF = QStringLiteral("\r\n");

// Gives -1 when the text is too short or holds something other than a digit in the range, so
// callers can tell "unreadable" from 0. For "012/2024", from 4 and count 4 give 2024.
int digits(const QString &text, int from, int count)
{
    if (text.size() < from + count)
        return -1;
    int n = 0;
    for (int i = from; i < from + count; ++i) {
        const QChar c = text.at(i);
        // isDigit also accepts the decimal digits of other scripts; the second test drops them, as
        // the subtraction of '0' below works for ASCII digits alone.
        if (!c.isDigit() || c.unicode() > '9')
            return -1;
        n = n * 10 + (c.unicode() - '0');
    }
    return n;
}

QString removeChars(QString text, const QString &chars)
{
    for (const QChar c : chars)
        text.remove(c);
    return text;
}

} // namespace

// 7 and 2024 give "007/2024". The widths are minimums: a counter of 1000 would make a
// nine-character code and shift the year away from position 4, where AnyoCodigoObra reads it.
QString CodigoObra(int counter, int year)
{
    return QStringLiteral("%1/%2").arg(counter, 3, 10, QLatin1Char('0')).arg(year, 4, 10, QLatin1Char('0'));
}

// Reads the first three characters and does not look at the separator; -1 when they are not three
// digits.
int ContadorCodigoObra(const QString &nump)
{
    return digits(nump, 0, 3);
}

int AnyoCodigoObra(const QString &nump)
{
    return digits(nump, 4, 4);
}

// Puts the year in front so that codes sort by year and then by counter: "012/2024" becomes
// "2024012/". Shorter codes are padded and longer ones cut to eight characters, so the key has a
// fixed length even for a blank code.
QString ClaveNUMP(const QString &nump)
{
    const QString padded = nump.leftJustified(8, QLatin1Char(' '), true);
    return padded.mid(4, 4) + padded.mid(0, 4);
}

// Leaves obrasAux on index NUMP, without range or filter and on its last row, so pass a dataset
// whose position nobody relies on. The result is a proposal that reserves nothing: two users may
// get the same one until a row is posted. Raises core::Refusal when the year has no counter left.
QString SiguienteCodigoObra(data::Dataset &obrasAux, const QDate &today)
{
    const int year = today.year();
    data::ControlsGuard quiet(obrasAux);
    obrasAux.setIndexName(QStringLiteral("NUMP"));
    obrasAux.cancelRange();
    obrasAux.setFiltered(false);
    obrasAux.refresh();
    obrasAux.last();

    // First guess from the last row in index order: with "012/2024" last, 2024 gives 13 and 2025
    // starts again at 1.
    int counter = 1;
    if (!obrasAux.isEmpty()) {
        const QString last = obrasAux.fieldByName(QStringLiteral("NUMP")).asString();
        if (AnyoCodigoObra(last) == year) {
            // A code with the right year but an unreadable counter, such as "A12/2024", gives -1
            // here and the count starts at 1.
            const int n = ContadorCodigoObra(last);
            counter = n < 0 ? 1 : n + 1;
        }
    }

    // The highest code of the register is not always the highest of this year: a register
    // holding a later year (a clock set wrong once) or codes typed by hand leaves this year's
    // next counter taken. Never propose a code another works already carries.
    std::set<int> taken;
    // The whole register is walked because the guess may be wrong: with "003/2031" last and
    // 001/2024 and 002/2024 stored, the guess for 2024 is 1 and the loop below raises it to 3.
    // Unreadable counters enter the set as -1, which no counter can equal.
    for (obrasAux.first(); !obrasAux.eof(); obrasAux.next()) {
        const QString nump = obrasAux.fieldByName(QStringLiteral("NUMP")).asString();
        if (AnyoCodigoObra(nump) == year)
            taken.insert(ContadorCodigoObra(nump));
    }
    obrasAux.last();
    while (taken.count(counter))
        ++counter;
    // Codes of works deleted from the middle of the year are not handed out again: other
    // tables may still carry them.
    if (counter > MaxCodigosObraAnyo)
        throw core::Refusal(QStringLiteral("No quedan códigos de obra libres en el año %1: un año admite como "
                                         "máximo %2 obras (de 001/%1 a 999/%1).")
                              .arg(year)
                              .arg(MaxCodigosObraAnyo));
    return CodigoObra(counter, year);
}

// Compares trimmed codes over the whole register, so a blank `nump` matches a row without a code.
// Moves the cursor of obrasAux: it stays on the row found, or at the end.
bool CodigoObraOcupado(data::Dataset &obrasAux, const QString &nump)
{
    data::ControlsGuard quiet(obrasAux);
    obrasAux.cancelRange();
    obrasAux.setFiltered(false);
    for (obrasAux.first(); !obrasAux.eof(); obrasAux.next())
        if (obrasAux.fieldByName(QStringLiteral("NUMP")).asString().trimmed() == nump.trimmed())
            return true;
    return false;
}

void EnlazaCodigoObraLibre(data::Dataset &obras, data::Dataset &obrasAux)
{
    // Once per dataset: the module may be wired again after a rebuild of its tables.
    if (obras.property("bvCodigoObraLibre").toBool())
        return;
    // The mark lives on the dataset, so a later call returns early even with another obrasAux: the
    // handler keeps using the one from the first call.
    obras.setProperty("bvCodigoObraLibre", true);
    // The handler keeps this pointer, so obrasAux must live as long as rows can be posted through
    // obras.
    data::Dataset *aux = &obrasAux;
    // After the register's other rules on the row: the code is settled last, under the lock,
    // as every code of the program is.
    obras.beforePost += [aux](data::Dataset &ds) {
        // Edited rows keep the code they have; the numbering applies to new rows.
        if (ds.state() != data::DatasetState::Insert)
            return;
        data::Field &nump = ds.fieldByName(QStringLiteral("NUMP"));
        // Covers rows that reach the post without a code, so that the check below has one to work
        // on.
        if (nump.asString().trimmed().isEmpty())
            nump.setAsString(SiguienteCodigoObra(*aux));
        // The lambda lets the check ask for another code; it reads the register afresh when
        // called, because SiguienteCodigoObra refreshes obrasAux first.
        core::GuardaConCodigoLibre(ds, *aux, QStringLiteral("NUMP"), [aux] { return SiguienteCodigoObra(*aux); });
    };
}

void ObrasNewRecord(data::Dataset &obras, data::Dataset &obrasAux, const QDate &today)
{
    // The search moves its dataset's cursor, so it runs on obrasAux and not on `obras`, whose new
    // row is being filled in.
    const QString code = SiguienteCodigoObra(obrasAux, today);
    obras.fieldByName(QStringLiteral("NUMP")).setAsString(code);
    // The code is checked again, under the register's lock, when the row is stored.
    obras.fieldByName(QStringLiteral("DATAP")).setAsDateTime(today);
    obras.fieldByName(QStringLiteral("ACTIVA")).setAsBoolean(true);
}

// The match is exact and case-sensitive; a blank or unknown state gives an empty text.
QString TextoEstadoObra(const QString &estado)
{
    if (estado == QLatin1String("E"))
        return QStringLiteral("En Estudio");
    if (estado == QLatin1String("N"))
        return QStringLiteral("No Iniciada");
    if (estado == QLatin1String("C"))
        return QStringLiteral("En Curso");
    if (estado == QLatin1String("F"))
        return QStringLiteral("Finalizada");
    if (estado == QLatin1String("R"))
        return QStringLiteral("No Aceptada");
    return {};
}

QString TextoEstadoObraDialogo(const QString &estado)
{
    if (estado == QLatin1String("N"))
        return QStringLiteral("Pendiente de Inicio");
    return TextoEstadoObra(estado);
}

// Ignores case, so "TMP" is as reserved as "tmp". The explorer leaves these folders out of its
// list, and the routines that look for a free folder name treat them as taken.
bool CarpetaReservada(const QString &name)
{
    static const char *const kReserved[] = {"defs", "informes", "bmp", "Programa",
                                            "defs_Fox", "general_Fox", "Instala", "tmp"};
    for (const char *r : kReserved)
        if (name.compare(QLatin1String(r), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// Judges the name after the characters are removed: "(12) Casa" becomes "12Casa" and takes the
// prefix. A name with nothing left does not.
bool NombreModuloLlevaPrefijo(const QString &folder)
{
    const QString name = removeChars(folder, QStringLiteral(" ()-.,"));
    return !name.isEmpty() && name.at(0).isDigit();
}

// "12 Casa-Sur" gives "c12CasaSur" and "Casa Sur" gives "CasaSur". Different folders can share a
// result, as "Casa-Sur" also gives "CasaSur".
QString NombreModuloObra(const QString &folder)
{
    const QString name = removeChars(folder, QStringLiteral(" ()-.,"));
    return NombreModuloLlevaPrefijo(folder) ? QLatin1Char('c') + name : name;
}

// Adds the same prefix as NombreModuloObra but removes no characters, so the key must come without
// them to match a module name.
QString NombreBusquedaModulo(const QString &key)
{
    if (!key.isEmpty() && key.at(0).isDigit())
        return QLatin1Char('c') + key;
    return key;
}

// May return an empty text, which callers have to check. "..\Obra. " loses the backslash, then the
// dots in front, then the space and dot at the end, and gives "Obra".
QString NombreCarpetaSeguro(const QString &typed)
{
    QString out;
    for (const QChar c : typed) {
        if (c.unicode() < 32 || c.unicode() == 127)
            continue;
        // Path separators would turn the name into several steps; the others are characters
        // Windows refuses in file names.
        if (QStringLiteral("/\\:*?\"<>|").contains(c))
            continue;
        out += c;
    }
    // "." and ".." are no folder of their own; a leading dot hides a folder.
    while (!out.isEmpty() && (out.front() == QLatin1Char('.') || out.front().isSpace()))
        out.remove(0, 1);
    // Windows drops dots and spaces at the end of a name, so "Obra." and "Obra" would be the same
    // folder there.
    while (!out.isEmpty() && (out.back() == QLatin1Char('.') || out.back().isSpace()))
        out.chop(1);
    return out;
}

// Works on the path text after resolving "." and "..", without following symbolic links. The root
// itself does not count as inside.
bool DentroDeCarpeta(const QString &root, const QString &path)
{
    const QString r = QDir::cleanPath(QDir(root).absolutePath());
    const QString p = QDir::cleanPath(QDir(root).absoluteFilePath(path));
    // The added slash keeps a sibling out: "/datos/obras2" starts with "/datos/obras" but not with
    // "/datos/obras/".
    return p.startsWith(r + QLatin1Char('/')) && p.size() > r.size() + 1;
}

// Returns an empty text when no usable character is left. "Casa (2)" gives "Casa2", or "Casa2_001"
// when that is taken.
QString NombreCarpetaNuevaObra(const QString &typed, const QString &dataRoot)
{
    // The test is exact: lower-case ñ and ç stay.
    QString base = NombreCarpetaSeguro(removeChars(typed, QStringLiteral(" ()-.,/&!ÑÇ")));
    // A leading "~" would make the new works look deleted.
    while (base.startsWith(QLatin1Char('~')))
        base.remove(0, 1);
    if (base.isEmpty())
        return {};
    const QDir root(dataRoot);
    auto taken = [&](const QString &name) {
        // exists also finds plain files of that name, which the folder list below leaves out.
        if (root.exists(name) || CarpetaReservada(name))
            return true;
        // Folders are told apart without regard to case on the firm's shared drives.
        for (const QString &e : root.entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden))
            if (e.compare(name, Qt::CaseInsensitive) == 0)
                return true;
        return false;
    };
    if (!taken(base))
        return base;
    for (int n = 1;; ++n) {
        const QString candidate = base + QStringLiteral("_%1").arg(n, 3, 10, QLatin1Char('0'));
        if (!taken(candidate))
            return candidate;
    }
}

// ObrasCalcFields fills these fields by name, so a name changed here must change there too.
void DeclaraCamposObras(data::Dataset &obras)
{
    using data::FieldType;
    obras.addCalcField(QStringLiteral("CODIGO"), FieldType::String, 30);
    obras.addCalcField(QStringLiteral("Emplazamiento"), FieldType::String, 250);
    obras.addCalcField(QStringLiteral("Propiedad"), FieldType::String, 250);
    obras.addCalcField(QStringLiteral("DireccionTecnica"), FieldType::String, 250);
    obras.addCalcField(QStringLiteral("DENOMFITXA"), FieldType::String, 42);
    obras.addCalcField(QStringLiteral("TIPOBRAFICHA"), FieldType::String, 1);
    obras.addCalcField(QStringLiteral("VARIOS"), FieldType::Boolean);
    obras.addCalcField(QStringLiteral("CLIENTE"), FieldType::String, 5);
    obras.addCalcField(QStringLiteral("PORIVA"), FieldType::Float);
    obras.addCalcField(QStringLiteral("PORRET"), FieldType::Float);
    obras.addCalcField(QStringLiteral("ANTESIVA"), FieldType::Boolean);
}

void DeclaraCamposObrasAux(data::Dataset &obrasAux)
{
    obrasAux.addCalcField(QStringLiteral("TIPOFICHAOBRA"), data::FieldType::String, 1);
}

namespace {

// The cards the register could not read, by folder (lower case), with the reason.
QHash<QString, QString> &fichasIlegibles()
{
    // Created on first use and kept until the program ends. There is no lock, so its users must
    // stay on one thread.
    static QHash<QString, QString> f;
    return f;
}

// Told once per folder and run, from the event loop: the register's fields are computed while
// a grid paints, where no message box may open.
void avisaFichaIlegible(const QString &obra, const QString &folder, const QString &motivo)
{
    // The cleaned, lower-case path is the key wherever the map is used; another form would miss
    // the entry. The operator adds an empty entry for a new folder, which is how a first failure
    // is recognised.
    QString &visto = fichasIlegibles()[QDir::cleanPath(folder).toLower()];
    const bool nueva = visto.isEmpty();
    // Stored even when the user was already told, so FichaObraIlegible gives the latest reason.
    visto = motivo;
    if (!nueva)
        return;
    const QString texto = QStringLiteral("No se puede leer la ficha de la obra %1 (carpeta %2):\n%3\n"
                                         "La obra no se podrá abrir hasta que se repare su ficha.")
                              .arg(obra.trimmed(), folder, motivo);
    try {
        data::writeLog(texto);
    } catch (const std::exception &) {
        // the user is told below all the same
    }
    // The text is captured by copy because the message may run after this function has returned.
    auto dile = [texto] { data::prompt().warn(texto); };
    if (QCoreApplication::instance())
        QMetaObject::invokeMethod(QCoreApplication::instance(), dile, Qt::QueuedConnection);
    else
        dile();
}

// Opens the works card of the register's current row through `ficha`, pointed at the works
// folder for the time of `read`, for reading only; closes it and gives it back its own
// connection whatever happens. Nothing is read when the folder holds no works card; a card
// that cannot be read is told (avisaFichaIlegible) and `ilegible` gets the reason.
template <class Read>
void withWorksCard(data::Dataset &obras, data::Table &ficha, const QString &dataRoot, Read read, const std::function<void(const QString &)> &ilegible)
{
    const QString ubicacion = obras.fieldByName(QStringLiteral("UBICACION")).asString();
    if (!core::UbicacionObraValida(ubicacion))
        return;
    const QString folder = core::RutaCarpetaObra(dataRoot, ubicacion);
    if (!QFileInfo(folder).isDir())
        return;
    // Declared before `restore`, so it is destroyed after it: the table is closed and given back
    // its own connection while this one still exists.
    data::Connection works(folder);
    if (!works.tableExists(QStringLiteral("FitPre.DBF")))
        return;
    data::Connection *own = ficha.connection();
    const QString ownTable = ficha.tableName();
    ficha.close();
    struct Restore {
        data::Table &t;
        data::Connection *c;
        QString name;
        ~Restore()
        {
            t.close();
            t.setConnection(c);
            t.setTableName(name);
        }
    } restore{ficha, own, ownTable};
    try {
        {
            // Pointing the table at the card opens its file already: a damaged card is told
            // from here as from the open.
            data::ReadOnlyOpen soloLectura;
            // soloLectura covers the opening alone; its block ends before `read` runs.
            ficha.setConnection(&works);
            ficha.setTableName(QStringLiteral("fitpre.DBF"));
            ficha.open();
        }
        read(ficha);
        // A good read forgets the earlier failure, so a card that fails again later is told again.
        fichasIlegibles().remove(QDir::cleanPath(folder).toLower());
    } catch (const std::exception &e) {
        const QString motivo = QString::fromUtf8(e.what());
        avisaFichaIlegible(obras.fieldByName(QStringLiteral("NUMP")).asString(), folder, motivo);
        // ObrasAuxCalcFields passes an empty function, and calling one would throw.
        if (ilegible)
            ilegible(motivo);
    }
}

} // namespace

// Takes the folder's path in the form RutaCarpetaObra builds it, since that is the key. An empty
// answer means that no failure is recorded, which is also the case for a card not tried yet.
QString FichaObraIlegible(const QString &ubicacion)
{
    return fichasIlegibles().value(QDir::cleanPath(ubicacion).toLower());
}

// Opens the card anew at each call. CODIGO comes from the register row alone and is set first, so
// it is there even when the card is missing or cannot be read.
void ObrasCalcFields(data::Dataset &obras, data::Table &fichaObras, const QString &dataRoot)
{
    const QString nump = obras.fieldByName(QStringLiteral("NUMP")).asString();
    const QString tipo = obras.fieldByName(QStringLiteral("TIPO")).asString();
    const QString estado = obras.fieldByName(QStringLiteral("ESTADO")).asString();
    obras.fieldByName(QStringLiteral("CODIGO")).setAsString(nump + QLatin1Char('.') + tipo + kCRLF + TextoEstadoObra(estado));
    if (obras.recNo() == 0)
        return;

    withWorksCard(obras, fichaObras, dataRoot, [&](data::Table &card) {
        // Takes the first row marked ACEPT, or the first row of the card when none is marked.
        bool found = false;
        for (card.first(); !card.eof(); card.next())
            if (card.fieldByName(QStringLiteral("ACEPT")).asBoolean()) {
                found = true;
                break;
            }
        if (!found)
            card.first();
        if (card.isEmpty())
            return;

        obras.fieldByName(QStringLiteral("Emplazamiento"))
            .setAsString(card["OBRA"].asString().trimmed() + kCRLF + card["EMPLA"].asString().trimmed() + kCRLF
                         + card["TERM"].asString().trimmed());

        QString propiedad = card["NOM1"].asString().trimmed();
        // Adds a line when the field has something in it, so blank names and telephones leave no
        // gap.
        auto addLine = [&](const QString &prefix, const char *field) {
            const QString v = card[field].asString().trimmed();
            if (!v.isEmpty())
                propiedad += kCRLF + prefix + v;
        };
        addLine({}, "NOM2");
        addLine({}, "NOM3");
        addLine(QStringLiteral("Tel.:"), "TELEF1");
        addLine(QStringLiteral("Tel.:"), "TELEF2");
        obras.fieldByName(QStringLiteral("Propiedad")).setAsString(propiedad);

        QString direccion;
        if (!card["ARQ"].asString().trimmed().isEmpty())
            direccion = card.fieldByName(QStringLiteral("ARQ")).asString() + kCRLF + QStringLiteral("Tel.: ")
                        + card.fieldByName(QStringLiteral("TELARQ")).asString();
        if (!card["APAR"].asString().trimmed().isEmpty())
            direccion += kCRLF + card.fieldByName(QStringLiteral("APAR")).asString() + kCRLF + QStringLiteral("Tel.: ")
                         + card.fieldByName(QStringLiteral("TELAPAR")).asString();
        obras.fieldByName(QStringLiteral("DireccionTecnica")).setAsString(direccion);

        obras.fieldByName(QStringLiteral("DENOMFITXA")).setAsString(card.fieldByName(QStringLiteral("DENOM")).asString());
        obras.fieldByName(QStringLiteral("TIPOBRAFICHA")).setAsString(card.fieldByName(QStringLiteral("TIPOFACT")).asString());
        obras.fieldByName(QStringLiteral("VARIOS")).setAsBoolean(card.fieldByName(QStringLiteral("TIPOBRA")).asInteger() == 3);
        obras.fieldByName(QStringLiteral("CLIENTE")).setAsString(card.fieldByName(QStringLiteral("CODICLI")).asString());
        obras.fieldByName(QStringLiteral("PORIVA")).setAsFloat(card.fieldByName(QStringLiteral("IVA")).asFloat());
        obras.fieldByName(QStringLiteral("PORRET")).setAsFloat(card.fieldByName(QStringLiteral("GARANTIA")).asFloat());
        obras.fieldByName(QStringLiteral("ANTESIVA")).setAsBoolean(card.fieldByName(QStringLiteral("RETIVA")).asBoolean());
    }, [&](const QString &motivo) {
        // The reason takes the place of the address, so the user sees it in the register itself
        // and not just in the message told once.
        obras.fieldByName(QStringLiteral("Emplazamiento")).setAsString(QStringLiteral("No se puede leer la ficha de la obra: ") + motivo);
    });
}

// With a moduleTag other than 0 the card is not opened and TIPOFICHAOBRA is left unset here.
// Unlike ObrasCalcFields it takes the first row of the card without looking at ACEPT.
void ObrasAuxCalcFields(data::Dataset &obrasAux, data::Table &fichaObras, const QString &dataRoot, int moduleTag)
{
    if (obrasAux.recNo() == 0 || moduleTag != 0)
        return;
    withWorksCard(obrasAux, fichaObras, dataRoot, [&](data::Table &card) {
        card.first();
        if (!card.eof())
            obrasAux.fieldByName(QStringLiteral("TIPOFICHAOBRA"))
                .setAsString(card.fieldByName(QStringLiteral("TIPOFACT")).asString());
    }, {});
}

} // namespace works
