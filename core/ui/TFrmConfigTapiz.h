#pragma once
// "Configuración del Tapiz del Programa": the wallpaper's settings. Every change applies to
// the wallpaper at once; "Aceptar" applies every control once more, "Cancelar" undoes
// nothing. The dialog remembers the picture chosen with "&Examinar..." and whether the
// picture was removed with "&Borrar".

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class TMDIWallpaper;

class TFrmConfigTapiz : public QDialog {
    Q_OBJECT
public:
    TFrmConfigTapiz(TMDIWallpaper &tapiz, const QString &rutaTapiz, QWidget *parent = nullptr);

    QComboBox *ModeCombo = nullptr;
    QLabel *FPicture = nullptr;
    QPushButton *BorrarBtn = nullptr;
    QCheckBox *ZigZagChk = nullptr, *Transparentchk = nullptr, *EnabledChk = nullptr, *GrayMappedChk = nullptr,
              *AutoSizeTileChk = nullptr, *FitPictureSizechk = nullptr;
    QSpinBox *TileWidthEdt = nullptr, *TileHeightEdt = nullptr;
    QPushButton *BuscarBtn = nullptr, *AceptarBtn = nullptr, *CancelarBtn = nullptr;

    // The path chosen with "&Examinar..." (empty: none chosen) and whether "&Borrar" ran.
    QString ChosenPath() const { return m_chosen; }
    bool Removed() const { return m_removed; }

    // "&Examinar..." with the file already chosen (the button asks the file dialog first).
    void LoadChosen(const QString &path);
    void BorrarClick();
    void AplicarTodo();

private:
    void showPreview(const QImage &img);

    TMDIWallpaper &m_tapiz;
    QString m_chosen;
    bool m_removed = false;
};
