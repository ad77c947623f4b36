#pragma once

#include <QCoreApplication>

#include <functional>

struct AppContext;
class DocumentPreview;
class QWidget;

// "Print": the invoice document of the current order in a maximised modal preview and, for the
// operator's own property, the receipt in a second one when the first is closed. A picture
// that cannot be fetched stops it with the error, before any preview opens.
class InvoicePreview
{
    Q_DECLARE_TR_FUNCTIONS(InvoicePreview)
public:
    // Shows a preview and returns when it is closed.
    using Presenter = std::function<void(DocumentPreview &)>;

    explicit InvoicePreview(AppContext &ctx, QWidget *parent = nullptr);

    // Throws VelmorError; the caller lets the application-wide handler report it.
    void run();

    // Replaces the modal window loop (tests and the benchmark look at the pages instead).
    void setPresenter(Presenter presenter) { m_presenter = std::move(presenter); }
    static void showModal(DocumentPreview &preview);

private:
    AppContext &m_ctx;
    QWidget *m_parent;
    Presenter m_presenter = &InvoicePreview::showModal;
};
