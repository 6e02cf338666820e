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
    const ItemLook &l = *i.look;
    s << qint32(i.kind) << i.rect << i.text << qint32(l.alignment) << l.wordWrap << qint32(l.frameSides)
      << l.frameWidth << l.frameColor << l.fillColor << l.font << qint32(l.rotation) << l.image << l.keepAspect
      << l.cornerRadius << l.moduleWidth << l.ratio;
    return s;
}

// Looks read from a file, the same ones shared again as the preparation shared them.
class LookReader {
public:
    void read(QDataStream &s, PreparedItem &i)
    {
        qint32 kind, align, frame, rot;
        ItemLook l;
        s >> kind >> i.rect >> i.text >> align >> l.wordWrap >> frame >> l.frameWidth >> l.frameColor >> l.fillColor
            >> l.font >> rot >> l.image >> l.keepAspect >> l.cornerRadius >> l.moduleWidth >> l.ratio;
        i.kind = ItemKind(kind);
        l.alignment = align;
        l.frameSides = frame;
        l.rotation = rot;
        i.look = shared(std::move(l));
    }

private:
    std::shared_ptr<const ItemLook> shared(ItemLook &&l)
    {
        if (l.image.isNull())
            for (const auto &known : m_looks)
                if (*known == l)
                    return known;
        auto made = std::make_shared<const ItemLook>(std::move(l));
        // Pictures are rarely alike, and a template has few objects: the list stays short.
        if (made->image.isNull() && m_looks.size() < 256)
            m_looks.push_back(made);
        return made;
    }
    std::vector<std::shared_ptr<const ItemLook>> m_looks;
};

} // namespace

bool ItemLook::operator==(const ItemLook &o) const
{
    return alignment == o.alignment && wordWrap == o.wordWrap && frameSides == o.frameSides && frameWidth == o.frameWidth
        && frameColor == o.frameColor && fillColor == o.fillColor && font == o.font && rotation == o.rotation
        && image == o.image && keepAspect == o.keepAspect && cornerRadius == o.cornerRadius
        && moduleWidth == o.moduleWidth && ratio == o.ratio;
}

const std::shared_ptr<const ItemLook> &PreparedItem::defaultLook()
{
    static const std::shared_ptr<const ItemLook> look = std::make_shared<const ItemLook>();
    return look;
}

ItemLook &PreparedItem::ownLook()
{
    if (look.use_count() > 1 || look == defaultLook()) {
        auto copy = std::make_shared<ItemLook>(*look);
        ItemLook &ref = *copy;
        look = std::move(copy);
        return ref;
    }
    return const_cast<ItemLook &>(*look);
}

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
    LookReader looks;
    qint32 n = 0;
    s >> r.title >> n;
    for (qint32 p = 0; p < n && s.status() == QDataStream::Ok; ++p) {
        PreparedPage page;
        qint32 count = 0;
        s >> page.size >> count;
        for (qint32 k = 0; k < count && s.status() == QDataStream::Ok; ++k) {
            PreparedItem item;
            looks.read(s, item);
            page.items.append(std::move(item));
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

std::shared_ptr<const ItemLook> objectLook(const ReportObject &o)
{
    auto l = std::make_shared<ItemLook>();
    l->alignment = o.alignment;
    l->wordWrap = o.wordWrap;
    l->frameSides = o.frameSides;
    l->frameWidth = o.frameWidth;
    l->frameColor = o.frameColor;
    l->fillColor = o.fillColor;
    l->font = o.font;
    l->rotation = o.rotation;
    l->keepAspect = o.keepAspect;
    l->cornerRadius = o.cornerRadius;
    l->moduleWidth = o.moduleWidth;
    l->ratio = o.ratio;
    return l;
}

PreparedItem preparedItemLook(const ReportObject &o)
{
    PreparedItem it;
    it.rect = o.rect;
    it.look = objectLook(o);
    return it;
}

} // namespace report
