#pragma once

#include <QString>

struct GoogleTokens
{
    QString accessToken;
    QString refreshToken;
};

// The tokens of the Google sign-in, kept in an INI file (section "tokens") that only its owner
// may read or write: a file owned by another user, one that others may read or change, or a
// link, is refused (it could send the guests' contacts to someone else's account). They are
// never logged.
class GoogleTokenStore
{
public:
    explicit GoogleTokenStore(QString path);

    const QString &path() const { return m_path; }
    // Empty tokens when the file does not exist. Throws VelmorError saying why a file that is
    // there is not used.
    GoogleTokens load() const;
    // Throws VelmorError when the file cannot be written.
    void save(const GoogleTokens &tokens) const;

private:
    QString m_path;
};
