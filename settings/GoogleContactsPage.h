#pragma once

#include "integrations/ContactActions.h"
#include "settings/SettingsPageBase.h"

class DatasetGrid;
class QLabel;
class QPushButton;

// Page 8, "Google Contacts": four buttons in a row, the counter label and the read-only list of
// the property's guests (`UniQuery4`). What the buttons do is the contact synchronisation's.
class GoogleContactsPage : public SettingsPageBase
{
    Q_OBJECT
public:
    explicit GoogleContactsPage(AppContext &ctx, QWidget *parent = nullptr);

    // What the four buttons run; null: nothing.
    void setActions(ContactActions *actions);

    QPushButton *Button36;   // "Get Contacts from DB"
    QPushButton *Button35;   // "Connect to Google"
    QPushButton *Button37;   // "Sync Contact with Google"
    QPushButton *Button3;    // "Edit Google Contacts"
    QLabel *Label40;
    QLabel *accountLabel;   // the connected Google account's e-mail address
    DatasetGrid *grid;

private:
    void getContacts();
    void connectToGoogle();
    void syncContacts();
    void showAccount();

    ContactActions *m_actions = nullptr;
};
