/*
 * Recognises pictures by their first bytes, rewinding the stream before each test, and derives a
 * contrasting colour for a given one.
 */
#include "core/PimbrelMedia.h"

namespace core {

bool IsJPEGStream(QIODevice &stream)
{
    if (!stream.seek(0))
        return false;
    const QByteArray head = stream.read(12);
    // The name ends at byte 10, so 11 bytes are enough even though 12 are asked for.
    if (head.size() < 11)
        return false;
    const auto byte = [&](int i) { return static_cast<unsigned char>(head.at(i)); };
    if (byte(0) != 0xFF || byte(1) != 0xD8 || byte(2) != 0xFF)
        return false;
    // Bytes 4 and 5 are the length of the first segment; its name follows.
    const QByteArray name = head.mid(6, 5);
    if (byte(3) == 0xE0)
        return name == QByteArray("JFIF\0", 5);
    if (byte(3) == 0xE1)
        return name.toUpper() == QByteArray("EXIF\0", 5);
    return false;
}

bool IsPNGStream(QIODevice &stream)
{
    if (!stream.seek(0))
        return false;
    const QByteArray head = stream.read(4);
    return head.size() == 4 && head.mid(1).toUpper() == "PNG";
}

QColor ContrastColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    // 128 gives 255 and 129 gives 0, so mid grey (128, 128, 128) gets white.
    const auto flip = [](int c) { return c < 129 ? 255 : 0; };
    return QColor(flip(rgb.red()), flip(rgb.green()), flip(rgb.blue()));
}

} // namespace core
