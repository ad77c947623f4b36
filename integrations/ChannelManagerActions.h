#pragma once

#include "integrations/ChannelActions.h"

#include <functional>
#include <memory>

class BookingImport;
class ChannelExchange;
struct AppContext;

// The channel manager's buttons as the program runs them: the connectivity test and the
// booking import, over the exchange with the configured endpoint.
class ChannelManagerActions final : public ChannelActions
{
    Q_OBJECT
public:
    // `nextInvoiceNumber` gives the invoice number of a new order of the property.
    ChannelManagerActions(AppContext &ctx, std::function<int()> nextInvoiceNumber, QObject *parent = nullptr);
    ~ChannelManagerActions() override;

    QString test() override;
    void importNewOrders() override;
    bool importWaiting() const override;
    QString importedGuest() const override;

    // The order editor is shown from `BookingImport::editorRequested` and reports its SAVE
    // action to `BookingImport::saveActionEnded`.
    BookingImport &import() { return *m_import; }

private:
    std::unique_ptr<ChannelExchange> m_exchange;
    BookingImport *m_import;
};
