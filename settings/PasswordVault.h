#pragma once
// The FTP password at rest: "enc1:" + base64(nonce + secretbox ciphertext), under a random
// key kept in the user's configuration directory (mode 0600), made on first need. A value
// without the mark is a password stored in the clear and is used as it stands.
#include "platform/Result.h"

#include <QString>
#include <optional>

namespace PasswordVault {

// The key file used; tests point it at a temporary directory.
QString KeyFilePath();
void SetKeyDirectoryForTesting(const QString &directory);

// The protected form of a password; the empty text stays empty. Throws std::runtime_error
// naming the key file when no key can be made or read, or when others may read it.
QString Protect(const QString &password);

// The password from its stored form; a value without the mark is returned unchanged. A
// marked value that cannot be opened (the key file missing, damaged, unreadable or open to
// others, or another key) is a failure that says so, names the key file and what to do.
Result<QString> Open(const QString &stored);

// As Open, where a value that cannot be opened counts as no password (std::nullopt).
std::optional<QString> Reveal(const QString &stored);

bool IsProtected(const QString &stored);

}  // namespace PasswordVault
