/*
 * Edits the settings of the wallpaper object it is given, with the wallpaper itself as live
 * preview. The constructor fills the controls first and connects their signals afterwards, so
 * opening the dialog does not write to the wallpaper. After that a change of mode or of a
 * connected tick box writes its field and calls Apply. The two tile sizes have no signal of their
 * own: they travel with the auto-size box or with AplicarTodo. The chosen path and the removal
 * flag are left for the caller to read.
 */
#include "core/ui/TFrmConfigTapiz.h"

#include "core/ui/TMDIWallpaper.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

// The wallpaper is held by reference and must outlive the dialog, whose handlers write to it
// directly.
TFrmConfigTapiz::TFrmConfigTapiz(TMDIWallpaper &tapiz, const QString &rutaTapiz, QWidget *parent)
    : QDialog(parent), m_tapiz(tapiz)
{
    setObjectName(QStringLiteral("FrmConfigTapiz"));
    setWindowTitle(QStringLiteral("Configuración del Tapiz del Programa"));
    auto *main = new QVBoxLayout(this);

    auto *tapizGrp = new QGroupBox(QStringLiteral(" Tapiz del Programa "), this);
    auto *tapizLay = new QVBoxLayout(tapizGrp);
    auto *modeRow = new QHBoxLayout;
    ModeCombo = new QComboBox(tapizGrp);
    ModeCombo->addItems(TMDIWallpaper::ModeNames());
    auto *modeLbl = new QLabel(QStringLiteral("&Mostrar:"), tapizGrp);
    modeLbl->setBuddy(ModeCombo);
    modeRow->addWidget(modeLbl);
    modeRow->addWidget(ModeCombo, 1);
    tapizLay->addLayout(modeRow);
    FPicture = new QLabel(tapizGrp);
    FPicture->setFrameShape(QFrame::Panel);
    FPicture->setFrameShadow(QFrame::Sunken);
    FPicture->setMinimumSize(200, 120);
    FPicture->setAlignment(Qt::AlignCenter);
    tapizLay->addWidget(FPicture, 1);
    auto *picRow = new QHBoxLayout;
    BuscarBtn = new QPushButton(QStringLiteral("&Examinar..."), tapizGrp);
    BorrarBtn = new QPushButton(QStringLiteral("&Borrar"), tapizGrp);
    picRow->addWidget(BuscarBtn);
    picRow->addWidget(BorrarBtn);
    tapizLay->addLayout(picRow);
    main->addWidget(tapizGrp);

    auto *optGrp = new QGroupBox(QStringLiteral(" Opciones "), this);
    auto *optLay = new QVBoxLayout(optGrp);
    ZigZagChk = new QCheckBox(QStringLiteral("&Zig Zag"), optGrp);
    Transparentchk = new QCheckBox(QStringLiteral("&Transparente"), optGrp);
    EnabledChk = new QCheckBox(QStringLiteral("&Activado"), optGrp);
    GrayMappedChk = new QCheckBox(QStringLiteral("Mapa de &Grises"), optGrp);
    GrayMappedChk->setEnabled(false);
    AutoSizeTileChk = new QCheckBox(QStringLiteral("&AutoTamaño"), optGrp);
    FitPictureSizechk = new QCheckBox(QStringLiteral("A&justar Tamaño"), optGrp);
    for (QCheckBox *c : {ZigZagChk, Transparentchk, EnabledChk, GrayMappedChk, AutoSizeTileChk, FitPictureSizechk})
        optLay->addWidget(c);
    main->addWidget(optGrp);

    auto *adjGrp = new QGroupBox(QStringLiteral(" Ajustes "), this);
    auto *adjLay = new QFormLayout(adjGrp);
    TileWidthEdt = new QSpinBox(adjGrp);
    TileHeightEdt = new QSpinBox(adjGrp);
    // The range is set before the stored sizes go in, so a value outside it is clamped: a stored 8
    // shows as 16, and AplicarTodo then writes 16.
    for (QSpinBox *s : {TileWidthEdt, TileHeightEdt})
        s->setRange(16, 1000);
    adjLay->addRow(QStringLiteral("A&ncho"), TileWidthEdt);
    adjLay->addRow(QStringLiteral("A&lto"), TileHeightEdt);
    main->addWidget(adjGrp);

    auto *buttons = new QDialogButtonBox(this);
    AceptarBtn = buttons->addButton(QStringLiteral("Aceptar"), QDialogButtonBox::AcceptRole);
    CancelarBtn = buttons->addButton(QStringLiteral("Cancelar"), QDialogButtonBox::RejectRole);
    AceptarBtn->setDefault(true);
    main->addWidget(buttons);

    // The controls take the wallpaper's current settings.
    const WallpaperSettings &s = tapiz.Settings;
    // Mode is a plain index into ModeNames(), so the order of that list is what gives the stored
    // number its meaning.
    ModeCombo->setCurrentIndex(s.Mode);
    ZigZagChk->setChecked(s.Zigzag);
    Transparentchk->setChecked(s.Transparent);
    EnabledChk->setChecked(s.Enabled);
    AutoSizeTileChk->setChecked(s.AutoSizeTile);
    FitPictureSizechk->setChecked(s.FitPictureSize);
    TileWidthEdt->setValue(s.TileWidth);
    TileHeightEdt->setValue(s.TileHeight);
    if (!rutaTapiz.isEmpty())
        showPreview(QImage(rutaTapiz));

    connect(ModeCombo, &QComboBox::currentIndexChanged, this, [this](int i) {
        m_tapiz.Settings.Mode = i;
        m_tapiz.Apply();
    });
    // The pointer to member lets one handler serve four boxes; each connection keeps its own
    // field.
    auto toggle = [this](QCheckBox *c, bool WallpaperSettings::*field) {
        connect(c, &QCheckBox::toggled, this, [this, field](bool on) {
            m_tapiz.Settings.*field = on;
            m_tapiz.Apply();
        });
    };
    toggle(EnabledChk, &WallpaperSettings::Enabled);
    toggle(Transparentchk, &WallpaperSettings::Transparent);
    toggle(FitPictureSizechk, &WallpaperSettings::FitPictureSize);
    toggle(ZigZagChk, &WallpaperSettings::Zigzag);
    // The sizes go along with the tick because changing a spin box alone does not reach the
    // wallpaper.
    connect(AutoSizeTileChk, &QCheckBox::toggled, this, [this](bool on) {
        m_tapiz.Settings.AutoSizeTile = on;
        m_tapiz.Settings.TileWidth = TileWidthEdt->value();
        m_tapiz.Settings.TileHeight = TileHeightEdt->value();
        m_tapiz.Apply();
    });
    connect(BuscarBtn, &QPushButton::clicked, this, [this] {
        const QString path = QFileDialog::getOpenFileName(
            this, QStringLiteral("Seleccione el Tapiz del Programa"), QString(),
            QStringLiteral("Bitmaps (*.bmp);;Todos los archivos (*.*)"));
        // An empty path means the file dialog was cancelled, and picture and settings stay as they
        // are.
        if (!path.isEmpty())
            LoadChosen(path);
    });
    connect(BorrarBtn, &QPushButton::clicked, this, &TFrmConfigTapiz::BorrarClick);
    connect(AceptarBtn, &QPushButton::clicked, this, [this] {
        AplicarTodo();
        accept();
    });
    connect(CancelarBtn, &QPushButton::clicked, this, &QDialog::reject);
}

