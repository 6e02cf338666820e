#pragma once
// Building filter expressions from values the user typed. A value is never pasted between
// quotes by hand: these helpers choose a delimiter the value does not contain (and, when it
// contains both kinds of quote, join several literals with "+"), so that an apostrophe or a
// quote in a name can neither end the literal early nor change the filter.
//
// Everything here is UTF-8, like the expression text compile() accepts.

#include <string>
#include <string_view>

namespace xbase {

// A string literal whose value is exactly `value`: 'abc', "O'Brien", 'say "hi"',
// or 'it' + "'" + 's "x"' for a value with both kinds of quote.
std::string quoteLiteral(std::string_view value);

// "FIELD <op> literal" with op one of = == <> # != < <= > >= (xbase::Error otherwise; the
// field must be a plain name). With "=" the value is matched whole, trailing blanks aside,
// even when it ends in "*" (which would otherwise mean "begins with").
std::string filterCompare(std::string_view field, std::string_view op, std::string_view value);
std::string filterEquals(std::string_view field, std::string_view value);

// Rows whose FIELD begins with `prefix` ("FIELD = 'prefix*'").
std::string filterBeginsWith(std::string_view field, std::string_view prefix);

// Rows whose FIELD contains `value` ("'value' $ FIELD").
std::string filterContains(std::string_view field, std::string_view value);

} // namespace xbase
