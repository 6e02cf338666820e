#include "widgets/WindowPrompt.h"

#include "widgets/TFrmProgress.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QProgressBar>

namespace {

QMessageBox::Icon iconFor(data::MessageKind kind)
{
    switch (kind) {
    case data::MessageKind::Question:
        return QMessageBox::Question;
    case data::MessageKind::Information:
        return QMessageBox::Information;
    case data::MessageKind::Warning:
        return QMessageBox::Warning;
    case data::MessageKind::Error:
        return QMessageBox::Critical;
    }
    return QMessageBox::NoIcon;
}

class WindowProgress : public data::Progress {
public:
    WindowProgress(const QString &title, int maximum)
    {
        m_form.setWindowTitle(title);
        m_form.ProgressBar1->setMaximum(maximum);
        m_form.show();
        QApplication::processEvents();
    }
    void setMaximum(int maximum) override { m_form.ProgressBar1->setMaximum(maximum); }
    void setPosition(int position) override
    {
        m_position = position;
        m_form.ProgressBar1->setValue(position);
        QApplication::processEvents();
    }
    void setText(const QString &text) override
    {
        m_form.LineaDetalleLbl->setText(text);
        QApplication::processEvents();
    }
    bool cancelled() override
    {
        QApplication::processEvents();
        return m_form.Cancelled();
    }

private:
    TFrmProgress m_form;
};

} // namespace

data::Answer WindowPrompt::message(data::MessageKind kind, const QString &caption, const QString &text,
                                   data::Buttons buttons)
{
    QMessageBox::StandardButtons std = QMessageBox::Ok;
    switch (buttons) {
    case data::Buttons::Ok:
        std = QMessageBox::Ok;
        break;
    case data::Buttons::OkCancel:
        std = QMessageBox::Ok | QMessageBox::Cancel;
        break;
    case data::Buttons::YesNo:
        std = QMessageBox::Yes | QMessageBox::No;
        break;
    case data::Buttons::YesNoCancel:
        std = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
        break;
    }
    // An hourglass left by a long job must not hide the question.
    const bool busy = QApplication::overrideCursor() != nullptr;
    if (busy)
        QApplication::setOverrideCursor(Qt::ArrowCursor);
    QMessageBox box(iconFor(kind), caption, text, std, QApplication::activeWindow());
    box.setWindowModality(Qt::ApplicationModal);
    const struct {
        QMessageBox::StandardButton b;
        const char *text;
    } texts[] = {{QMessageBox::Yes, "&Sí"}, {QMessageBox::No, "&No"}, {QMessageBox::Ok, "&Aceptar"},
                 {QMessageBox::Cancel, "&Cancelar"}};
    for (const auto &t : texts)
        if (QAbstractButton *btn = box.button(t.b))
            btn->setText(QString::fromUtf8(t.text));
    const int result = box.exec();
    if (busy)
        QApplication::restoreOverrideCursor();
    switch (result) {
    case QMessageBox::Yes:
        return data::Answer::Yes;
    case QMessageBox::No:
        return data::Answer::No;
    case QMessageBox::Ok:
        return data::Answer::Ok;
    default:
        return data::Answer::Cancel;
    }
}

std::unique_ptr<data::Progress> WindowPrompt::beginProgress(const QString &title, int maximum)
{
    return std::make_unique<WindowProgress>(title, maximum);
}
