#pragma once

// The two mails the order editor's SAVE tile offers to send for the current order of the list:
// the booking confirmation ("Approval") and the invoice. Each runs SAVE itself before it reads
// the order back. The demo property and a missing approval file end with a message; a failure
// (the order, the documents, the mail server) is thrown to the caller.
// The order to read back is the one that SAVE stored (OrderCommands::savedOrderId()): when the
// re-read list no longer holds it, the list's current row is another guest's order.
class OrderMailing
{
public:
    virtual ~OrderMailing() = default;
    virtual void sendApproval() = 0;
    virtual void sendInvoice() = 0;
};

// Used until the documents' mailing is attached to the editor: sends nothing.
class NoOrderMailing final : public OrderMailing
{
public:
    void sendApproval() override { }
    void sendInvoice() override { }
};
