#pragma once
// BarraEstado, the main window's status bar: five panels of widths 125, 350, 100, 50 and
// 100. Panel 0 shows the server kind ("Conn=LOCAL" / "Conn=REMOTA") and panel 1 the general
// database's folder, each after its icon; panel 2 the program date or the editing state of
// the active window's data; panel 3 the current user; panel 4 stays empty. A double click
// anywhere on the bar asks for a change of user.

#include <QStatusBar>

class QLabel;
namespace data {
class Dataset;
}

class TBarraEstado : public QStatusBar {
    Q_OBJECT
public:
    static constexpr int PanelCount = 5;
    explicit TBarraEstado(QWidget *parent = nullptr);

    QString PanelText(int panel) const;
    void SetPanelText(int panel, const QString &text);
    // Panels 0 and 1: the icon and the text.
    void SetPanelIcon(int panel, const QIcon &icon);
    QLabel *Panel(int panel) const { return m_text[panel]; }

signals:
    void doubleClicked();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *e) override;

private:
    QLabel *m_icon[PanelCount] = {};
    QLabel *m_text[PanelCount] = {};
};

// Writes the editing state of `Source` into panel 2 of `Bar` ("Edición", "Inserción" or
// empty); nothing when there is no bar.
void MuestraEstado(TBarraEstado *Bar, const data::Dataset *Source);
