/*
 * Encrypts the password with libsodium's secretbox and opens it again, using a key file that is
 * read anew for each operation. Protect may create that file; Open just reads it, because a new
 * key could not open an old value. ReadKey describes a failure in a Key instead of throwing, so
 * Protect can turn it into an exception and Open into a Failure with advice. Reveal reduces that
 * Failure to no password.
 */
#include "settings/PasswordVault.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QStandardPaths>
#include <sodium.h>
#include <stdexcept>

namespace PasswordVault {
namespace {

// Stored values depend on this text, and LongestPassword in SettingsRecord.cpp counts its length
// as 5.
const QString kMark = QStringLiteral("enc1:");

// Holds the directory set for testing; empty means the standard location. Being a local static, it
// is built on first use, and the reference lets the setter change it.
QString &KeyDirectory()
{
    static QString directory;
    return directory;
}

void EnsureSodium()
{
    // A repeated call returns 1, which is no error, so this can run before each operation. It must
    // come before random bytes are drawn or a box is made.
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium kan niet worden gestart");
}

const QString kCannotOpen = QStringLiteral("Het opgeslagen FTP-wachtwoord kan niet worden geopend: ");
const QString kEnterAgain = QStringLiteral(" Vul het wachtwoord opnieuw in bij Instellingen.");

// The mode bits as chmod writes them ("0644").
QString ModeText(QFileDevice::Permissions p)
{
    using P = QFileDevice;
    // Each digit adds 4 for read, 2 for write and 1 for execute: owner read and write with group
    // read gives "0640".
    const int owner = (p & P::ReadOwner ? 4 : 0) | (p & P::WriteOwner ? 2 : 0) | (p & P::ExeOwner ? 1 : 0);
    const int group = (p & P::ReadGroup ? 4 : 0) | (p & P::WriteGroup ? 2 : 0) | (p & P::ExeGroup ? 1 : 0);
    const int other = (p & P::ReadOther ? 4 : 0) | (p & P::WriteOther ? 2 : 0) | (p & P::ExeOther ? 1 : 0);
    return QStringLiteral("0%1%2%3").arg(owner).arg(group).arg(other);
}

// Non-empty bytes mean a usable key. Otherwise problem is filled in, and the two flags tell
// LoadOrMakeKey which cases need their own handling.
struct Key {
    QByteArray bytes;
    QString problem;  // why there is none, in the words of kCannotOpen's sentence
    // Entering the password again is the usual remedy; OpenToOthers replaces it, since after a
    // chmod the same key works again.
    QString fix = kEnterAgain;
    bool missing = false;
    bool openToOthers = false;
};

// As ssh does with a private key: a key others may read or change no longer protects
// anything, so it is not used. False when the key file may be used.
bool OpenToOthers(const QString &path, Key &key)
{
#ifndef Q_OS_WIN
    const QFileDevice::Permissions permissions = QFile::permissions(path);
    const QFileDevice::Permissions others = QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup
        | QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther;
    // One group or other bit is enough to refuse: 0600 and 0400 pass, 0640 does not.
    if (!(permissions & others))
        return false;
    key.problem = QStringLiteral("het sleutelbestand %1 is ook voor anderen toegankelijk (rechten %2) en wordt daarom "
                                 "niet gebruikt.")
                      .arg(path, ModeText(permissions));
    key.fix = QStringLiteral(" Maak het alleen voor uzelf toegankelijk met: chmod 600 %1").arg(path);
    key.openToOthers = true;
    return true;
#else
    Q_UNUSED(path);
    Q_UNUSED(key);
    return false;
#endif
}

Key ReadKey()
{
    const QString path = KeyFilePath();
    Key key;
    const QFileInfo info(path);
    if (!info.exists()) {
        // Set for an absent file alone, as this flag is what permits LoadOrMakeKey to create one.
        key.missing = true;
        key.problem = QStringLiteral("het sleutelbestand %1 ontbreekt.").arg(path);
        return key;
    }
    if (!info.isFile()) {
        key.problem = QStringLiteral("het sleutelbestand %1 kan niet worden gelezen: het is geen gewoon bestand.").arg(path);
        return key;
    }
    if (OpenToOthers(path, key))
        return key;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        key.problem = QStringLiteral("het sleutelbestand %1 kan niet worden gelezen: %2.").arg(path, file.errorString());
        return key;
    }
    // Asking for one byte more than a key exposes a file that is too long: with 32-byte keys it
    // yields 33, a short file fewer than 32. A huge file is not read whole.
    const QByteArray bytes = file.read(crypto_secretbox_KEYBYTES + 1);
    if (bytes.size() != crypto_secretbox_KEYBYTES) {
        key.problem = QStringLiteral("het sleutelbestand %1 is beschadigd.").arg(path);
        return key;
    }
    key.bytes = bytes;
    return key;
}

// The key, made on first need. Throws when there is a key file that cannot be used: it
// may still open passwords stored before, so it is never replaced.
QByteArray LoadOrMakeKey()
{
    const Key existing = ReadKey();
    if (!existing.bytes.isEmpty())
        return existing.bytes;
    if (!existing.missing) {
        // The default fix, entering the password again, would not help here, because the caller is
        // already storing one. Other problems than the rights get advice about the file itself.
        QString problem = existing.problem
            + (existing.openToOthers ? existing.fix
                     : QStringLiteral(" Herstel het, of verwijder het zodat er een nieuwe sleutel wordt gemaakt."));
        // The problem is worded to follow a colon; here it opens the sentence.
        problem[0] = problem[0].toUpper();
        throw std::runtime_error(problem.toStdString());
    }
    const QString path = KeyFilePath();
    // QSaveFile does not create directories; if this fails, the open below reports it.
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    // The key is written to a temporary file and renamed on commit, so an interrupted write leaves
    // no partial key under the real name.
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Het sleutelbestand %1 kan niet worden gemaakt: %2")
                                     .arg(path, out.errorString()).toStdString());
    // Set before the write, so the key bytes don't first land in a file with wider rights.
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key);
    // Also fails when the write above failed, so this one check covers both.
    if (!out.commit())
        throw std::runtime_error(QStringLiteral("Het sleutelbestand %1 kan niet worden geschreven: %2")
                                     .arg(path, out.errorString()).toStdString());
    QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    return key;
}

}  // namespace

