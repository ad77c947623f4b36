/*
 * Checks minisign signatures with libsodium. A key from parsePublicKey goes with a signature
 * file's bytes into parse, which splits the file into raw parts and rejects one made with another
 * key id; checkFile and checkComment then verify the two signatures in it. parse proves nothing by
 * itself, so a trusted comment is returned only after checkComment has passed. parse also
 * initialises libsodium, so it has to run before the hashing and verifying calls.
 */
#include "app/Minisign.h"

#include "platform/VelmorError.h"

#include <QIODevice>
#include <QList>

#include <algorithm>

#include <sodium.h>

namespace {

constexpr qsizetype kKeyIdSize = 8;
constexpr qsizetype kAlgorithmSize = 2;
// The two markers differ only in case. A public key has to carry "Ed"; a signature may carry
// either, and that decides what its bytes were made over.
const QByteArray kEd25519("Ed");
const QByteArray kEd25519Prehashed("ED");
const QByteArray kUntrustedPrefix("untrusted comment: ");
const QByteArray kTrustedPrefix("trusted comment: ");

// Decodes strictly: one invalid character gives an empty array instead of a partial result. The
// callers' exact size checks then turn that into their own error.
QByteArray decodeBase64(const QByteArray &text)
{
    const auto decoded = QByteArray::fromBase64Encoding(text.trimmed(), QByteArray::AbortOnBase64DecodingErrors);
    return decoded ? *decoded : QByteArray();
}

void initSodium()
{
    // sodium_init returns 1 when the library is already initialised, so calling this for every
    // signature is fine; only a negative result is a failure.
    if (sodium_init() < 0)
        throw VelmorError(QStringLiteral("The signature library could not be initialised."));
}

// libsodium receives no length for the signature or the key and reads 64 and 32 bytes. The size
// checks in parse and parsePublicKey guarantee those lengths.
bool verifyDetached(const QByteArray &signature, const QByteArray &message, const QByteArray &key)
{
    return crypto_sign_verify_detached(reinterpret_cast<const unsigned char *>(signature.constData()),
                                       reinterpret_cast<const unsigned char *>(message.constData()),
                                       static_cast<unsigned long long>(message.size()),
                                       reinterpret_cast<const unsigned char *>(key.constData()))
        == 0;
}

VelmorError notMinisign()
{
    return VelmorError(QStringLiteral("The update's signature file is not a minisign signature."));
}

}   // namespace

Minisign::PublicKey Minisign::parsePublicKey(const QString &text)
{
    QByteArray line;
    for (const QByteArray &l : text.toUtf8().split('\n')) {
        const QByteArray t = l.trimmed();
        // The last line that is neither blank nor an untrusted comment wins, so a bare base64 line
        // and a two-line key file both work. With no such line, the empty text fails the size
        // check below.
        if (!t.isEmpty() && !t.startsWith(kUntrustedPrefix))
            line = t;
    }
    const QByteArray raw = decodeBase64(line);
    if (raw.size() != kAlgorithmSize + kKeyIdSize + crypto_sign_PUBLICKEYBYTES || !raw.startsWith(kEd25519))
        throw VelmorError(QStringLiteral("The update key (update_public_key) is not a minisign public key."));
    return {raw.mid(kAlgorithmSize, kKeyIdSize), raw.mid(kAlgorithmSize + kKeyIdSize)};
}

