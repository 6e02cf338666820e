#pragma once
// Web and mail addresses typed in a card, as links for the desktop. Only web and mail links are
// handed on: "http://", "https://" or "mailto:".

#include <QString>

namespace core {

// The address as typed, with "http://" (web) or "mailto:" (mail) put before it when it has
// no scheme; empty when it names another scheme or is not a valid address.
QString EnlaceWeb(const QString &typed);
QString EnlaceCorreo(const QString &typed);

} // namespace core
