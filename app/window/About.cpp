/*
 * Shows a frameless window cut to the outline of its picture, used both as a start-up splash and
 * as a modal About box. showSplash and showAbout set their own flags and time limit; after that a
 * click, Escape or the timer closes either one and hands over to the main window through the
 * shared ApplicationState. Mouse events of the labels arrive through eventFilter. showAbout waits
 * in a local event loop that hideEvent or the destructor ends by way of modalLoop_.
 */
#include "app/window/About.h"

#include "BuildConfig.h"
#include "app/FileVersion.h"
#include "app/window/ApplicationState.h"
#include "app/window/WindowShape.h"
#include "shared/OpenUrl.h"

#include <QCoreApplication>
#include <QEvent>
#include <QEventLoop>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QPixmap>
#include <QPointer>
#include <QScreen>
#include <QShortcut>
#include <QTimer>

#include <algorithm>

namespace
{

constexpr int FORM_WIDTH = 506;
constexpr int FORM_HEIGHT = 384;

const QString &picturePath()
{
    static const QString path = QStringLiteral(":/window/about.png");
    return path;
}

// The picture's outline, made once and kept for the whole run.
const QRegion &aboutShape()
{
    // Built at the first call and not at program start, because the picture is a resource that the
    // constructor registers first.
    static const QRegion shape = windowShape(QImage(picturePath()));
    return shape;
}

void setTextColour(QLabel &label, const QColor &colour)
{
    QPalette palette = label.palette();
    palette.setColor(QPalette::WindowText, colour);
    label.setPalette(palette);
}

} // namespace

TAboutForm::TAboutForm(QWidget *parent) : QWidget(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    // Must come before the first use of picturePath, as it makes the compiled-in picture
    // available.
    Q_INIT_RESOURCE(about);
    desktop_ = &systemDesktop();

    setObjectName(QStringLiteral("AboutForm"));
    setWindowTitle(QStringLiteral("About"));
    setFixedSize(FORM_WIDTH, FORM_HEIGHT);
    // Closing this window never ends the program: the splash hands over to
    // the main window, and the About box sits over it.
    setAttribute(Qt::WA_QuitOnClose, false);
    // Escape does what a click on the picture does.
    auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
    connect(escape, &QShortcut::activated, this, &TAboutForm::Image1Click);

    Image1 = new QLabel(this);
    Image1->setObjectName(QStringLiteral("Image1"));
    Image1->setGeometry(0, 0, FORM_WIDTH, FORM_HEIGHT);
    Image1->setPixmap(QPixmap(picturePath()));
    // QLabel has no click signal, so clicks are picked out in eventFilter.
    Image1->installEventFilter(this);

    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setText(QStringLiteral(VEXTREL_SITE_ADDRESS));
    QFont linkFont(QStringLiteral("Monospace"));
    linkFont.setStyleHint(QFont::TypeWriter);
    linkFont.setFixedPitch(true);
    linkFont.setPixelSize(13);
    linkFont.setBold(true);
    Label1->setFont(linkFont);
    setTextColour(*Label1, Qt::blue);
    Label1->setCursor(Qt::PointingHandCursor);
    // Without tracking, move events would arrive only while a button is held down.
    Label1->setMouseTracking(true);
    // The whole address stays readable however long the build's address is.
    const QSize linkSize = Label1->sizeHint();
    // 139 by 16 is the minimum: a hint of 210 by 15 gives a label of 210 by 16.
    Label1->setGeometry(176, 320, std::max(139, linkSize.width()), std::max(16, linkSize.height()));
    Label1->installEventFilter(this);

    Version = new QLabel(this);
    Version->setObjectName(QStringLiteral("Version"));
    QFont versionFont(QStringLiteral("Sans Serif"));
    versionFont.setStyleHint(QFont::SansSerif);
    versionFont.setPointSize(8);
    Version->setFont(versionFont);
    Version->setText(versionCaption(QCoreApplication::applicationFilePath()));
    Version->move(296, 208);
    // No layout manages this label, so it has to be sized to its text here.
    Version->adjustSize();

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    connect(Timer1, &QTimer::timeout, this, &TAboutForm::Timer1Timer);
}

TAboutForm::~TAboutForm()
{
    // Lets showAbout return if the form is deleted while its loop runs.
    if (modalLoop_)
        modalLoop_->quit();
}

QString TAboutForm::versionCaption(const QString &executablePath)
{
    return QStringLiteral("Version: ") +
           QString::fromStdString(fileVersionText(QFile::encodeName(executablePath).toStdString()));
}