QString KeyFilePath()
{
    QString directory = KeyDirectory();
    if (directory.isEmpty())
        directory = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation);
    return QDir(directory).filePath(QStringLiteral("wachtwoord.key"));
}

void SetKeyDirectoryForTesting(const QString &directory)
{
    KeyDirectory() = directory;
}

bool IsProtected(const QString &stored)
{
    return stored.startsWith(kMark);
}

QString Protect(const QString &password)
{
    // Returns before the key is touched, so storing no password creates no key file.
    if (password.isEmpty())
        return QString();
    EnsureSodium();
    const QByteArray key = LoadOrMakeKey();
    const QByteArray plain = password.toUtf8();
    // Laid out as nonce, tag, ciphertext: 24 + 16 + 8 = 48 bytes for an 8-byte password, which is
    // 64 base64 characters and 69 with the mark.
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    // A nonce must not be used twice with one key. Drawing it anew also makes the same password
    // give a different text each time, so stored forms cannot be compared.
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          plain.size(), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    return kMark + QString::fromLatin1(box.toBase64());
}

Result<QString> Open(const QString &stored)
{
    // Comes first so that an unmarked password works without libsodium or a key file.
    if (!IsProtected(stored))
        return stored;
    EnsureSodium();
    const Key key = ReadKey();
    if (key.bytes.isEmpty())
        return Failure{kCannotOpen + key.problem + key.fix};
    // Prepared once for three exits: bad base64, too short a box, and a failed tag. A failed tag
    // cannot tell another key from a damaged value.
    const Failure mismatch{kCannotOpen
                           + QStringLiteral("het past niet bij het sleutelbestand %1 (een andere sleutel, of een "
                                            "beschadigde waarde).")
                                 .arg(KeyFilePath())
                           + kEnterAgain};
    // The default decoding skips invalid characters; aborting reports the damage here.
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMark.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return mismatch;
    const QByteArray box = *decoded;
    // Below 40 bytes the lengths computed next would be too small or negative. Exactly 40 is a box
    // around an empty text.
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return mismatch;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    // Counts the tag as well: a box of 48 bytes gives 24 here and 8 bytes of plain text.
    const qsizetype cipherLength = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLength - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   cipherLength, nonce, reinterpret_cast<const unsigned char *>(key.bytes.constData()))
        != 0)
        return mismatch;
    return QString::fromUtf8(plain);
}

std::optional<QString> Reveal(const QString &stored)
{
    // An empty stored value yields an empty password, not std::nullopt. A failure to start
    // libsodium still throws.
    const Result<QString> password = Open(stored);
    if (!password)
        return std::nullopt;
    return *password;
}

}  // namespace PasswordVault
