#pragma once
// Field-to-control bindings of a data-entry window, declared once instead of hand-written
// load and store code:
//
//     m_form = new FormBinding(m_dm.Usuarios, this);
//     m_form->bind(QStringLiteral("NOMBRE"), NombreEdt)
//           .bind(QStringLiteral("IMPRIMIR"), ImprimirChk)
//           .bind(QStringLiteral("TIPO"), TipoUsuarioCombo);   // by item data, else by text
//
// The controls show the dataset's current row whenever it moves, reopens, changes state or
// its row's values change (blank on an empty dataset that is not inserting). A control the
// user changes is dirty: the dataset goes into edit state then, and the dirty values are
// written through their fields (OnSetText and OnValidate run) before the dataset posts,
// whoever posts it. Store() writes them at once. Cancel and a move show the row again and
// clear the dirty marks.
//
// Plain Qt controls take part (QLineEdit, QCheckBox, QComboBox, QDateEdit, QPlainTextEdit,
// QSpinBox, QDoubleSpinBox); any other pair is bound with its own load and store.

#include "data/Dataset.h"

#include <QObject>
#include <QPointer>
#include <functional>
#include <vector>

class QCheckBox;
class QComboBox;
class QDateEdit;
class QDoubleSpinBox;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class QWidget;

class FormBinding : public QObject {
    Q_OBJECT
public:
    explicit FormBinding(data::Dataset *ds, QObject *parent = nullptr);
    ~FormBinding() override;

    FormBinding &bind(const QString &field, QLineEdit *edit);
    FormBinding &bind(const QString &field, QCheckBox *check);
    FormBinding &bind(const QString &field, QComboBox *combo);
    FormBinding &bind(const QString &field, QDateEdit *date);
    FormBinding &bind(const QString &field, QPlainTextEdit *memo);
    FormBinding &bind(const QString &field, QSpinBox *spin);
    FormBinding &bind(const QString &field, QDoubleSpinBox *spin);
    // Any control: `load` shows the field (null: the empty row), `store` writes the control's
    // value through the field; the control calls Touched(control) when the user changes it.
    FormBinding &bind(const QString &field, QWidget *control, std::function<void(const data::Field *)> load,
                      std::function<void(data::Field &)> store);

    data::Dataset *DataSource() const { return m_ds; }
    // Shows the current row in every control and clears the dirty marks.
    void Load();
    // Writes the dirty controls through their fields (the dataset goes into edit state); a
    // refused value is raised and that control stays dirty.
    void Store();
    bool Dirty() const;
    bool Dirty(QWidget *control) const;
    // The user changed `control`: it is dirty and the dataset goes into edit state.
    void Touched(QWidget *control);
    // Loading in progress (the controls' change signals are the program's, not the user's).
    bool Loading() const { return m_loading; }

signals:
    void dirtyChanged(bool dirty);
    // After every Load (a window refreshes what depends on the row: enabled states...).
    void loaded();

private:
    struct Binding {
        QString field;
        QPointer<QWidget> control;
        std::function<void(const data::Field *)> load;
        std::function<void(data::Field &)> store;
        bool dirty = false;
    };
    Binding *find(QWidget *control);
    void onChanged(data::Dataset::Change change);
    data::Field *field(const Binding &b) const;

    QPointer<data::Dataset> m_ds;
    std::vector<Binding> m_bindings;
    int m_updaterId = 0;
    bool m_loading = false;
    bool m_storing = false;
};
