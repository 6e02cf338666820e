#pragma once
// The tie between a data-aware control and one field of a dataset.
//
// The control is told to show the field again whenever the dataset moves, changes row
// values, changes state or is reopened. When the user types, the control calls BeginEdit()
// (the dataset goes into edit state, as on the first key press) and keeps the text as
// pending; the pending text is written through the field when the control is left and,
// in any case, before the dataset posts (so a Save button that never takes the focus still
// posts what was typed). A refused value is shown and the control keeps it for correction.

#include "data/Dataset.h"

#include <QObject>
#include <QPointer>
#include <functional>

class QWidget;

// Runs a dataset operation for a control: a silent Abort shows nothing, other errors are
// shown in a message box. False when the operation failed.
bool RunDataAction(const std::function<void()> &op);
// Shows the error of the exception being handled (inside a catch block).
void ShowCurrentDataError();

class DBFieldLink : public QObject {
    Q_OBJECT
public:
    // `refresh` shows the field's current value in the control; `writePending` writes the
    // control's pending text through the field (it may throw to refuse it).
    DBFieldLink(QWidget *control, std::function<void()> refresh, std::function<void()> writePending);
    ~DBFieldLink() override;

    void SetDataSource(data::Dataset *ds);
    data::Dataset *DataSource() const { return m_ds; }
    void SetDataField(const QString &name);
    QString DataField() const { return m_fieldName; }
    // The bound field, or nullptr when unbound or closed.
    data::Field *Field() const;

    // The control (or its owner) is read-only, or the field or dataset is.
    bool ReadOnly() const;
    void SetReadOnly(bool on) { m_readOnly = on; }

    // Puts the dataset in edit state (insert on an empty one); false when it refused.
    bool BeginEdit();
    // The user typed into the control: the text is pending and the dataset goes into edit
    // state (the control shows the field again when the dataset refuses).
    bool UserTyped();
    // Text typed and not yet written.
    bool Pending() const { return m_pending; }
    void SetPending(bool on) { m_pending = on; }
    // Writes the pending text; on refusal shows the error and returns false. A refusal is told
    // once: a second commit of the same text within the same event (the box's own leave and a
    // window's hook on it) refuses without telling again.
    bool Commit();
    // Shows the field again (dropping any pending text).
    void Refresh();

private:
    void onChanged(data::Dataset::Change change);
    void writeForPost();

    QWidget *m_control;
    std::function<void()> m_refresh;
    std::function<void()> m_write;
    QPointer<data::Dataset> m_ds;
    QString m_fieldName;
    QMetaObject::Connection m_connection;
    int m_updaterId = 0;
    bool m_pending = false;
    bool m_readOnly = false;
    bool m_refreshing = false;
    bool m_refusalTold = false;
};