namespace {

struct Parsed
{
    QByteArray algorithm;
    QByteArray fileSignature;
    QByteArray trustedComment;
    QByteArray globalSignature;
};

// The parts of a signature file made with `key`.
Parsed parse(const Minisign::PublicKey &key, const QByteArray &signature)
{
    initSodium();
    QList<QByteArray> lines = signature.split('\n');
    // Drops the one '\r' a CRLF file leaves. Trimming more would change the trusted comment, whose
    // exact bytes are signed.
    for (QByteArray &l : lines) {
        if (l.endsWith('\r'))
            l.chop(1);
    }
    // Four lines are needed; later ones are ignored, because a final line break already yields an
    // empty fifth element.
    if (lines.size() < 4 || !lines[0].startsWith(kUntrustedPrefix) || !lines[2].startsWith(kTrustedPrefix))
        throw notMinisign();

    const QByteArray sigLine = decodeBase64(lines[1]);
    const QByteArray globalSignature = decodeBase64(lines[3]);
    if (sigLine.size() != kAlgorithmSize + kKeyIdSize + crypto_sign_BYTES
        || globalSignature.size() != crypto_sign_BYTES)
        throw notMinisign();
    Parsed p;
    p.algorithm = sigLine.left(kAlgorithmSize);
    const QByteArray keyId = sigLine.mid(kAlgorithmSize, kKeyIdSize);
    p.fileSignature = sigLine.mid(kAlgorithmSize + kKeyIdSize);
    if (p.algorithm != kEd25519 && p.algorithm != kEd25519Prehashed)
        throw notMinisign();
    // Compared before any cryptographic check, so that a different key gets its own message
    // instead of a plain mismatch.
    if (keyId != key.keyId)
        throw VelmorError(QStringLiteral("The update was signed with another key (key id %1, expected %2).")
                              .arg(Minisign::keyIdText(keyId), Minisign::keyIdText(key.keyId)));
    p.trustedComment = lines[2].mid(kTrustedPrefix.size());
    p.globalSignature = globalSignature;
    return p;
}

// The trusted comment is signed together with the file's signature.
void checkComment(const Minisign::PublicKey &key, const Parsed &p)
{
    // The signed message is the 64 raw bytes of the file's signature followed by the comment
    // without its prefix. A comment taken from another signature file therefore fails here.
    if (!verifyDetached(p.globalSignature, p.fileSignature + p.trustedComment, key.key))
        throw VelmorError(QStringLiteral("The trusted comment of the update's signature has been altered."));
}

void checkFile(const Minisign::PublicKey &key, const Parsed &p, const QByteArray &message)
{
    if (!verifyDetached(p.fileSignature, message, key.key))
        throw VelmorError(QStringLiteral("The update's signature does not match the downloaded file."));
}

}   // namespace

QByteArray Minisign::trustedComment(const PublicKey &key, const QByteArray &signature)
{
    const Parsed p = parse(key, signature);
    checkComment(key, p);
    return p.trustedComment;
}

QByteArray Minisign::verify(const PublicKey &key, const QByteArray &data, const QByteArray &signature)
{
    const Parsed p = parse(key, signature);
    QByteArray message = data;
    // The prehashed form signs the 64-byte unkeyed BLAKE2b hash, so the hash replaces the data as
    // the message; the other form keeps the data itself.
    if (p.algorithm == kEd25519Prehashed) {
        message = QByteArray(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
        crypto_generichash(reinterpret_cast<unsigned char *>(message.data()), static_cast<size_t>(message.size()),
                           reinterpret_cast<const unsigned char *>(data.constData()),
                           static_cast<unsigned long long>(data.size()), nullptr, 0);
    }
    checkFile(key, p, message);
    checkComment(key, p);
    return p.trustedComment;
}

QByteArray Minisign::verify(const PublicKey &key, QIODevice &file, const QByteArray &signature)
{
    const Parsed p = parse(key, signature);
    // The file may still be positioned at its end after being written, and hashing from there
    // would cover the wrong bytes.
    if (!file.seek(0))
        throw VelmorError(QStringLiteral("The downloaded update cannot be read back: %1").arg(file.errorString()));
    if (p.algorithm != kEd25519Prehashed) {
        // The legacy form signs the file itself.
        checkFile(key, p, file.readAll());
        checkComment(key, p);
        return p.trustedComment;
    }
    crypto_generichash_state state;
    crypto_generichash_init(&state, nullptr, 0, crypto_generichash_BYTES_MAX);
    while (!file.atEnd()) {
        // Reads up to 64 KiB at a time: 150,000 bytes arrive as 65,536, 65,536 and 18,928.
        const QByteArray chunk = file.read(1 << 16);
        // An empty read before the end means the device failed; without this throw the loop would
        // never finish.
        if (chunk.isEmpty())
            throw VelmorError(QStringLiteral("The downloaded update cannot be read back: %1").arg(file.errorString()));
        crypto_generichash_update(&state, reinterpret_cast<const unsigned char *>(chunk.constData()),
                                  static_cast<unsigned long long>(chunk.size()));
    }
    QByteArray hash(crypto_generichash_BYTES_MAX, Qt::Uninitialized);
    crypto_generichash_final(&state, reinterpret_cast<unsigned char *>(hash.data()), size_t(hash.size()));
    checkFile(key, p, hash);
    checkComment(key, p);
    return p.trustedComment;
}

QString Minisign::keyIdText(const QByteArray &keyId)
{
    // minisign prints the id as a little-endian 64-bit number.
    QByteArray reversed(keyId.size(), Qt::Uninitialized);
    // The bytes 01 02 03 04 05 06 07 08 become "0807060504030201".
    std::reverse_copy(keyId.cbegin(), keyId.cend(), reversed.begin());
    return QString::fromLatin1(reversed.toHex().toUpper());
}
