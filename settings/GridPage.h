#pragma once

#include "settings/GridColumns.h"
#include "settings/SettingsPageBase.h"

#include <functional>

class QToolButton;

// A settings page that edits a list in a grid, with Add, Remove and Save at the lower right.
class GridPage : public SettingsPageBase
{
    Q_OBJECT
public:
    // `reload` gives the statement that showing the page loads again; none: showing changes nothing.
    GridPage(AppContext &ctx, const QString &caption, Dataset &dataset, QList<GridColumn> columns,
             SaveFailure saveFailure, std::function<QString()> reload = {}, QWidget *parent = nullptr);

    void load() override;
    DatasetGrid *grid() const { return m_grid; }
    QToolButton *removeButton() const { return m_remove; }

private:
    DatasetGrid *m_grid;
    QToolButton *m_remove;
    std::function<QString()> m_reload;
};
