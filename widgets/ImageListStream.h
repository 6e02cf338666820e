#pragma once
// The image-list stream in which window resources keep a list of equal-sized icons: a 28-byte
// header ("IL", version, counts, icon size, flags), then the icons as one bitmap file, four
// icons a row, and, for lists with a mask, a one-bit mask bitmap of the same layout whose set
// bits are transparent.

#include <QByteArray>
#include <QImage>
#include <vector>

namespace imagelist {

// The icons of a stream, `cx` by `cy` each; false (and `icons` untouched) when the stream is
// not an image list or is cut short.
bool Read(const QByteArray &stream, std::vector<QImage> &icons);

// A stream of `icons`, each scaled to `cx` by `cy`, with a mask made from their transparency.
QByteArray Write(const std::vector<QImage> &icons, int cx, int cy);

} // namespace imagelist
