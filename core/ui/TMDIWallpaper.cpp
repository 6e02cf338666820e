/*
 * Paints a picture, placed by mode, as the background of an MDI area. LoadPicture and ClearPicture
 * change the picture and call Apply, which has Render draw an image of the viewport's size and
 * sets it as the area's brush. An event filter on the viewport repeats this on each resize while a
 * picture is showing. Nothing watches Settings, so code that changes or loads them must call Apply
 * to show the result.
 */
#include "core/ui/TMDIWallpaper.h"

#include <QEvent>
#include <QMdiArea>
#include <QPainter>
#include <QSettings>

void WallpaperSettings::load(QSettings &s)
{
    s.beginGroup(QStringLiteral("Tapiz"));
    Zigzag = s.value(QStringLiteral("Tapiz_ZigZag"), false).toBool();
    TileHeight = s.value(QStringLiteral("Tapiz_TileHeight"), 1).toInt();
    TileWidth = s.value(QStringLiteral("Tapiz_TileWidth"), 1).toInt();
    Transparent = s.value(QStringLiteral("Tapiz_Transparent"), false).toBool();
    FitPictureSize = s.value(QStringLiteral("Tapiz_FitPictureSize"), false).toBool();
    AutoSizeTile = s.value(QStringLiteral("Tapiz_AutoSizeTile"), false).toBool();
    // Mode and Enabled keep their present value when the key is absent, whereas the settings above
    // fall back to fixed defaults.
    Mode = s.value(QStringLiteral("Tapiz_Mode"), Mode).toInt();
    Enabled = s.value(QStringLiteral("Tapiz_Enabled"), Enabled).toBool();
    s.endGroup();
}

void WallpaperSettings::save(QSettings &s) const
{
    s.beginGroup(QStringLiteral("Tapiz"));
    s.setValue(QStringLiteral("Tapiz_ZigZag"), Zigzag);
    s.setValue(QStringLiteral("Tapiz_TileHeight"), TileHeight);
    s.setValue(QStringLiteral("Tapiz_TileWidth"), TileWidth);
    s.setValue(QStringLiteral("Tapiz_Transparent"), Transparent);
    s.setValue(QStringLiteral("Tapiz_FitPictureSize"), FitPictureSize);
    s.setValue(QStringLiteral("Tapiz_AutoSizeTile"), AutoSizeTile);
    s.setValue(QStringLiteral("Tapiz_Mode"), Mode);
    s.setValue(QStringLiteral("Tapiz_Enabled"), Enabled);
    s.endGroup();
}

TMDIWallpaper::TMDIWallpaper(QMdiArea *area) : QObject(area), m_area(area)
{
    setObjectName(QStringLiteral("Tapiz"));
    // The viewport is watched, not the area itself, because Apply takes its size for the picture.
    area->viewport()->installEventFilter(this);
}

QStringList TMDIWallpaper::ModeNames()
{
    // The position in this list is the Mode number that Render switches on and that save stores,
    // so the order must not change.
    return {QStringLiteral("Mosaico"),          QStringLiteral("Centrado"),        QStringLiteral("Arriba Izquierda"),
            QStringLiteral("Estirado"),         QStringLiteral("Arriba Derecha"),  QStringLiteral("Abajo Izquierda"),
            QStringLiteral("Abajo Derecha"),    QStringLiteral("Arriba Centrado"), QStringLiteral("Izquierda Centrado"),
            QStringLiteral("Abajo Centrado"),   QStringLiteral("Derecha Centrado")};
}

bool TMDIWallpaper::LoadPicture(const QString &path)
{
    QImage img;
    if (!path.isEmpty())
        img.load(path);
    // A failed load leaves `img` null, which also removes the picture shown before.
    m_picture = img;
    Apply();
    return !m_picture.isNull();
}

void TMDIWallpaper::ClearPicture()
{
    m_picture = QImage();
    Apply();
}

QImage TMDIWallpaper::Render(const QSize &size) const
{
    // An empty size becomes 1 x 1, since a painter cannot work on a null image.
    QImage out(size.isValid() && !size.isEmpty() ? size : QSize(1, 1), QImage::Format_ARGB32_Premultiplied);
    out.fill(Qt::white);
    if (!Settings.Enabled || m_picture.isNull())
        return out;
    QPainter p(&out);
    QImage pic = m_picture;
    // The 32-bit format is needed for reading the scan lines as QRgb below. Only exact matches of
    // the key colour are cleared, and the white fill shows through there.
    if (Settings.Transparent) {
        // The picture's top-left colour counts as see-through.
        pic = pic.convertToFormat(QImage::Format_ARGB32);
        const QRgb key = pic.pixel(0, 0);
        for (int y = 0; y < pic.height(); ++y) {
            auto *line = reinterpret_cast<QRgb *>(pic.scanLine(y));
            for (int x = 0; x < pic.width(); ++x)
                if (line[x] == key)
                    line[x] = qRgba(0, 0, 0, 0);
        }
    }
    const int W = out.width(), H = out.height();
    QSize ps = pic.size();
    // Grows or shrinks the picture to fit with its proportions kept: 200 x 100 in an 800 x 600
    // area becomes 800 x 400. Mode 3 is left out because it fills the whole area anyway.
    if (Settings.FitPictureSize && Settings.Mode != 3)
        ps = pic.size().scaled(out.size(), Qt::KeepAspectRatio);
    switch (Settings.Mode) {
    case 0: {   // tiled
        QSize tile = ps;
        if (Settings.AutoSizeTile && Settings.TileWidth > 0 && Settings.TileHeight > 0)
            tile = QSize(Settings.TileWidth, Settings.TileHeight);
        const QImage t = pic.scaled(tile);
        for (int y = 0, row = 0; y < H; y += tile.height(), ++row) {
            // Odd rows start half a tile to the left, so a 100-pixel tile is drawn at -50, 50, 150
            // and no gap opens at the left edge.
            const int shift = Settings.Zigzag && (row % 2) ? tile.width() / 2 : 0;
            for (int x = -shift; x < W; x += tile.width())
                p.drawImage(x, y, t);
        }
        break;
    }
    case 3:
        p.drawImage(QRect(0, 0, W, H), pic);
        break;
    default: {
        // Starts centred, and each mode below replaces only the coordinates it moves; mode 1 and
        // unknown numbers stay centred. A picture wider than the area gets a negative x and is cut
        // equally on both sides.
        int x = (W - ps.width()) / 2, y = (H - ps.height()) / 2;
        switch (Settings.Mode) {
        case 2: x = 0; y = 0; break;
        case 4: x = W - ps.width(); y = 0; break;
        case 5: x = 0; y = H - ps.height(); break;
        case 6: x = W - ps.width(); y = H - ps.height(); break;
        case 7: y = 0; break;
        case 8: x = 0; break;
        case 9: y = H - ps.height(); break;
        case 10: x = W - ps.width(); break;
        default: break;
        }
        p.drawImage(QRect(QPoint(x, y), ps), pic);
    }
    }
    return out;
}

void TMDIWallpaper::Apply()
{
    // The area is held by a QPointer, which turns null once the area is destroyed.
    if (!m_area)
        return;
    if (!Settings.Enabled || m_picture.isNull()) {
        m_area->setBackground(Qt::white);
        return;
    }
    // The image is as large as the viewport, so the brush does not repeat within it.
    m_area->setBackground(QBrush(Render(m_area->viewport()->size())));
}

bool TMDIWallpaper::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::Resize && Settings.Enabled && !m_picture.isNull())
        Apply();
    // The event is passed on, so the viewport still handles its own resize.
    return QObject::eventFilter(watched, event);
}
