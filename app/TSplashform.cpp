#include "app/TSplashform.h"

#include "platform/HttpClient.h"
#include "platform/PictureButton.h"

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
constexpr int kSteps = 2000;

// The 1-pixel orange frame, drawn over the full-width bar and status line as well.
class FrameOverlay final : public QWidget
{
public:
    explicit FrameOverlay(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_TransparentForMouseEvents);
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

} // namespace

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
    setStatus(tr("Checking for updates..."));
}

void TSplashform::advance(int steps)
{
    ProgressBar1->setValue(qMin(ProgressBar1->maximum(), ProgressBar1->value() + steps));
}

void TSplashform::setStatus(const QString &text)
{
    Panel1->setText(text);
    repaint();
}

UpdateCheck::Result TSplashform::CheckAndUpdate(Dialogs &dialogs, const UpdateCheck::Settings &settings)
{
    UpdateCheck check(*m_http, dialogs, settings);
    connect(&check, &UpdateCheck::statusChanged, this, &TSplashform::setStatus);
    connect(&check, &UpdateCheck::downloadProgress, this, &TSplashform::showDownloadProgress);
    connect(&check, &UpdateCheck::downloadFinished, this, [this] { ProgressBar1->setValue(ProgressBar1->maximum()); });
    return check.run();
}

void TSplashform::showDownloadProgress(qint64 done, qint64 total)
{
    // The bar counts in bytes, or in kilobytes for files too large for its int range.
    if (total > 0) {
        const int shift = total > std::numeric_limits<int>::max() ? 10 : 0;
        if (ProgressBar1->maximum() != int(total >> shift))
            ProgressBar1->setRange(0, int(total >> shift));
        ProgressBar1->setValue(int(qMin(done, total) >> shift));
    }
    QApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}
