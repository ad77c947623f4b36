#pragma once

#include <QtGlobal>

class DocumentValues;

// The amounts of the invoice page, in whole cents. The room line is the order's total; extras
// come from the sum of the order's services (empty: 0). With a VAT rate of 0 (or none) there is
// no VAT row and the grand total is room plus extras; otherwise VAT is (room + extras) x rate /
// 100, rounded once to the cent, and the grand total is room + extras + VAT, so that the printed
// lines always add up.
struct InvoiceAmounts
{
    qint64 room = 0;
    qint64 services = 0;
    double vatRate = 0;
    qint64 vat = 0;
    qint64 grandTotal = 0;
    bool hasVat = false;

    static InvoiceAmounts compute(double total, double services, double vatRate);

    // Adds "services", "vat_amount" and "grand_total" to `values`, reading "total", "sum(price)"
    // and "vat" from them.
    static void addTo(DocumentValues &values);
};
