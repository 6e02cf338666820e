/*
 * Converts between a vector of icons and the binary image-list stream. Read checks the header,
 * takes the colour bitmap and the optional mask one after the other, and cuts both into cells.
 * Write goes the other way: it lays the icons out in the same cells, derives the mask from their
 * alpha and puts the header in front. Both rely on the same row length and on little-endian header
 * fields, so a change to the layout has to be made in both.
 */
#include "widgets/ImageListStream.h"

#include <QBuffer>
#include <QPainter>
#include <QtEndian>

namespace imagelist {

namespace {

constexpr quint16 kMagic = 0x4C49;   // "IL"
constexpr quint16 kVersion = 0x0101;
constexpr quint16 kFlagMask = 0x0001;
constexpr quint16 kFlagColor24 = 0x0018;
constexpr int kPerRow = 4;
constexpr int kHeaderSize = 28;

quint16 word(const char *p) { return qFromLittleEndian<quint16>(p); }
quint32 dword(const char *p) { return qFromLittleEndian<quint32>(p); }

// One bitmap file starting at `pos`; its size comes from its own file header.
bool readBitmap(const QByteArray &stream, int &pos, QImage &out)
{
    // 14 bytes is the length of a BMP file header. Once that many are known to remain, the size at
    // offset 2 can be read and the unsigned comparison below cannot wrap.
    if (stream.size() - pos < 14 || stream.at(pos) != 'B' || stream.at(pos + 1) != 'M')
        return false;
    const quint32 size = dword(stream.constData() + pos + 2);
    if (size < 54 || size > quint32(stream.size() - pos))
        return false;
    out = QImage::fromData(stream.mid(pos, int(size)), "BMP");
    // The position moves on even if decoding failed; Read gives up in that case and does not use
    // it again.
    pos += int(size);
    return !out.isNull();
}

// The BMP file header written here holds the file's size, which is how readBitmap finds where the
// next bitmap begins.
QByteArray bitmapFile(const QImage &image)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

} // namespace

bool Read(const QByteArray &stream, std::vector<QImage> &icons)
{
    if (stream.size() < kHeaderSize)
        return false;
    const char *h = stream.constData();
    if (word(h) != kMagic)
        return false;
    const int count = word(h + 4);
    const int cx = word(h + 10);
    const int cy = word(h + 12);
    const quint16 flags = word(h + 18);
    if (cx <= 0 || cy <= 0 || cx > 256 || cy > 256)
        return false;
    int pos = kHeaderSize;
    QImage images, mask;
    if (!readBitmap(stream, pos, images))
        return false;
    if ((flags & kFlagMask) && !readBitmap(stream, pos, mask))
        return false;
    // Rounds up: 5 icons need (5 + 3) / 4 = 2 rows.
    const int rows = (count + kPerRow - 1) / kPerRow;
    if (images.width() < kPerRow * cx || images.height() < rows * cy)
        return false;
    std::vector<QImage> out;
    for (int i = 0; i < count; ++i) {
        // Icon 5 of a 16 by 16 list is in column 1, row 1, so its cell starts at (16, 16).
        const QRect r((i % kPerRow) * cx, (i / kPerRow) * cy, cx, cy);
        QImage icon = images.copy(r).convertToFormat(QImage::Format_ARGB32);
        // A mask too small to cover this cell is passed over, and the icon keeps the pixels of the
        // colour bitmap.
        if (!mask.isNull() && mask.width() >= r.right() + 1 && mask.height() >= r.bottom() + 1) {
            const QImage m = mask.copy(r).convertToFormat(QImage::Format_RGB32);
            for (int y = 0; y < cy; ++y)
                for (int x = 0; x < cx; ++x)
                    if (qGray(m.pixel(x, y)) > 127)   // a set mask bit: background
                        icon.setPixel(x, y, 0);
        }
        out.push_back(icon);
    }
    // Handed over only when all cells are cut, so an earlier failure leaves the caller's icons as
    // they were.
    icons = std::move(out);
    return true;
}

QByteArray Write(const std::vector<QImage> &icons, int cx, int cy)
{
    const int count = int(icons.size());
    // At least one row, even for no icons: a QImage of height 0 is null and could not be saved as
    // a bitmap.
    const int rows = std::max(1, (count + kPerRow - 1) / kPerRow);
    QImage images(kPerRow * cx, rows * cy, QImage::Format_RGB888);
    images.fill(Qt::white);
    QImage mask(kPerRow * cx, rows * cy, QImage::Format_Mono);
    mask.setColorTable({qRgb(0, 0, 0), qRgb(255, 255, 255)});
    // Everything starts as background, so the cells left over in the last row stay transparent.
    mask.fill(1);
    for (int i = 0; i < count; ++i) {
        const QImage icon = icons[size_t(i)].scaled(cx, cy, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                                .convertToFormat(QImage::Format_ARGB32);
        const int x0 = (i % kPerRow) * cx, y0 = (i / kPerRow) * cy;
        for (int y = 0; y < cy; ++y)
            for (int x = 0; x < cx; ++x) {
                const QRgb p = icon.pixel(x, y);
                // The mask has one bit a pixel, so partial transparency is lost: alpha 127 becomes
                // background, 128 fully opaque.
                if (qAlpha(p) < 128)
                    continue;
                images.setPixel(x0 + x, y0 + y, qRgb(qRed(p), qGreen(p), qBlue(p)));
                mask.setPixel(x0 + x, y0 + y, 0);
            }
    }
    QByteArray header(kHeaderSize, '\0');
    char *h = header.data();
    qToLittleEndian<quint16>(kMagic, h);
    qToLittleEndian<quint16>(kVersion, h + 2);
    qToLittleEndian<quint16>(quint16(count), h + 4);
    // Counts the cells of the full rows, not the icons: 5 icons give 8.
    qToLittleEndian<quint16>(quint16(rows * kPerRow), h + 6);
    qToLittleEndian<quint16>(quint16(kPerRow), h + 8);
    qToLittleEndian<quint16>(quint16(cx), h + 10);
    qToLittleEndian<quint16>(quint16(cy), h + 12);
    qToLittleEndian<quint32>(0xFFFFFFFFu, h + 14);   // no background colour
    // The mask bit makes Read look for a second bitmap, so the mask has to be appended below.
    qToLittleEndian<quint16>(kFlagColor24 | kFlagMask, h + 18);
    for (int i = 0; i < 4; ++i)
        qToLittleEndian<qint16>(-1, h + 20 + 2 * i);   // no overlay images
    return header + bitmapFile(images) + bitmapFile(mask);
}

} // namespace imagelist
