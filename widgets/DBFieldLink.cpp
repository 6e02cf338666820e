#include "widgets/DBFieldLink.h"

#include "widgets/WindowAccess.h"

#include "widgets/MessageBox.h"

#include <QTimer>
#include <QWidget>

void ShowCurrentDataError()
{
    try {
        throw;
    } catch (const data::AbortError &) {
        // The rule has told the user already.
    } catch (const data::DataError &e) {
        MessageBox::DataError(e.message());
    } catch (const std::exception &e) {
        MessageBox::Error(QString::fromUtf8(e.what()));
    }
}

bool RunDataAction(const std::function<void()> &op)
{
    try {
        op();
        return true;
    } catch (...) {
        ShowCurrentDataError();
        return false;
    }
}

DBFieldLink::DBFieldLink(QWidget *control, std::function<void()> refresh, std::function<void()> writePending)
    : QObject(control), m_control(control), m_refresh(std::move(refresh)), m_write(std::move(writePending))
{
}

DBFieldLink::~DBFieldLink()
{
    if (m_ds && m_updaterId)
        m_ds->removeRecordUpdater(m_updaterId);
}

void DBFieldLink::SetDataSource(data::Dataset *ds)
{
    if (m_ds == ds)
        return;
    if (m_connection)
        disconnect(m_connection);
    if (m_ds && m_updaterId)
        m_ds->removeRecordUpdater(m_updaterId);
    m_updaterId = 0;
    m_ds = ds;
    m_pending = false;
    if (ds) {
        m_connection = connect(ds, &data::Dataset::changed, this, &DBFieldLink::onChanged);
        m_updaterId = ds->addRecordUpdater([this] { writeForPost(); });
    }
    Refresh();
}

void DBFieldLink::SetDataField(const QString &name)
{
    m_fieldName = name;
    m_pending = false;
    Refresh();
}

data::Field *DBFieldLink::Field() const
{
    if (!m_ds || !m_ds->active() || m_fieldName.isEmpty())
        return nullptr;
    return m_ds->findField(m_fieldName);
}

bool DBFieldLink::ReadOnly() const
{
    data::Field *f = Field();
    if (m_readOnly || !f || f->readOnly() || (m_ds->readOnly() && !f->isCalculated()))
        return true;
    // A table of the firm's data in a window whose user may only look (an in-memory table
    // holds the window's own choices, open to him).
    return m_ds->store() && !m_ds->store()->filePath().isEmpty() && !widgets::Allows(m_control, data::Operacion::Modificar);
}

bool DBFieldLink::BeginEdit()
{
    if (!m_ds || !Field() || ReadOnly())
        return false;
    if (m_ds->editing())
        return true;
    if (RunDataAction([this] { m_ds->edit(); }))
        return true;
    Refresh();
    return false;
}

bool DBFieldLink::UserTyped()
{
    if (m_pending)
        return true;
    // Pending first: the dataset's change of state must not put the field's text back over
    // what is being typed.
    m_pending = true;
    if (BeginEdit())
        return true;
    Refresh();
    return false;
}

bool DBFieldLink::Commit()
{
    if (!m_pending)
        return true;
    if (!Field() || !m_ds->editing()) {
        m_pending = false;
        return true;
    }
    if (m_refusalTold)
        return false;
    try {
        m_write();
        m_pending = false;
        Refresh();
        return true;
    } catch (...) {
        ShowCurrentDataError();
        m_refusalTold = true;
        QTimer::singleShot(0, this, [this] { m_refusalTold = false; });
        return false;
    }
}

void DBFieldLink::writeForPost()
{
    // Before a post: the error travels to whoever posts (the post stops there).
    if (!m_pending || !Field() || !m_ds->editing())
        return;
    m_write();
    m_pending = false;
}

void DBFieldLink::Refresh()
{
    if (m_refreshing)
        return;
    m_refreshing = true;
    m_pending = false;
    m_refresh();
    m_refreshing = false;
}

void DBFieldLink::onChanged(data::Dataset::Change change)
{
    // Our own write comes back as a Record change: the control shows the stored text.
    if (m_pending && change == data::Dataset::Change::Record)
        return;
    if (m_pending && change == data::Dataset::Change::State && m_ds && m_ds->editing())
        return;
    Refresh();
}
