#pragma once
// Tapiz: the picture painted behind the main window's child windows. Modes as the settings
// dialog offers them: 0 "Mosaico" (tiled), 1 "Centrado", 2 "Arriba Izquierda", 3 "Estirado",
// 4 "Arriba Derecha", 5 "Abajo Izquierda", 6 "Abajo Derecha", 7 "Arriba Centrado",
// 8 "Izquierda Centrado", 9 "Abajo Centrado", 10 "Derecha Centrado".
//
// Its settings are kept in the program's settings store (organisation "Bravonetta", the
// store named after the program title), group "Tapiz", under the keys of the older
// initialisation file: Picture, Tapiz_ZigZag, Tapiz_TileHeight, Tapiz_TileWidth,
// Tapiz_Transparent, Tapiz_FitPictureSize, Tapiz_AutoSizeTile, Tapiz_Mode, and Tapiz_Enabled.

#include <QImage>
#include <QObject>
#include <QPointer>
#include <QString>

class QMdiArea;
class QSettings;

struct WallpaperSettings {
    bool Enabled = false;
    bool Transparent = false;
    bool FitPictureSize = false;
    bool AutoSizeTile = false;
    int TileWidth = 1;
    int TileHeight = 1;
    bool Zigzag = false;
    int Mode = 1;   // centred

    void load(QSettings &s);
    void save(QSettings &s) const;
};

class TMDIWallpaper : public QObject {
    Q_OBJECT
public:
    explicit TMDIWallpaper(QMdiArea *area);

    WallpaperSettings Settings;
    // Loads the picture of `path`; empty or unreadable: no picture. Returns whether one loaded.
    bool LoadPicture(const QString &path);
    void ClearPicture();
    const QImage &Picture() const { return m_picture; }
    // Paints the area's background again from the settings and the picture.
    void Apply();
    // The background as painted for a viewport of `size` (tests look at it).
    QImage Render(const QSize &size) const;

    static QStringList ModeNames();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    QPointer<QMdiArea> m_area;
    QImage m_picture;
};
