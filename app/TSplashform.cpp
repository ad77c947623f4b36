/*
 * Shows the start-up window with a progress bar and a status line, and runs the update check from
 * it. The constructor leaves it fully transparent and start() brings it up; advance() and
 * setStatus() then report progress. CheckAndUpdate() connects the check's signals to the same bar
 * and line, and wraps the dialogs so that the splash hides while a message or question is open.
 * Painting is forced at certain points, because the work runs in the same thread and may not
 * return to the event loop.
 */
#include "app/TSplashform.h"

#include "platform/Dialogs.h"
#include "platform/HttpClient.h"
#include "ui/PictureButton.h"

#include <QApplication>
#include <QLabel>
#include <QPainter>
#include <QProgressBar>
#include <QScreen>

#include <limits>

namespace {

const QColor kOrange(246, 141, 31);
const QColor kStatusGrey(57, 61, 60);
constexpr int kWidth = 337;
constexpr int kHeight = 215;
constexpr int kStatusHeight = 54;
// The full range of the bar until a download sets its own.
constexpr int kSteps = 2000;

// The 1-pixel orange frame, drawn over the full-width bar and status line as well.
class FrameOverlay final : public QWidget
{
public:
    explicit FrameOverlay(QWidget *parent) : QWidget(parent)
    {
        // The overlay covers the whole splash, so mouse events have to pass through to the widgets
        // beneath.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Takes the parent's size once, so the parent must have its final size before the overlay
        // is made.
        setGeometry(parent->rect());
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter painter(this);
        painter.setPen(kOrange);
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

// A message box opens centred on the screen, where the always-on-top splash stands and would
// cover it: the splash steps aside while a box is open.
class AsideDialogs final : public Dialogs
{
public:
    AsideDialogs(Dialogs &inner, QWidget &splash) : m_inner(inner), m_splash(splash) { }
    void message(const QString &text, Icon icon) override
    {
        const Aside aside(m_splash);
        m_inner.message(text, icon);
    }
    bool ask(const QString &text, Icon icon) override
    {
        const Aside aside(m_splash);
        // The answer is obtained before the guard's destructor runs, so the splash returns only
        // after the box has closed.
        return m_inner.ask(text, icon);
    }
    QString openFile(const QString &title, const QString &filter) override { return m_inner.openFile(title, filter); }
    QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) override
    {
        return m_inner.saveFile(title, filter, suggestedName);
    }

private:
    class Aside
    {
    public:
        // Visibility is noted before hiding, so a splash that was already hidden is not brought up
        // afterwards.
        explicit Aside(QWidget &w) : m_widget(w), m_wasVisible(w.isVisible()) { m_widget.hide(); }
        ~Aside()
        {
            if (m_wasVisible) {
                m_widget.show();
                // Draws at once, since the caller may go on working without reaching the event
                // loop.
                m_widget.repaint();
            }
        }
        // A copy would show the splash again at its own destruction, possibly while the box is
        // still open.
        Aside(const Aside &) = delete;
        Aside &operator=(const Aside &) = delete;

    private:
        QWidget &m_widget;
        bool m_wasVisible;
    };

    Dialogs &m_inner;
    QWidget &m_splash;
};

}   // namespace

TSplashform::TSplashform(QWidget *parent)
    : QWidget(parent, Qt::SplashScreen | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      m_http(new HttpClient(this))
{
    setObjectName(QStringLiteral("TSplashform"));
    setWindowTitle(QStringLiteral("Velmor"));
    setFixedSize(kWidth, kHeight);
    setAutoFillBackground(true);
    QPalette palette = this->palette();
    palette.setColor(QPalette::Window, Qt::white);
    setPalette(palette);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(40, 5, 248, 138);
    Image1->setPixmap(picture(QStringLiteral(":/pictures/splash.svg"), Image1->size()));
    Image1->setAccessibleName(tr("Velmor"));

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setGeometry(0, 145, kWidth, 17);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setStyleSheet(QStringLiteral("QProgressBar { border: none; background: #f0f0f1; }"
                                               "QProgressBar::chunk { background: #f68d1f; }"));

    Panel1 = new QLabel(tr("Loading..."), this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    // The panel starts at 215 - 54 = 161 and the bar ends at 145 + 17 = 162, so the panel, created
    // later, covers the bar's last row.
    Panel1->setGeometry(0, kHeight - kStatusHeight, kWidth, kStatusHeight);
    Panel1->setAlignment(Qt::AlignCenter);
    Panel1->setAutoFillBackground(true);
    QPalette status = Panel1->palette();
    status.setColor(QPalette::Window, kStatusGrey);
    status.setColor(QPalette::WindowText, Qt::white);
    Panel1->setPalette(status);
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(13);
    Panel1->setFont(font);

    (new FrameOverlay(this))->raise();

    if (const QScreen *screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    setWindowOpacity(0.0);
}

TSplashform::~TSplashform() = default;

void TSplashform::start()
{
    ProgressBar1->setRange(0, kSteps);
    ProgressBar1->setValue(0);
    show();
    setWindowOpacity(1.0);
    advance(100);
    // Comes last because setStatus() repaints, which puts the first 100 of 2000 steps, 5 percent,
    // on screen together with the text.
    setStatus(tr("Checking for updates..."));
}

void TSplashform::advance(int steps)
{
    // QProgressBar ignores a value above its maximum, so the sum is capped: 1950 + 100 gives 2000
    // and not an unchanged 1950.
    ProgressBar1->setValue(qMin(ProgressBar1->maximum(), ProgressBar1->value() + steps));
}

void TSplashform::setStatus(const QString &text)
{
    Panel1->setText(text);
    repaint();
}

// Returns when the check is over. The wrapper is declared before the check that uses it and so
// outlives it, and the connections end with the check.
UpdateCheck::Result TSplashform::CheckAndUpdate(Dialogs &dialogs, const UpdateCheck::Settings &settings)
{
    AsideDialogs aside(dialogs, *this);
    UpdateCheck check(*m_http, aside, settings);
    connect(&check, &UpdateCheck::statusChanged, this, &TSplashform::setStatus);
    connect(&check, &UpdateCheck::downloadProgress, this, &TSplashform::showDownloadProgress);
    connect(&check, &UpdateCheck::downloadFinished, this, [this] { ProgressBar1->setValue(ProgressBar1->maximum()); });
    return check.run();
}

void TSplashform::showDownloadProgress(qint64 done, qint64 total)
{
    // The bar counts in bytes, or in kilobytes for files too large for its int range.
    if (total > 0) {
        // A total of 3,000,000,000 bytes exceeds the int limit and becomes 2,929,687 after the
        // shift by 10; 50,000,000 stays as it is.
        const int shift = total > std::numeric_limits<int>::max() ? 10 : 0;
        if (ProgressBar1->maximum() != int(total >> shift))
            ProgressBar1->setRange(0, int(total >> shift));
        // The same shift applies to both numbers, and capping at the total keeps the value within
        // the range. An unknown total of zero or less leaves the bar alone.
        ProgressBar1->setValue(int(qMin(done, total) >> shift));
    }
    // Lets the window redraw during the download while clicks and keys stay queued, so no user
    // action can start in the middle of the check.
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