void TAboutForm::showSplash()
{
    // Changing the flags hides a visible widget, so show has to come afterwards. This method
    // returns at once and the timer fires from the caller's event loop.
    setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
    setWindowModality(Qt::NonModal);
    Timer1->setInterval(SPLASH_TIME_MS);
    Timer1->start();
    show();
}

void TAboutForm::showAbout()
{
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    // Modality takes effect when a window is shown, so it is set before show.
    setWindowModality(Qt::ApplicationModal);
    Timer1->setInterval(ABOUT_TIME_MS);
    Timer1->start();
    show();

    QEventLoop loop;
    // Published before exec so that hideEvent and the destructor can reach this loop, which lives
    // on the stack.
    modalLoop_ = &loop;
    // Becomes null if the form is deleted during the loop; after that no member may be touched,
    // hence the early return below.
    QPointer<TAboutForm> self(this);
    // If the window is already hidden again, its quit has come too early to end a loop started
    // now, and exec would keep waiting.
    if (isVisible())
        loop.exec(QEventLoop::DialogExec);
    if (!self)
        return;
    modalLoop_ = nullptr;
    setWindowModality(Qt::NonModal);
}

void TAboutForm::FormActivate()
{
    setMask(aboutShape());
}

void TAboutForm::Image1Click()
{
    // Closing hides the window, which also ends the wait in showAbout. The timer is stopped so
    // that it cannot fire later for a closed window.
    close();
    Timer1->stop();
    handOverToMainForm();
}

void TAboutForm::Timer1Timer()
{
    // QTimer repeats by default, so it is stopped to act once per showing. Unlike in Image1Click,
    // the main window is shown before this one closes.
    Timer1->stop();
    handOverToMainForm();
    close();
}

void TAboutForm::Label1Click()
{
    // A browser that cannot be started leaves nothing to report.
    openUrl(VEXTREL_SITE_ADDRESS, SW_SHOWNORMAL, *desktop_);
}

void TAboutForm::Label1MouseMove()
{
    Label1->setEnabled(true);
    setTextColour(*Label1, Qt::red);
    Label1->update();
}

void TAboutForm::Label1MouseLeave()
{
    setTextColour(*Label1, Qt::blue);
    Label1->update();
}

void TAboutForm::handOverToMainForm()
{
    // showMainForm works as a latch: the first hand-over sets it, and later ones, such as from an
    // About box, return without effect. It is set even when mainForm is still null.
    ApplicationState &state = applicationState();
    if (state.showMainForm)
        return;
    state.showMainForm = true;
    if (state.mainForm)
        state.mainForm->show();
}

bool TAboutForm::eventFilter(QObject *watched, QEvent *event)
{
    // The type test comes first because the cast is valid only for mouse events.
    const bool leftRelease = event->type() == QEvent::MouseButtonRelease &&
                             static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton;
    if (watched == Image1 && leftRelease) {
        Image1Click();
        // Returning true keeps the event from the label. Hover events fall through to the base
        // class, so the label still handles them.
        return true;
    }
    if (watched == Label1) {
        switch (event->type()) {
        case QEvent::Enter:
        case QEvent::MouseMove:
            Label1MouseMove();
            break;
        case QEvent::Leave:
            Label1MouseLeave();
            break;
        case QEvent::MouseButtonRelease:
            if (leftRelease) {
                Label1Click();
                return true;
            }
            break;
        default:
            break;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void TAboutForm::changeEvent(QEvent *event)
{
    // This event comes on gaining and on losing activation; isActiveWindow picks out the gain.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        FormActivate();
    QWidget::changeEvent(event);
}

void TAboutForm::showEvent(QShowEvent *event)
{
    // The shape is set before the first frame too, so the white around the
    // picture never shows even where the window does not become active.
    FormActivate();
    centreOnScreen();
    QWidget::showEvent(event);
}

void TAboutForm::hideEvent(QHideEvent *event)
{
    // Ends the wait in showAbout however the window came to be hidden. For a splash the pointer is
    // null.
    if (modalLoop_)
        modalLoop_->quit();
    QWidget::hideEvent(event);
}

void TAboutForm::centreOnScreen()
{
    const QScreen *screen = this->screen() ? this->screen() : QGuiApplication::primaryScreen();
    if (!screen)
        return;
    QRect frame(QPoint(0, 0), size());
    // Centres within the area left free by panels. On a free area of 1920 by 1080 at the origin,
    // the top left corner lands at 707, 348.
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
}
