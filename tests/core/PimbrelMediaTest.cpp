// Picture recognition in blob streams and the contrasting text colour of grid cells.
#include "core/PimbrelMedia.h"

#include <QBuffer>
#include <QImage>
#include <gtest/gtest.h>

using namespace core;

namespace {

// The picture is encoded in memory by Qt itself, so the tests need no sample files. The colour and
// size do not matter, only the first bytes.
QByteArray encoded(const char *format)
{
    QImage image(4, 4, QImage::Format_RGB32);
    image.fill(Qt::red);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The buffer holds a pointer to the bytes beside it, so bytes must be declared first and live as
// long as the buffer.
struct Stream {
    QByteArray bytes;
    QBuffer buffer{&bytes};
    explicit Stream(const QByteArray &b) : bytes(b) { buffer.open(QIODevice::ReadOnly); }
};

} // namespace

TEST(PimbrelMedia, RecognisesPictureStreams)
{
    const QByteArray png = encoded("PNG");
    const QByteArray jfif = encoded("JPEG"); // Qt writes a JFIF header
    // The length 6 is given because the text contains zero bytes, at which a plain C string would
    // end. Six bytes come before it, so the name starts at offset 6.
    const QByteArray exif = QByteArray::fromHex("FFD8FFE10010") + QByteArray("Exif\0\0", 6);
    const QByteArray exifUpper = QByteArray::fromHex("FFD8FFE10010") + QByteArray("EXIF\0\0", 6);
    const QByteArray lowerPng = QByteArray("\x89png\r\n", 6);
    // All as in a JFIF header except the byte after the name, which must be zero to be accepted.
    const QByteArray jfifNoZero = QByteArray::fromHex("FFD8FFE00010") + QByteArray("JFIFX\0", 6);

    const struct {
        const char *name;
        QByteArray bytes;
        bool jpeg, png;
    } cases[] = {
        {"png", png, false, true},         {"jfif", jfif, true, false},
        {"exif", exif, true, false},       {"EXIF", exifUpper, true, false},
        {"png lower", lowerPng, false, true}, {"jfif without zero", jfifNoZero, false, false},
        {"empty", QByteArray(), false, false}, {"short", QByteArray::fromHex("FFD8FF"), false, false},
    };
    for (const auto &c : cases) {
        Stream s(c.bytes);
        s.buffer.seek(s.bytes.size()); // the position does not matter: both read from the start
        EXPECT_EQ(IsJPEGStream(s.buffer), c.jpeg) << c.name;
        EXPECT_EQ(IsPNGStream(s.buffer), c.png) << c.name;
    }

    Stream p(png);
    IsPNGStream(p.buffer);
    // The position is not put back: four bytes were read for PNG, and twelve for JPEG below, up to
    // the end of the name field. A caller that loads the picture next must seek to the start.
    EXPECT_EQ(p.buffer.pos(), 4);
    Stream j(jfif);
    IsJPEGStream(j.buffer);
    EXPECT_EQ(j.buffer.pos(), 12);
}

TEST(PimbrelMedia, ContrastColor)
{
    EXPECT_EQ(ContrastColor(Qt::white), QColor(0, 0, 0));
    EXPECT_EQ(ContrastColor(QColor(0, 0, 128)), QColor(255, 255, 255));
    // A middle tone gets red instead of black or white.
    EXPECT_EQ(ContrastColor(QColor(128, 129, 200)), QColor(255, 0, 0));
    EXPECT_EQ(ContrastColor(QColor::fromHsv(0, 0, 0)), QColor(255, 255, 255)); // any colour spec
}
