#pragma once

#include <QLineEdit>

class QAction;

// The order's card number, shown by its last four digits. The full number is shown, and can be
// changed, only after the box's "Show card number" action, which the editor records in the
// order's history first. An order without a number takes one typed in at once.
class CardNumberBox : public QLineEdit
{
    Q_OBJECT
public:
    explicit CardNumberBox(QWidget *parent = nullptr);

    // What the order holds: the number as loaded, or as typed once it is shown.
    QString number() const;
    // The order's number; the box masks it again.
    void setNumber(const QString &number);
    bool isRevealed() const { return m_revealed; }
    // Shows the full number (after the history row is written).
    void reveal();
    QAction *showAction() const { return m_show; }

Q_SIGNALS:
    // The user asked to see the full number.
    void showRequested();

private:
    void refresh();

    QString m_number;
    bool m_revealed = false;
    QAction *m_show;
};
