#pragma once

#include "app/UpdateCheck.h"

#include <QWidget>

class QLabel;
class QProgressBar;
class Dialogs;
class HttpClient;

// The first window of a run: a borderless, always-on-top card with the product picture, a
// progress bar and a dark status line. It is created fully transparent; start() shows it.
// While it is up, CheckAndUpdate() runs the update check through the window's own HTTP client
// and shows its progress.
class TSplashform : public QWidget
{
    Q_OBJECT
public:
    explicit TSplashform(QWidget *parent = nullptr);
    ~TSplashform() override;

    // Shows the window opaque with the bar at 100 of 2000 and "Checking for updates...".
    void start();
    // Advances the progress bar.
    void advance(int steps);
    // Sets the status line and paints it at once.
    void setStatus(const QString &text);

    UpdateCheck::Result CheckAndUpdate(Dialogs &dialogs, const UpdateCheck::Settings &settings);

    HttpClient &http() { return *m_http; }
    QProgressBar *progressBar() const { return ProgressBar1; }
    QLabel *statusPanel() const { return Panel1; }

private:
    void showDownloadProgress(qint64 done, qint64 total);

    HttpClient *m_http;
    QLabel *Image1;
    QProgressBar *ProgressBar1;
    QLabel *Panel1;
};
