#pragma once

class QLabel;
class QPushButton;
class QTableView;

// The controls of the Google Contacts settings page. Only "Get Contacts from DB" starts enabled;
// the contact synchronisation enables each next button as its step is done.
struct ContactControls
{
    QPushButton *Button36 = nullptr;   // "Get Contacts from DB"
    QPushButton *Button35 = nullptr;   // "Connect to Google"
    QPushButton *Button37 = nullptr;   // "Sync Contact with Google"
    QPushButton *Button3 = nullptr;    // "Edit Google Contacts"
    QLabel *Label40 = nullptr;         // "Contacts found"
    QTableView *grid = nullptr;        // the contact list (UniQuery4)
};

// What the four buttons of the Google Contacts page run.
class ContactActions
{
public:
    virtual ~ContactActions() = default;
    virtual void getContacts(const ContactControls &controls) = 0;
    virtual void connectToGoogle(const ContactControls &controls) = 0;
    virtual void syncContacts(const ContactControls &controls) = 0;
    virtual void editContacts(const ContactControls &controls) = 0;
};

// Until the contact synchronisation is attached: the buttons do nothing.
class NoContactActions final : public ContactActions
{
public:
    void getContacts(const ContactControls &) override {}
    void connectToGoogle(const ContactControls &) override {}
    void syncContacts(const ContactControls &) override {}
    void editContacts(const ContactControls &) override {}
};
