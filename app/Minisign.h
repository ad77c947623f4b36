#pragma once

#include <QByteArray>
#include <QString>

class QIODevice;

// Signatures in minisign's file format: Ed25519 over the file itself ("Ed") or over its
// BLAKE2b-512 hash ("ED"), plus a second signature over the trusted comment. Verification uses
// libsodium. Every failure throws VelmorError with a sentence a user can act on.
class Minisign
{
public:
    struct PublicKey
    {
        QByteArray keyId;   // 8 bytes
        QByteArray key;     // 32 bytes
    };

    // The base64 line of a minisign public key (the whole key file is accepted too).
    static PublicKey parsePublicKey(const QString &text);

    // Checks the signature file `signature` (a .minisig file's content) over `data` with `key`.
    // Returns the trusted comment.
    static QByteArray verify(const PublicKey &key, const QByteArray &data, const QByteArray &signature);
    // The same over the content of `file`, read from its start; a signature over the file's hash
    // ("ED", minisign's default) is checked without holding the file in memory.
    static QByteArray verify(const PublicKey &key, QIODevice &file, const QByteArray &signature);
    // The trusted comment of `signature` once the key's signature over it checks out, before the
    // file it signs is at hand.
    static QByteArray trustedComment(const PublicKey &key, const QByteArray &signature);

    // A key id as minisign prints it (16 hex digits).
    static QString keyIdText(const QByteArray &keyId);
};
