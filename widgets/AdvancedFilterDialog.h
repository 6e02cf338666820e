#pragma once
// The "&Avanzada" of a look-up dialog: a value per text field of the looked-up table, and how
// each value must match ("En cualquier parte", "Al principio", "Exacta"), capitals or not. The
// rows offered are those that match every value given. The filter is an expression of the
// table's language built with quoted literals, so what the user types never changes its form.

#include <QDialog>
#include <QHash>
#include <QList>
#include <QString>

class QComboBox;
class QPushButton;
class QTableWidget;

namespace data {
class Dataset;
}

class AdvancedFilterDialog : public QDialog {
    Q_OBJECT
public:
    enum class Coincidencia { CualquierParte, Principio, Exacta };

    // The text fields of `ds` (those of `primeros` first, in that order), each with the value
    // of `valores` for its name; `caption` is the window's title.
    AdvancedFilterDialog(const QString &caption, data::Dataset &ds, const QStringList &primeros,
                         const QHash<QString, QString> &valores, Coincidencia coincidencia, QWidget *parent = nullptr);

    QTableWidget *CamposGrd = nullptr;
    QComboBox *CoincidenciaCombo = nullptr;
    QPushButton *AceptarBtn = nullptr, *CancelarBtn = nullptr, *LimpiarBtn = nullptr;

    // The values typed, by field name (empty ones left out).
    QHash<QString, QString> Valores() const;
    Coincidencia ModoCoincidencia() const;
    // Sets the value of field `campo` (false when the dialog has no such field).
    bool PonValor(const QString &campo, const QString &valor);

    // The condition for `valores` matched as `coincidencia`, without regard to capitals; empty
    // when no value is given.
    static QString Expresion(const QHash<QString, QString> &valores, Coincidencia coincidencia);
};
