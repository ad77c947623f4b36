/*
 * Puts a column of four buttons on the order bar's band and connects their clicks. Invoice and
 * approval go to the mailing object held here, while the export is done in this class from the
 * grid's model. Both use the mailing's folder, so setFolder() moves the mail files and the
 * exported list together.
 */
#include "documents/DocumentButtons.h"

#include "data/AppContext.h"
#include "documents/OrderListExport.h"
#include "orders/OrderGridView.h"
#include "platform/Desktop.h"
#include "platform/Dialogs.h"
#include "platform/ErrorSink.h"
#include "platform/Fonts.h"
#include "ui/FlatButton.h"

#include <QDir>

namespace {

// Right of the four command tiles (570 + 4 x 96), left of the band's picture.
constexpr int kLeft = 955;
constexpr int kTop = 6;
constexpr int kWidth = 127;
constexpr int kHeight = 38;
constexpr int kGap = 4;

}   // namespace

DocumentButtons::DocumentButtons(AppContext &ctx, OrderCommands &commands, OrderGridView &grid, QWidget *band,
                                 QObject *parent)
    : QObject(parent), m_ctx(ctx), m_grid(grid), m_mailing(ctx, commands)
{
    setObjectName(QStringLiteral("DocumentButtons"));
    struct Button
    {
        const char *name;
        const char *caption;
    };
    // The accessors in the header pick buttons by position, so this order must match their indexes
    // 0 to 3.
    const Button buttons[] = {{"InvoiceButton", QT_TR_NOOP("Invoice")},
                              {"ApprovalButton", QT_TR_NOOP("Approval  ")},
                              {"PrintButton", QT_TR_NOOP("Print")},
                              {"ExportButton", QT_TR_NOOP("Export")}};
    int top = kTop;
    for (const Button &b : buttons) {
        // The band is the Qt parent and deletes the buttons; m_buttons only points to them.
        auto *button = new FlatButton(tr(b.caption), band);
        button->setObjectName(QLatin1String(b.name));
        // Drops the trailing blanks of "Approval  " from the name given to assistive tools.
        button->setAccessibleName(tr(b.caption).trimmed());
        button->setGeometry(kLeft, top, kWidth, kHeight);
        button->setFont(openSans(19, true));
        button->setIdleColor(Colors::darkTeal);
        button->setHotColor(Colors::darkTeal);
        m_buttons << button;
        // Tops come out at 6, 48, 90 and 132.
        top += kHeight + kGap;
    }
    ErrorSink &errors = ctx.errors;
    connectGuarded(errors, invoiceButton(), &QPushButton::clicked, this,
                   [this] { m_mailing.invoice(DocumentMailing::Origin::MainWindow); });
    connectGuarded(errors, approvalButton(), &QPushButton::clicked, this, [this] { m_mailing.approval(); });
    connectGuarded(errors, exportButton(), &QPushButton::clicked, this, [this] { exportList(); });
}

void DocumentButtons::setFolder(const QString &folder)
{
    m_mailing.setFolder(folder);
}

void DocumentButtons::exportList()
{
    QList<int> columns;
    for (int c = 0; c < OrderGridModel::ColumnCount; ++c)
        if (!m_grid.isColumnHidden(c))
            columns << c;
    const QString path = QDir(folder()).filePath(QStringLiteral("export.xls"));
    // Must come before the message and the opening: a throw here skips both.
    OrderListExport::write(m_grid.gridModel(), columns, path);
    m_ctx.dialogs.message(tr("Export done !"), Dialogs::Icon::None);
    m_ctx.desktop.open(path);
}
