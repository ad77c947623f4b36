#pragma once

#include <QString>

struct GoogleTokens
{
    QString accessToken;
    QString refreshToken;
};

// The tokens of the Google sign-in, kept in an INI file (section "tokens") that only its owner
// may read or write. They are never logged.
class GoogleTokenStore
{
public:
    explicit GoogleTokenStore(QString path);

    const QString &path() const { return m_path; }
    // Empty tokens when the file does not exist.
    GoogleTokens load() const;
    // Throws VelmorError when the file cannot be written.
    void save(const GoogleTokens &tokens) const;

private:
    QString m_path;
};
