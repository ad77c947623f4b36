#include "documents/InvoiceAmounts.h"

#include "documents/DocumentValues.h"

InvoiceAmounts InvoiceAmounts::compute(double total, double services, double vatRate)
{
    InvoiceAmounts a;
    a.room = total;
    a.services = services;
    a.vatRate = vatRate;
    a.hasVat = vatRate != 0;
    const double net = total + services;
    a.vat = a.hasVat ? net * vatRate / 100.0 : 0.0;
    a.grandTotal = a.hasVat ? net * (1.0 + vatRate / 100.0) : net;
    return a;
}

void InvoiceAmounts::addTo(DocumentValues &values)
{
    const InvoiceAmounts a = compute(values.amount(QStringLiteral("total")),
                                     values.amount(QStringLiteral("sum(price)")), values.amount(QStringLiteral("vat")));
    values.set(QStringLiteral("services"), a.services);
    values.set(QStringLiteral("vat_amount"), a.hasVat ? QVariant(a.vat) : QVariant());
    values.set(QStringLiteral("grand_total"), a.grandTotal);
}
