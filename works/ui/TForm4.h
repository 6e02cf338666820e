#pragma once
// "Lista de DataModules Activos": the live data modules other than the general one, each with
// its owner, and the works the register stands on.

#include "core/ui/TMdiChild.h"

#include <QPointer>

class QLabel;
class QListWidget;
class QPushButton;

class TForm4 : public TMdiChild {
    Q_OBJECT
public:
    explicit TForm4(QWidget *parent = nullptr);
    ~TForm4() override;

    QListWidget *ListBox1 = nullptr;
    QPushButton *RefreshBtn = nullptr;
    QPushButton *CerrarBtn = nullptr;
    QLabel *ObraActivaLbl = nullptr;

    // Fills the list: a header line, then "<module> / <owner>" for each module.
    void RefreshBtnClick();
};

extern QPointer<TForm4> Form4;
