#pragma once

class QString;
class QWidget;

// Gives the corner buttons of the table views in `root` (each selects every row of its view) a
// name for assistive technology; the views make these buttons themselves, without names.
void nameCornerButtons(QWidget &root, const QString &name);
