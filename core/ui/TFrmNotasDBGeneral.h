#pragma once
// "Notas ": the memo dialog for the notes field of any record. The caller binds DBMemo1 to
// its dataset and memo field, sets the caption and shows it modally; "&Aceptar" and
// "&Cancelar" only close it, and the caller posts or cancels according to the result.

#include <QDialog>

class DBMemo;
class QPushButton;

class TFrmNotasDBGeneral : public QDialog {
    Q_OBJECT
public:
    explicit TFrmNotasDBGeneral(QWidget *parent = nullptr);

    DBMemo *DBMemo1 = nullptr;
    QPushButton *AceptarBtn = nullptr;
    QPushButton *CancelBtn = nullptr;
};
