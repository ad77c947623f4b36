/*
 * Works out the invoice sums in whole cents and puts them back among the document values, from
 * which the template prints them.
 */
#include "documents/InvoiceAmounts.h"

#include "documents/DocumentValues.h"
#include "platform/Money.h"

InvoiceAmounts InvoiceAmounts::compute(double total, double services, double vatRate)
{
    InvoiceAmounts a;
    a.room = Money::toCents(total).value_or(0);
    a.services = Money::toCents(services).value_or(0);
    a.vatRate = vatRate;
    a.hasVat = vatRate != 0;
    // With a total of 99.99, no services and a rate of 8, net is 9999, VAT 799.92 rounded to 800,
    // and the grand total 10799.
    const qint64 net = a.room + a.services;
    a.vat = a.hasVat ? Money::percentOf(net, vatRate) : 0;
    a.grandTotal = net + a.vat;
    return a;
}

void InvoiceAmounts::addTo(DocumentValues &values)
{
    const InvoiceAmounts a = compute(values.amount(QStringLiteral("total")),
                                     values.amount(QStringLiteral("sum(price)")), values.amount(QStringLiteral("vat")));
    values.set(QStringLiteral("services"), Money::fromCents(a.services));
    // An empty value rather than 0 keeps the name known to expand() but prints nothing.
    values.set(QStringLiteral("vat_amount"), a.hasVat ? QVariant(Money::fromCents(a.vat)) : QVariant());
    values.set(QStringLiteral("grand_total"), Money::fromCents(a.grandTotal));
}
