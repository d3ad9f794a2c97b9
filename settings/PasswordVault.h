#pragma once
// The FTP password at rest: "enc1:" + base64(nonce + secretbox ciphertext), under a random
// key kept in the user's configuration directory (mode 0600), made on first need. A value
// without the mark is a password stored in the clear and is used as it stands.
#include <QString>
#include <optional>

namespace PasswordVault {

// The key file used; tests point it at a temporary directory.
QString KeyFilePath();
void SetKeyDirectoryForTesting(const QString &directory);

// The protected form of a password; the empty text stays empty. Throws std::runtime_error
// when no key can be made or read.
QString Protect(const QString &password);

// The password from its stored form. A value without the mark is returned unchanged;
// a marked value that does not decrypt (another key, damaged text) gives std::nullopt.
std::optional<QString> Reveal(const QString &stored);

bool IsProtected(const QString &stored);

}  // namespace PasswordVault
