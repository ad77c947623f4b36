#pragma once

#include <QLocale>
#include <QString>

// A byte count as the download progress shows it: "1023 bytes", "1.50 Kb", "1.00 Mb", with the
// locale's decimal separator and no digit grouping.
QString sizeText(qint64 bytes, const QLocale &locale = QLocale());
