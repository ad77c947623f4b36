/*
 * Builds a settings page around one DatasetGrid and has the base class add the row and save
 * buttons.
 */
#include "settings/GridPage.h"

#include "data/AppContext.h"
#include "data/Dataset.h"
#include "settings/DatasetGrid.h"

#include <QBoxLayout>

GridPage::GridPage(AppContext &ctx, const QString &caption, Dataset &dataset, QList<GridColumn> columns,
                   SaveFailure saveFailure, std::function<QString()> reload, QWidget *parent)
    : SettingsPageBase(ctx, caption, &dataset, parent), m_reload(std::move(reload))
{
    m_grid = new DatasetGrid(dataset, std::move(columns), ctx.errors, this);
    m_grid->setObjectName(QStringLiteral("Grid"));
    m_grid->setAccessibleName(caption);
    content()->addWidget(m_grid, 1);
    setGrid(m_grid);
    m_remove = addRowButtons();
    addSaveButton(saveFailure);
}

void GridPage::load()
{
    // The statement is asked for at each call, so it can follow values that changed after the page
    // was built.
    if (m_reload)
        dataset()->openWith(m_reload());
}
