/*
 * Keeps the full number in m_number and lets refresh() derive text, read-only state and the
 * action's visibility from it. The box only emits showRequested(); its owner must answer with
 * reveal().
 */
#include "orders/CardNumberBox.h"

#include "platform/CardNumbers.h"

#include <QAction>
#include <QStyle>
#include <QWidget>

CardNumberBox::CardNumberBox(QWidget *parent) : QLineEdit(parent)
{
    m_show = addAction(style()->standardIcon(QStyle::SP_FileDialogContentsView), QLineEdit::TrailingPosition);
    m_show->setObjectName(QStringLiteral("ShowCardNumber"));
    m_show->setText(tr("Show card number"));
    m_show->setToolTip(tr("Show card number"));
    for (QObject *button : m_show->associatedObjects())
        if (auto *widget = qobject_cast<QWidget *>(button))
            widget->setAccessibleName(m_show->text());
    connect(m_show, &QAction::triggered, this, &CardNumberBox::showRequested);
    refresh();
}

QString CardNumberBox::number() const
{
    // Read-only means masked: the text is then not the real number. Once editable, typing changes
    // only the text, so m_number may be stale.
    return isReadOnly() ? m_number : text();
}

void CardNumberBox::setNumber(const QString &number)
{
    m_number = number;
    m_revealed = false;
    refresh();
}

void CardNumberBox::reveal()
{
    m_revealed = true;
    refresh();
}

// Overwrites the text with m_number, replacing anything typed since setNumber().
void CardNumberBox::refresh()
{
    const bool masked = !m_revealed && !m_number.isEmpty();
    setReadOnly(masked);
    setText(masked ? CardNumbers::masked(m_number) : m_number);
    m_show->setVisible(masked);
}
