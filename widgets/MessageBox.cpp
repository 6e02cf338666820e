#include "widgets/MessageBox.h"

void MessageBox::Error(const QString &text, const QString &caption)
{
    data::prompt().error(text, caption);
}

void MessageBox::DataError(const QString &text)
{
    data::prompt().error(text, data::caption::ErrorDatos);
}

void MessageBox::Information(const QString &text)
{
    data::prompt().inform(text);
}

void MessageBox::Warning(const QString &text)
{
    data::prompt().warn(text);
}

bool MessageBox::Confirm(const QString &text, const QString &caption)
{
    return data::prompt().confirm(text, caption);
}

data::Answer MessageBox::Ask(const QString &text, data::Buttons buttons, const QString &caption)
{
    return data::prompt().ask(text, buttons, caption);
}
