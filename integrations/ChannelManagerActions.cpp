/*
 * Connects the channel buttons to the code that does the work. The connectivity test goes straight
 * through the exchange, while the import runs in a BookingImport that is given the same exchange.
 * The import's signals are passed on as this class's own, so listeners need only the
 * ChannelActions interface.
 */
#include "integrations/ChannelManagerActions.h"

#include "data/AppContext.h"
#include "integrations/BookingImport.h"
#include "integrations/ChannelDocuments.h"
#include "integrations/ChannelExchange.h"
#include "platform/Config.h"

// Members are initialised in the order the class declares them, so m_exchange must stay declared
// before m_import, which dereferences it here.
ChannelManagerActions::ChannelManagerActions(AppContext &ctx, std::function<int()> nextInvoiceNumber, QObject *parent)
    : ChannelActions(parent),
      m_exchange(std::make_unique<ChannelExchange>(ctx.http, ctx.config.channel)),
      m_import(new BookingImport(ctx, *m_exchange, std::move(nextInvoiceNumber), this))
{
    setObjectName(QStringLiteral("ChannelManagerActions"));
    connect(m_import, &BookingImport::serverResponse, this, &ChannelActions::serverResponse);
    connect(m_import, &BookingImport::cardResponse, this, &ChannelActions::cardResponse);
    connect(m_import, &BookingImport::waitingChanged, this, &ChannelActions::importWaitingChanged);
    connect(m_import, &BookingImport::progressChanged, this, &ChannelActions::importProgress);
}

ChannelManagerActions::~ChannelManagerActions()
{
    // As a child object the import would otherwise be deleted by the QObject base destructor,
    // after m_exchange is gone. Deleting it here also removes it from the parent's children, so it
    // is not deleted twice.
    delete m_import;   // before the exchange it uses
}

QString ChannelManagerActions::test()
{
    return m_exchange->send(ChannelDocuments::test());
}

void ChannelManagerActions::importNewOrders()
{
    m_import->start();
}

QString ChannelManagerActions::importedGuest() const
{
    return m_import->guestFirstName();
}

bool ChannelManagerActions::importWaiting() const
{
    return m_import->state() == BookingImport::State::Waiting;
}
