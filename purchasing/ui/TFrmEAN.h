#pragma once
// "Código EAN [...]": a material's EAN code drawn as the EAN-13 symbol a scanner reads, with
// the report engine's own drawing (the stored digits unchanged).

#include <QDialog>

class QPushButton;

class TFrmEAN : public QDialog {
    Q_OBJECT
public:
    explicit TFrmEAN(const QString &codigo, QWidget *parent = nullptr);
    QWidget *Imagen = nullptr;
    QPushButton *AceptarBtn = nullptr;
};

namespace purchasing {
// Shows `codigo` as its bar code, modally; any text that is not 13 digits is told instead
// (no bars are drawn for it). False when it was refused.
bool MuestraEAN(const QString &codigo, QWidget *parent = nullptr);
} // namespace purchasing
