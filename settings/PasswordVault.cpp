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

const QString kMark = QStringLiteral("enc1:");

QString &KeyDirectory()
{
    static QString directory;
    return directory;
}

void EnsureSodium()
{
    if (sodium_init() < 0)
        throw std::runtime_error("libsodium kan niet worden gestart");
}

// The key, made on first need. Returns an empty array when there is none and create is false.
QByteArray LoadKey(bool create)
{
    const QString path = KeyFilePath();
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        const QByteArray key = file.readAll();
        if (key.size() == crypto_secretbox_KEYBYTES)
            return key;
        if (!create)
            return QByteArray();
        throw std::runtime_error(QStringLiteral("Het sleutelbestand %1 is beschadigd.").arg(path).toStdString());
    }
    if (!create)
        return QByteArray();
    QDir().mkpath(QFileInfo(path).absolutePath());
    QByteArray key(crypto_secretbox_KEYBYTES, '\0');
    randombytes_buf(key.data(), key.size());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly))
        throw std::runtime_error(QStringLiteral("Het sleutelbestand %1 kan niet worden gemaakt: %2")
                                     .arg(path, out.errorString()).toStdString());
    out.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    out.write(key);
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
    if (password.isEmpty())
        return QString();
    EnsureSodium();
    const QByteArray key = LoadKey(true);
    const QByteArray plain = password.toUtf8();
    QByteArray box(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES + plain.size(), '\0');
    auto *nonce = reinterpret_cast<unsigned char *>(box.data());
    randombytes_buf(nonce, crypto_secretbox_NONCEBYTES);
    crypto_secretbox_easy(nonce + crypto_secretbox_NONCEBYTES, reinterpret_cast<const unsigned char *>(plain.constData()),
                          plain.size(), nonce, reinterpret_cast<const unsigned char *>(key.constData()));
    return kMark + QString::fromLatin1(box.toBase64());
}

std::optional<QString> Reveal(const QString &stored)
{
    if (!IsProtected(stored))
        return stored;
    EnsureSodium();
    const QByteArray key = LoadKey(false);
    if (key.isEmpty())
        return std::nullopt;
    const auto decoded = QByteArray::fromBase64Encoding(stored.mid(kMark.size()).toLatin1(),
                                                        QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    const QByteArray box = *decoded;
    if (box.size() < int(crypto_secretbox_NONCEBYTES + crypto_secretbox_MACBYTES))
        return std::nullopt;
    const auto *nonce = reinterpret_cast<const unsigned char *>(box.constData());
    const qsizetype cipherLength = box.size() - crypto_secretbox_NONCEBYTES;
    QByteArray plain(cipherLength - crypto_secretbox_MACBYTES, '\0');
    if (crypto_secretbox_open_easy(reinterpret_cast<unsigned char *>(plain.data()), nonce + crypto_secretbox_NONCEBYTES,
                                   cipherLength, nonce, reinterpret_cast<const unsigned char *>(key.constData()))
        != 0)
        return std::nullopt;
    return QString::fromUtf8(plain);
}

}  // namespace PasswordVault
