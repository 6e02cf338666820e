#pragma once
// Pictures kept in blob fields and colours of grid cells.

#include <QColor>
#include <QIODevice>

namespace core {

// True when the stream starts with a JPEG of the JFIF or Exif kind. Reads the first 12
// bytes from the start and leaves the position after them.
bool IsJPEGStream(QIODevice &stream);
// True when bytes 2 to 4 read "PNG" in any case. Leaves the position after byte 4.
bool IsPNGStream(QIODevice &stream);

// White or black per component, for text over a cell of `color`: a component below 129
// becomes 255, any other 0.
QColor ContrastColor(const QColor &color);

} // namespace core
