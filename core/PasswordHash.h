#pragma once
// Login passwords are kept as salted slow hashes (Argon2id through libsodium), never as the
// password itself. A table written by an older version still holds passwords in the clear:
// those are recognised, compared as typed, and replaced by their hash at the next good login.

#include <QString>

namespace core {

// Leading and trailing blanks (and control characters) removed: what a login compares.
QString TrimBlanks(const QString &text);

// A new salted hash of `password` (taken as given; callers trim first when the rule says so).
// Raises core::Error when the hash cannot be made (out of memory).
QString HashPassword(const QString &password);

// The stored value is one of our hashes (and not a password still in the clear).
bool IsPasswordHash(const QString &stored);

// `typed` against a stored hash. False for anything that is not one of our hashes.
bool VerifyPasswordHash(const QString &storedHash, const QString &typed);

// The login comparison: blanks around both sides ignored, case counts. `stored` may be a
// hash or, from an older table, the password in the clear.
bool PasswordMatches(const QString &stored, const QString &typed);

} // namespace core
