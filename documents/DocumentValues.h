#pragma once

#include <QHash>
#include <QLocale>
#include <QString>
#include <QVariant>

class Dataset;

// The values a template is filled from, by column name (letter case ignored), and the rule that
// writes them into a template text: "{name}" gives the value as the program shows it,
// "{total:money}" two decimals with the locale's currency symbol, "{checkin:longdate}" the day,
// the month's name and the year ("01 August 2015"), "{checkin:receiptdate}" the year first
// ("2015 August 01"). An empty value prints as nothing in any format.
class DocumentValues
{
public:
    explicit DocumentValues(const QLocale &locale = QLocale()) : m_locale(locale) { }

    void set(const QString &name, const QVariant &value) { m_values.insert(name.toLower(), value); }
    // Every field of the dataset's current row.
    void addRow(const Dataset &dataset);

    bool contains(const QString &name) const { return m_values.contains(name.toLower()); }
    QVariant value(const QString &name) const { return m_values.value(name.toLower()); }
    // Whether the value is empty or the number 0.
    bool isBlankOrZero(const QString &name) const;
    // A value as an amount: empty counts as 0.
    double amount(const QString &name) const;

    // `text` with every placeholder replaced. Throws VelmorError naming the placeholder when a
    // name is unknown or a format does not exist; a value is never read as a placeholder itself.
    QString expand(const QString &text) const;

    QString format(const QVariant &value, const QString &format) const;
    QString money(double amount) const;
    const QLocale &locale() const { return m_locale; }

private:
    QLocale m_locale;
    QHash<QString, QVariant> m_values;
};
