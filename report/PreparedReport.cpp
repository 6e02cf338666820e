#include "report/PreparedReport.h"
#include "report/ReportError.h"

#include <QDataStream>
#include <QFile>
#include <QSaveFile>
#include <QTextDocument>
#include <algorithm>
#include <cmath>

namespace report {

namespace {

const quint32 kMagic = 0x42565052; // "BVPR"
const quint16 kVersion = 1;

QDataStream &operator<<(QDataStream &s, const FontSpec &f)
{
    return s << f.family << f.pointSize << f.bold << f.italic << f.underline << f.color;
}

QDataStream &operator>>(QDataStream &s, FontSpec &f)
{
    return s >> f.family >> f.pointSize >> f.bold >> f.italic >> f.underline >> f.color;
}

QDataStream &operator<<(QDataStream &s, const PreparedItem &i)
{
    s << qint32(i.kind) << i.rect << i.text << qint32(i.alignment) << i.wordWrap << qint32(i.frameSides)
      << i.frameWidth << i.frameColor << i.fillColor << i.font << qint32(i.rotation) << i.image << i.keepAspect
      << i.cornerRadius << i.moduleWidth << i.ratio;
    return s;
}

QDataStream &operator>>(QDataStream &s, PreparedItem &i)
{
    qint32 kind, align, frame, rot;
    s >> kind >> i.rect >> i.text >> align >> i.wordWrap >> frame >> i.frameWidth >> i.frameColor >> i.fillColor >> i.font
        >> rot >> i.image >> i.keepAspect >> i.cornerRadius >> i.moduleWidth >> i.ratio;
    i.kind = ItemKind(kind);
    i.alignment = align;
    i.frameSides = frame;
    i.rotation = rot;
    return s;
}

} // namespace

void PreparedReport::save(const QString &path) const
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("No se puede guardar el informe \"%1\": %2").arg(path, f.errorString()));
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_4);
    s << kMagic << kVersion << title << qint32(pages.size());
    for (const PreparedPage &p : pages) {
        s << p.size << qint32(p.items.size());
        for (const PreparedItem &i : p.items)
            s << i;
    }
    if (s.status() != QDataStream::Ok || !f.commit())
        throw ReportError(QStringLiteral("No se puede guardar el informe \"%1\": %2").arg(path, f.errorString()));
}

PreparedReport PreparedReport::load(const QString &path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw ReportError(QStringLiteral("No se puede abrir el informe \"%1\": %2").arg(path, f.errorString()));
    QDataStream s(&f);
    s.setVersion(QDataStream::Qt_6_4);
    quint32 magic = 0;
    quint16 version = 0;
    s >> magic >> version;
    if (magic != kMagic)
        throw ReportError(QStringLiteral("El fichero \"%1\" no es un informe preparado de Bravonetta.").arg(path));
    if (version > kVersion)
        throw ReportError(QStringLiteral("El informe \"%1\" es de una versión posterior del programa.").arg(path));
    PreparedReport r;
    qint32 n = 0;
    s >> r.title >> n;
    for (qint32 p = 0; p < n && s.status() == QDataStream::Ok; ++p) {
        PreparedPage page;
        qint32 count = 0;
        s >> page.size >> count;
        for (qint32 k = 0; k < count && s.status() == QDataStream::Ok; ++k) {
            PreparedItem item;
            s >> item;
            page.items.append(item);
        }
        r.pages.append(page);
    }
    if (s.status() != QDataStream::Ok || n < 0)
        throw ReportError(QStringLiteral("El informe \"%1\" está dañado.").arg(path));
    r.fromFile = true;
    return r;
}

QString itemPlainText(const PreparedItem &item)
{
    switch (item.kind) {
    case ItemKind::Text:
    case ItemKind::Barcode:
        return item.text;
    case ItemKind::RichText: {
        QTextDocument doc;
        doc.setHtml(item.text);
        return doc.toPlainText();
    }
    default:
        return QString();
    }
}

QStringList pageTextLines(const PreparedPage &page)
{
    struct Entry {
        double y, x, bottom;
        QString text;
    };
    std::vector<Entry> entries;
    for (const PreparedItem &i : page.items) {
        const QString t = itemPlainText(i);
        if (t.trimmed().isEmpty())
            continue;
        entries.push_back({i.rect.top(), i.rect.left(), i.rect.bottom(), t});
    }
    std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
        if (std::abs(a.y - b.y) > 0.5)
            return a.y < b.y;
        return a.x < b.x;
    });
    QStringList lines;
    double rowY = -1e9;
    QString current;
    for (const Entry &e : entries) {
        if (std::abs(e.y - rowY) > 0.5) {
            if (rowY > -1e9)
                lines.append(current);
            current.clear();
            rowY = e.y;
        } else {
            current += QLatin1Char(' ');
        }
        current += e.text.simplified();
    }
    if (rowY > -1e9)
        lines.append(current);
    return lines;
}

PreparedItem preparedItemLook(const ReportObject &o)
{
    PreparedItem it;
    it.rect = o.rect;
    it.alignment = o.alignment;
    it.wordWrap = o.wordWrap;
    it.frameSides = o.frameSides;
    it.frameWidth = o.frameWidth;
    it.frameColor = o.frameColor;
    it.fillColor = o.fillColor;
    it.font = o.font;
    it.rotation = o.rotation;
    it.keepAspect = o.keepAspect;
    it.cornerRadius = o.cornerRadius;
    it.moduleWidth = o.moduleWidth;
    it.ratio = o.ratio;
    return it;
}

} // namespace report