// The picture is scaled to fit the label's minimum of 200 by 120 with its proportions kept: 800 by
// 600 becomes 160 by 120. An unreadable picture clears the label.
void TFrmConfigTapiz::showPreview(const QImage &img)
{
    if (img.isNull())
        FPicture->clear();
    else
        FPicture->setPixmap(QPixmap::fromImage(img.scaled(FPicture->minimumSize(), Qt::KeepAspectRatio)));
}

void TFrmConfigTapiz::LoadChosen(const QString &path)
{
    const QImage img(path);
    showPreview(img);
    // The wallpaper and m_chosen take the path even when the preview could not read the image;
    // only the tile sizes depend on a readable one.
    m_tapiz.LoadPicture(path);
    m_chosen = path;
    if (!img.isNull()) {
        // The picture's own size becomes the smallest tile allowed. Qt raises the maximum when the
        // minimum passes it, so a width of 1280 is accepted despite the earlier limit of 1000.
        TileWidthEdt->setMinimum(img.width());
        TileWidthEdt->setValue(img.width());
        TileHeightEdt->setMinimum(img.height());
        TileHeightEdt->setValue(img.height());
    }
}

void TFrmConfigTapiz::BorrarClick()
{
    FPicture->clear();
    m_tapiz.ClearPicture();
    m_chosen.clear();
    // The flag stays set for the rest of the dialog's life, even if a picture is chosen later;
    // ChosenPath() is then no longer empty.
    m_removed = true;
}

// All the fields are filled before the single Apply, so the wallpaper sees one complete set of
// values, including tile sizes changed since the last tick.
void TFrmConfigTapiz::AplicarTodo()
{
    WallpaperSettings &s = m_tapiz.Settings;
    s.Enabled = EnabledChk->isChecked();
    s.Transparent = Transparentchk->isChecked();
    s.FitPictureSize = FitPictureSizechk->isChecked();
    s.AutoSizeTile = AutoSizeTileChk->isChecked();
    s.TileWidth = TileWidthEdt->value();
    s.TileHeight = TileHeightEdt->value();
    s.Zigzag = ZigZagChk->isChecked();
    s.Mode = ModeCombo->currentIndex();
    m_tapiz.Apply();
}
