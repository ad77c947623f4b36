#pragma once

#include <QString>

#include <functional>

// What the four buttons of the Google Contacts page run. The page owns its buttons and its
// counter label; these calls take and return data only.
class ContactActions
{
public:
    enum class Connection {
        NoClientId,   // no OAuth client configured: nothing was tried
        Connected,    // stored or refreshed tokens work
        SigningIn     // the sign-in page is open in the browser; the outcome follows later
    };

    // A text for the counter label.
    using Progress = std::function<void(const QString &text)>;
    // The end of an interactive sign-in: empty when it succeeded, else what went wrong.
    using SignInEnded = std::function<void(const QString &error)>;

    struct SyncResult
    {
        QString error;   // empty when the list was sent to its end
    };

    virtual ~ContactActions() = default;

    // "Get Contacts from DB": loads the property's guests into the contact list, on its first
    // row; returns how many there are.
    virtual int getContacts() = 0;
    // "Connect to Google": the stored tokens, then a refresh, then the interactive sign-in, which
    // goes on after this returns and ends in `signInEnded`.
    virtual Connection connectToGoogle(SignInEnded signInEnded) = 0;
    // The e-mail address of the Google account the contacts go to; empty while none is connected.
    virtual QString connectedAccount() const = 0;
    // "Sync Contact with Google": one contact per row, from the list's current row to its end.
    // `progress` gets each new label text; `labelText` is the label's text before the run. The
    // first contact that fails ends the run and its error is returned.
    virtual SyncResult syncContacts(const QString &labelText, const Progress &progress) = 0;
    // "Edit Google Contacts": the contacts web page, searching for the marked contacts.
    virtual void editContacts() = 0;
};
