#pragma once
// Hands a message to the desktop's mail composer (xdg-email), which shows it to the user
// to send.

#include <QString>
#include <QStringList>

namespace platform {

struct MailMessage {
    QString to;            // one plain address: name@domain
    QString subject;
    QString body;
    QStringList attachments;   // existing files
};

// What became of the message.
// xdg-email cannot tell a message the user dropped from a sent one; both come back as Sent.
enum class MailResult { Sent = 0, Cancelled = 1, Failed = 2 };

// True for a plain e-mail address (no display name, no spaces, no list, no URL parts).
bool IsPlainMailAddress(const QString &address);

// Starts xdg-email with an argument list (no shell). Throws std::runtime_error with a Spanish
// message when the address is not plain, an attachment is not an existing file, or the
// composer cannot be started. A composer that exits with an error gives Failed.
MailResult ComposeMail(const MailMessage &message);

// Tests: the program started instead of xdg-email.
extern QString g_mailProgram;

} // namespace platform
