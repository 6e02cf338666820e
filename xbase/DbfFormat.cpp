/*
 * Translates between the on-disk header of a DBF table and the TableHeader and Schema structures,
 * and does the positioned file reads and writes. When a table is read, decodeHeader fills a
 * TableHeader from raw bytes, and parseFields then validates it against the file size before
 * walking the field descriptors that follow. When one is created, buildHeader lays out the same
 * structure in the other direction. Inconsistent tables end in CorruptError and failed system
 * calls in Error, both with a message that names the file without its folder.
 */
#include "xbase/DbfFormat.h"

#include "xbase/Bytes.h"
#include "xbase/Error.h"
#include "xbase/ReadScope.h"

#include <cerrno>
#include <cstring>
#include <ctime>
#include <unistd.h>

namespace xbase::dbf {

bool knownVersion(uint8_t v)
{
    return v == kPlain || v == kVisual || v == kFoxMemo || v == kDbtMemo;
}

using bytes::le16;
using bytes::le32;
using bytes::put32;

// Reads fixed offsets up to byte 29 without checking anything, so `p` must point to at least 30
// bytes. The values stay untrusted until checkHeader has seen them.
void decodeHeader(const uint8_t *p, TableHeader &h)
{
    h.version = p[0];
    h.year = 1900 + p[1];
    h.month = p[2];
    h.day = p[3];
    h.recordCount = le32(p + 4);
    h.headerLength = le16(p + 8);
    h.recordLength = le16(p + 10);
    h.changeCounter = le32(p + 16);
    h.tableFlags = p[28];
    h.codepageMark = p[29];
}

// Only the bytes that TableHeader models are written; the rest of the 32-byte block keeps what the
// buffer held, so an existing header can be updated without losing them.
void encodeHeader(const TableHeader &h, uint8_t *p)
{
    p[0] = h.version;
    // The year is kept as an offset in one byte: 2024 is stored as 124, and decodeHeader adds the
    // 1900 back. Earlier years become 0.
    p[1] = uint8_t(h.year >= 1900 ? h.year - 1900 : 0);
    p[2] = uint8_t(h.month);
    p[3] = uint8_t(h.day);
    put32(p + 4, h.recordCount);
    p[8] = uint8_t(h.headerLength);
    p[9] = uint8_t(h.headerLength >> 8);
    p[10] = uint8_t(h.recordLength);
    p[11] = uint8_t(h.recordLength >> 8);
    put32(p + 16, h.changeCounter);
    p[28] = h.tableFlags;
    p[29] = h.codepageMark;
}

// Sets only the three date fields, in local time; struct tm counts years from 1900 and months from
// 0, hence the two corrections.
void stampToday(TableHeader &h)
{
    std::time_t now = std::time(nullptr);
    std::tm tm{};
    localtime_r(&now, &tm);
    h.year = tm.tm_year + 1900;
    h.month = tm.tm_mon + 1;
    h.day = tm.tm_mday;
}

// A path without a slash comes back whole, and one that ends in a slash gives an empty string.
std::string baseName(const std::string &path)
{
    auto slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Gives the common errno values a wording fit for the user; any other value falls back to the text
// of the C library.
std::string systemReason(int err)
{
    switch (err) {
    case ENOENT: return "no existe";
    case EACCES:
    case EPERM: return "permiso denegado";
    case EROFS: return "el disco es de solo lectura";
    case ENOSPC: return "no queda espacio en el disco";
    case EDQUOT: return "se ha superado la cuota de disco";
    case EEXIST: return "ya existe";
    case EIO: return "error de entrada/salida";
    case EMFILE:
    case ENFILE: return "demasiados ficheros abiertos";
    case ENOTDIR: return "la carpeta no existe";
    case EISDIR: return "es una carpeta";
    case ENOLCK: return "el sistema no admite más bloqueos";
    default: return std::strerror(err);
    }
}

// Always throws. The checks below rely on that: they have no return after calling it and go on as
// if the tested condition held.
void corrupt(const std::string &fileName, const std::string &what)
{
    throw CorruptError("Tabla dañada " + baseName(fileName) + ": " + what);
}

void checkHeader(const TableHeader &h, uint64_t fileSize, const std::string &fileName)
{
    if (!knownVersion(h.version)) {
        char buf[8];
        std::snprintf(buf, sizeof buf, "0x%02X", h.version);
        corrupt(fileName, std::string("no es una tabla DBF conocida (tipo ") + buf + ")");
    }
    // The smallest possible table has the 32-byte header, one 32-byte descriptor and the
    // terminator, 65 bytes in all.
    if (h.headerLength < 32 + 32 + 1)
        corrupt(fileName, "longitud de cabecera " + std::to_string(h.headerLength) + " no válida");
    if (h.headerLength > fileSize)
        corrupt(fileName, "cabecera incompleta (el fichero tiene " + std::to_string(fileSize) +
                              " bytes)");
    // One byte for the deletion mark plus at least one byte of data.
    if (h.recordLength < 2)
        corrupt(fileName, "longitud de registro " + std::to_string(h.recordLength) + " no válida");
    // Worked out in 64 bits because count times length can exceed 32. With a header of 66 bytes
    // and 3 records of 19, the file needs 123 bytes; a longer file is accepted, so trailing bytes
    // do no harm.
    uint64_t need = uint64_t(h.headerLength) + uint64_t(h.recordCount) * h.recordLength;
    if (need > fileSize)
        corrupt(fileName, "el número de registros (" + std::to_string(h.recordCount) +
                              ") pasa del final del fichero");
}

// `p` points to the start of the file, not to the first descriptor, and `size` is the number of
// bytes available there. Field order in the result is the order on disk.
Schema parseFields(const uint8_t *p, size_t size, const TableHeader &h, uint64_t fileSize,
                   const std::string &fileName)
{
    checkHeader(h, fileSize, fileName);
    std::vector<FieldDesc> fields;
    size_t pos = 32;
    // Starts at 1 for the deletion mark that precedes the fields in each record.
    uint32_t total = 1;
    // Bounds the walk by both the buffer and the declared header length, so neither a short read
    // nor a missing terminator lets it run further.
    const size_t end = std::min<size_t>(size, h.headerLength);
    while (pos < end && p[pos] != 0x0D) {
        if (pos + 32 > end)
            corrupt(fileName, "descriptor de campo " + std::to_string(fields.size() + 1) +
                                  " incompleto");
        const uint8_t *d = p + pos;
        FieldDesc f;
        size_t n = 0;
        // The name ends at the first zero byte or fills all 11 bytes, so it cannot be treated as a
        // C string.
        while (n < 11 && d[n] != 0)
            ++n;
        f.name.assign(reinterpret_cast<const char *>(d), n);
        std::string which = "descriptor de campo " + std::to_string(fields.size() + 1);
        if (f.name.empty())
            corrupt(fileName, which + " sin nombre");
        for (char c : f.name) {
            auto u = static_cast<unsigned char>(c);
            if (u <= ' ' || u == 0x7F)
                corrupt(fileName, which + ": nombre no válido");
        }
        which += " (" + f.name + ")";
        // The cast accepts any byte; unknown types are turned away by the default branch of the
        // switch.
        f.type = FieldType(d[11]);
        f.length = d[16];
        f.decimals = d[17];
        f.flags = d[18];
        switch (f.type) {
        case FieldType::Character:
            // Long character fields keep the high byte of the length in the decimals byte.
            f.length = uint16_t(d[16] | d[17] << 8);
            f.decimals = 0;
            if (f.length == 0)
                corrupt(fileName, which + ": longitud 0");
            break;
        case FieldType::Numeric:
        case FieldType::Float:
            // Decimals are counted inside the length, so a field 5 wide may have at most 4.
            if (f.length == 0 || f.length > 20 || f.decimals >= f.length)
                corrupt(fileName, which + ": longitud o decimales no válidos");
            break;
        case FieldType::Date:
            if (f.length != 8) corrupt(fileName, which + ": longitud no válida");
            break;
        case FieldType::Logical:
            if (f.length != 1) corrupt(fileName, which + ": longitud no válida");
            break;
        case FieldType::Integer:
            if (f.length != 4) corrupt(fileName, which + ": longitud no válida");
            break;
        case FieldType::Double:
            if (f.length != 8) corrupt(fileName, which + ": longitud no válida");
            break;
        case FieldType::Memo:
        case FieldType::Binary:
        case FieldType::Image:
            // Two widths of block reference are accepted for these types, 10 and 4 bytes; the
            // field's length tells them apart later.
            if (f.length != 10 && f.length != 4)
                corrupt(fileName, which + ": longitud no válida");
            break;
        default: {
            char buf[8];
            std::snprintf(buf, sizeof buf, "0x%02X", d[11]);
            corrupt(fileName, which + ": tipo de campo " + buf + " no admitido");
        }
        }
        total += f.length;
        fields.push_back(f);
        pos += 32;
    }
    if (fields.empty())
        corrupt(fileName, "la tabla no tiene campos");
    // Ties the descriptors to the header: fields of 10 and 8 bytes require a record length of 1 +
    // 10 + 8 = 19. A mismatch would put fields at wrong offsets in every record.
    if (total != h.recordLength)
        corrupt(fileName, "la longitud de registro (" + std::to_string(h.recordLength) +
                              ") no coincide con la de los campos (" + std::to_string(total) + ")");
    // Names are compared byte by byte, so two that differ only in case pass this check.
    for (size_t i = 0; i < fields.size(); ++i)
        for (size_t j = 0; j < i; ++j)
            if (fields[i].name == fields[j].name)
                corrupt(fileName, "el campo " + fields[i].name + " está repetido");
    return Schema(std::move(fields));
}

// Returns the complete header of an empty table, ready to be written at offset 0. Two fields give
// 32 + 64 + 2 = 98 bytes, with the terminator at 96 and the pad at 97.
std::vector<uint8_t> buildHeader(const Schema &schema, uint8_t version, uint8_t codepageMark,
                                 uint8_t tableFlags)
{
    const size_t n = schema.size();
    // Descriptors, the 0x0D terminator and a pad byte, as dBase-family writers leave them.
    std::vector<uint8_t> out(32 + 32 * n + 2, 0);
    TableHeader h;
    h.version = version;
    stampToday(h);
    h.recordCount = 0;
    h.headerLength = uint16_t(out.size());
    h.recordLength = uint16_t(schema.recordLength());
    h.tableFlags = tableFlags;
    h.codepageMark = codepageMark;
    encodeHeader(h, out.data());
    for (size_t i = 0; i < n; ++i) {
        const FieldDesc &f = schema[i];
        uint8_t *d = out.data() + 32 + 32 * i;
        // At most 10 bytes are copied, so the eleventh stays zero from the vector's initial fill
        // and ends the name.
        std::memcpy(d, f.name.data(), std::min<size_t>(f.name.size(), 10));
        d[11] = uint8_t(f.type);
        if (f.type == FieldType::Character) {
            d[16] = uint8_t(f.length);
            // Same split as parseFields reads back: the high byte of a long length goes where
            // other types keep their decimals.
            d[17] = uint8_t(f.length >> 8);
        } else {
            d[16] = uint8_t(f.length);
            d[17] = f.decimals;
        }
        uint8_t flags = f.flags;
        if (f.type == FieldType::Integer || f.type == FieldType::Double ||
            f.type == FieldType::Binary || f.type == FieldType::Image)
            flags |= 0x04;  // binary column: no code page translation
        d[18] = flags;
    }
    out[32 + 32 * n] = 0x0D;
    return out;
}

// Returns fewer than `n` bytes only when the file ends first; callers must compare the count,
// because reaching the end is not an error here. The descriptor's file position is left unmoved by
// pread.
size_t readAt(int fd, void *buf, size_t n, uint64_t offset, const std::string &fileName)
{
    size_t got = 0;
    while (got < n) {
        ssize_t r = ::pread(fd, static_cast<char *>(buf) + got, n - got, off_t(offset + got));
        // A signal interrupted the call before any data arrived, so the same range is asked for
        // again.
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw Error("Error de lectura en " + baseName(fileName) + ": " + systemReason(errno));
        if (r == 0)
            break;
        got += size_t(r);
    }
    return got;
}

// Returns only once all `n` bytes are written, otherwise throws. An exception can leave the first
// part of the range already changed on disk.
void writeAt(int fd, const void *buf, size_t n, uint64_t offset, const std::string &fileName)
{
    // Noted before the first byte goes out, so a write that fails halfway has been noted too.
    ReadScope::noteWrite();
    size_t done = 0;
    while (done < n) {
        ssize_t r = ::pwrite(fd, static_cast<const char *>(buf) + done, n - done, off_t(offset + done));
        if (r < 0 && errno == EINTR)
            continue;
        if (r < 0)
            throw Error("Error de escritura en " + baseName(fileName) + ": " + systemReason(errno));
        if (r == 0) // nothing written and no reason given: the disk is full
            throw Error("Error de escritura en " + baseName(fileName) + ": " + systemReason(ENOSPC));
        // pwrite may accept only part of the data; the next turn continues from there, in the
        // buffer and in the file alike.
        done += size_t(r);
    }
}

} // namespace xbase::dbf
