#pragma once

#include "integrations/ContactActions.h"
#include "integrations/GoogleHttp.h"

#include <functional>

class Dataset;

// Sends the rows of the contact list to Google, one createContact request each, from a start
// row to the end. The list's cursor follows, and after each contact the label reads
// "Contacts synced: " with the cursor's row number. When Google limits the rate (HTTP 429) the
// run waits as the answer says and sends the same contact again.
class ContactSync
{
public:
    // Sends one contact body and returns Google's answer.
    using Send = std::function<GoogleReply(const QByteArray &body)>;

    static constexpr int kMaxWaitSeconds = 60;   // a longer ask is cut to this; the next answer tells again
    static constexpr int kMaxWaits = 5;          // per contact; then the 429 ends the run

    ContactSync(Dataset &list, Send send);

    ContactActions::SyncResult run(int startRow, const QString &labelText, const ContactActions::Progress &progress);

private:
    GoogleReply sendWithWaits(const QByteArray &body, const QString &shown, const ContactActions::Progress &progress);

    Dataset &m_list;
    Send m_send;
};
