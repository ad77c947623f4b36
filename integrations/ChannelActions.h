#pragma once

#include <QObject>
#include <QString>

// What the Channel manager page's "Test" and "Import new orders" and the main window's SYNC run.
// Answers come back as texts; whoever shows the two answer boxes shows them.
class ChannelActions : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;

    // "Test" (Button2): posts the fixed test document and returns the service's answer.
    // Throws VelmorError when the service cannot be reached or answers with an error.
    virtual QString test() = 0;
    // "Import new orders" (Button1) and SYNC: starts the booking import and returns when it
    // waits for the first new order to be saved in the order editor, or when it is done. While
    // an import runs, it asks whether to cancel that one instead; two imports never run.
    // Throws VelmorError when the import stops on an error.
    virtual void importNewOrders() = 0;
    // Whether an import waits for its order to be saved in the order editor.
    virtual bool importWaiting() const = 0;
    // The first name of the guest of the booking the import took last; empty before any.
    virtual QString importedGuest() const { return {}; }

Q_SIGNALS:
    // The new content of the server-response box (Memo1); empty before a request.
    void serverResponse(const QString &text);
    // The new content of the card box (Memo2).
    void cardResponse(const QString &text);
    void importWaitingChanged(bool waiting);
    // How far an import is ("Booking 3 of 12 ..."); empty when none runs.
    void importProgress(const QString &text);
};
