#pragma once
// Company rows of Config.DBF and the company settings window's rules that need no window:
// company numbers, the report types of the catalogue, and the links the window opens
// (mail, web, linked documents), checked before anything is handed to the desktop.

#include <QString>
#include <QUrl>
#include <vector>

namespace data {
class Dataset;
}

namespace core {

// Highest numeric NUMERO over every row `companies` shows (0 when none has a number). Give
// it a cursor that sees deactivated companies too: their numbers stay taken, since their
// invoices, entries and documents still carry them. The cursor's position, order and
// filter are kept.
int HighestCompanyNumber(data::Dataset &companies);

// The three-digit text of company number `n` ("001"). Numbers beyond 999 do not fit the
// field: raises core::Error instead of writing a cut, repeated number.
QString CompanyNumberText(int n);

// The number a new company takes: the highest used + 1 (see HighestCompanyNumber).
QString NextCompanyNumber(data::Dataset &companies);

// One report type of the catalogue (INFCONTROL.dbf TIPO) with its caption.
struct ReportType {
    int code;
    QString caption;
};
// The report types, sorted by caption as the company window lists them.
const std::vector<ReportType> &ReportTypes();

// "mailto:" + the trimmed address; an invalid QUrl when the address is empty, holds
// blanks, control characters or query/header characters, or lacks a single "@".
QUrl CompanyMailUrl(const QString &email);
// The trimmed web address as an http(s) URL ("http://" put in front when it has no scheme);
// an invalid QUrl for anything else (other schemes, blanks, no host).
QUrl CompanyWebUrl(const QString &web);
// A linked document as a local file URL, only when `path` names an existing regular file;
// an invalid QUrl otherwise.
QUrl LinkedDocumentUrl(const QString &path);

} // namespace core
