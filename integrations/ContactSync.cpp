/*
 * Sends contact rows one after another and keeps the list's cursor and the label in step. run()
 * walks the rows, and sendWithWaits() delivers one body, repeating it while the answer is 429.
 * Everything happens in the caller's thread, with events processed during waits and between
 * contacts.
 */
#include "integrations/ContactSync.h"

#include "data/Dataset.h"
#include "integrations/ContactsStatement.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("ContactSync", text);
}

// The nested loop keeps repaints and timers running during the wait. User input is held back, not
// discarded, and is delivered once events are processed normally again.
void wait(int seconds)
{
    QEventLoop loop;
    QTimer::singleShot(seconds * 1000, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

}   // namespace

ContactSync::ContactSync(Dataset &list, Send send) : m_list(list), m_send(std::move(send)) { }

ContactActions::SyncResult ContactSync::run(int startRow, const QString &labelText,
                                            const ContactActions::Progress &progress)
{
    // Holds the label's latest regular text, so that sendWithWaits() can put it back after a
    // waiting message.
    QString shown = labelText;
    const int count = m_list.recordCount();
    // The row count is taken once, before the loop. A negative start begins at row 0, and a start
    // past the end sends nothing and returns success.
    for (int row = qMax(0, startRow); row < count; ++row) {
        m_list.setCurrentRow(row);
        const GoogleReply reply =
            sendWithWaits(Contacts::createContactBody(Contacts::contactOf(m_list, row)), shown, progress);
        // Returning here leaves the cursor on the contact that failed, so a run started from the
        // current row tries it again.
        if (!reply.ok())
            return {reply.describe()};
        // The cursor moves on and stays on the last row at the end; the label counts the row it
        // is on.
        m_list.setCurrentRow(qMin(row + 1, count - 1));
        shown = tr("Contacts synced: %1").arg(m_list.currentRow() + 1);
        progress(shown);
        // Lets the window repaint and take a click between two contacts.
        QCoreApplication::processEvents();
    }
    return {};
}

GoogleReply ContactSync::sendWithWaits(const QByteArray &body, const QString &shown,
                                       const ContactActions::Progress &progress)
{
    // Five waits allow six sends of the same body; the sixth 429 is returned to run() as the
    // failure.
    for (int waits = 0;; ++waits) {
        GoogleReply reply = m_send(body);
        if (reply.status != 429 || waits == kMaxWaits)
            return reply;
        // Without Retry-After: 1, 2, 4, 8 and 16 seconds.
        const int seconds = qBound(0, reply.retryAfter.value_or(1 << waits), kMaxWaitSeconds);
        progress(tr("Google asks to slow down: waiting %1 s").arg(seconds));
        wait(seconds);
        progress(shown);
    }
}
