/*
 * Drives the About window both as a start-up splash and as a modal box, using synthetic events and
 * its own timer. The splash hands over to a main window, here a plain widget registered in the
 * global application state, while the modal box just closes. Other tests check the layout, the
 * version caption, the site link through a recording desktop, and the window mask. The state is
 * global, so it is reset before each test.
 */
#include "app/window/About.h"

#include "BuildConfig.h"
#include "app/VersionResource.h"
#include "app/window/ApplicationState.h"
#include "app/window/WindowShape.h"
#include "shared/Desktop.h"

#include "support/TempDir.h"

#include <QCoreApplication>
#include <QImage>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <QTimer>

#include <fstream>
#include <string>
#include <vector>

// This test program carries version data of its own, 2.300.3.0: the window
// shows the minor number by its low 8 bits.
extern "C" {
// Nothing refers to this constant by name, so "used" keeps the compiler from dropping it. 300 is
// 0x12C and its low byte 0x2C is 44, which gives the caption 2.44.3.
__attribute__((section(VEXTREL_VERSION_SECTION), used))
const VersionResource aboutTestVersion = {"VEXTREL-VERSION", (2u << 16) | 300u, (3u << 16) | 0u};
}

namespace
{

// Takes the place of the real desktop, so a click on the link opens no browser. It keeps the
// address and show command for the test to compare; the registry and command line calls just
// report failure.
class RecordingDesktop : public Desktop
{
  public:
    int shellOpen(const std::string &address, int showCommand) override
    {
        opened.push_back(address);
        shownAs = showCommand;
        return OPEN_SUCCEEDED;
    }
    int readDefaultValue(RegistryRoot, const std::string &, std::string &) override
    {
        return REGISTRY_NOT_FOUND;
    }
    int startCommandLine(const std::string &, int) override { return OPEN_FAILED; }

    std::vector<std::string> opened;
    int shownAs = 0;
};

QColor linkColour(const TAboutForm &form)
{
    return form.Label1->palette().color(QPalette::WindowText);
}

// Delivers the event straight to the widget, without the window system. Qt's buttons() describes
// the state after the event, so the left button is held only for a press; a release names it as
// the button that changed but no longer as held.
void sendMouse(QWidget *widget, QEvent::Type type)
{
    const QPointF at(4, 4);
    QMouseEvent event(type, at, widget->mapToGlobal(at),
                      type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

void click(QWidget *widget)
{
    sendMouse(widget, QEvent::MouseButtonPress);
    sendMouse(widget, QEvent::MouseButtonRelease);
}

} // namespace

// One mainForm serves all the tests as the window the splash hands over to.
class AboutTest : public QObject
{
    Q_OBJECT

    QWidget mainForm;

  private slots:
    // Qt Test calls this before every test function and every data row, so a hand-over in one test
    // does not leave the main window shown for the next.
    void init()
    {
        mainForm.hide();
        applicationState().showMainForm = false;
        applicationState().mainForm = &mainForm;
    }

    void windowLayout()
    {
        TAboutForm form;
        QCOMPARE(form.size(), QSize(506, 384));
        QCOMPARE(form.windowTitle(), QStringLiteral("About"));
        QVERIFY(form.windowFlags() & Qt::FramelessWindowHint);
        QCOMPARE(form.Image1->geometry(), QRect(0, 0, 506, 384));
        QVERIFY(!form.Image1->pixmap().isNull());
        QCOMPARE(form.Label1->text(), QStringLiteral(VEXTREL_SITE_ADDRESS));
        QCOMPARE(form.Label1->pos(), QPoint(176, 320));
        // A label narrower than its size hint would cut off the text.
        QVERIFY(form.Label1->width() >= form.Label1->sizeHint().width());
        QVERIFY(form.Label1->font().bold());
        QVERIFY(form.Label1->font().fixedPitch());
        QCOMPARE(form.Version->pos(), QPoint(296, 208));
        QVERIFY(!form.Timer1->isActive());
    }

    void versionLabelShowsTheProgramsVersion()
    {
        TAboutForm form;
        QCOMPARE(form.Version->text(), QStringLiteral("Version: 2.44.3"));
        QVERIFY(form.Version->width() >= form.Version->sizeHint().width());

        TempDir dir;
        // The temporary stream closes at the end of this statement, so the text is on disk before
        // the caption is read.
        std::ofstream(dir.file("plain")) << "not a program";
        // A file without version data yields the bare prefix, not an error.
        QCOMPARE(TAboutForm::versionCaption(QString::fromStdString(dir.file("plain"))),
                 QStringLiteral("Version: "));
    }

    void linkTurnsRedUnderThePointerAndOpensTheSite()
    {
        TAboutForm form;
        RecordingDesktop desktop;
        // Must come before the click, so that the recorder receives the request.
        form.setDesktop(desktop);
        QCOMPARE(linkColour(form), QColor(Qt::blue));

        QEvent enter(QEvent::Enter);
        QCoreApplication::sendEvent(form.Label1, &enter);
        QCOMPARE(linkColour(form), QColor(Qt::red));
        sendMouse(form.Label1, QEvent::MouseMove);
        QCOMPARE(linkColour(form), QColor(Qt::red));
        QEvent leave(QEvent::Leave);
        QCoreApplication::sendEvent(form.Label1, &leave);
        QCOMPARE(linkColour(form), QColor(Qt::blue));

        click(form.Label1);
        QCOMPARE(desktop.opened, std::vector<std::string>{VEXTREL_SITE_ADDRESS});
        QCOMPARE(desktop.shownAs, SW_SHOWNORMAL);
    }

    void splashHandsOverWhenItsTimeIsUp()
    {
        TAboutForm form;
        form.showSplash();
        QVERIFY(form.isVisible());
        QVERIFY(form.Timer1->isActive());
        QCOMPARE(form.Timer1->interval(), TAboutForm::SPLASH_TIME_MS);
        QCOMPARE(TAboutForm::SPLASH_TIME_MS, 3000);
        QVERIFY(!mainForm.isVisible());

        // The real timer drives the hand-over; shortened so the test is quick.
        form.Timer1->setInterval(20);
        // Runs the event loop until the form hides or the wait times out. Changing the interval of
        // a running timer restarts it, so the hand-over comes after about 20 ms instead of 3 s.
        QTRY_VERIFY(!form.isVisible());
        QVERIFY(mainForm.isVisible());
        QVERIFY(applicationState().showMainForm);
        QVERIFY(!form.Timer1->isActive());
    }

    void clickOnSplashPictureOpensTheMainWindowAtOnce()
    {
        TAboutForm form;
        form.showSplash();
        click(form.Image1);
        QVERIFY(!form.isVisible());
        QVERIFY(mainForm.isVisible());
        QVERIFY(applicationState().showMainForm);
        QVERIFY(!form.Timer1->isActive());

        // The main window is shown once: a late timer event does not show it again.
        mainForm.hide();
        // Calls the handler directly, as a timer event already queued at the click would. The main
        // window was hidden first, so a second hand-over would show.
        form.Timer1Timer();
        QVERIFY(!mainForm.isVisible());
    }

    void aboutBoxIsModalAndOnlyCloses_data()
    {
        QTest::addColumn<bool>("byClick");
        QTest::newRow("picture clicked") << true;
        QTest::newRow("time is up") << false;
        // The lambda checks the row's tag before byClick, so this value does not decide anything
        // here.
        QTest::newRow("escape") << true;
    }

    void aboutBoxIsModalAndOnlyCloses()
    {
        QFETCH(bool, byClick);
        // From the menu the main window is up already.
        applicationState().showMainForm = true;
        TAboutForm form;
        int interval = 0;
        bool modal = false;
        // showAbout() returns only once the box is closed, so the checks and the closing action
        // are queued beforehand and run inside its event loop. Results are stored and compared
        // later because a failing QVERIFY in the lambda would return from the lambda alone and
        // leave the box open.
        QTimer::singleShot(0, &form, [&] {
            interval = form.Timer1->interval();
            modal = form.isVisible() && form.isModal();
            if (QByteArray(QTest::currentDataTag()) == "escape")
                QTest::keyClick(&form, Qt::Key_Escape);
            else if (byClick)
                click(form.Image1);
            else
                form.Timer1->setInterval(20);
        });
        form.showAbout();

        QCOMPARE(interval, TAboutForm::ABOUT_TIME_MS);
        QCOMPARE(TAboutForm::ABOUT_TIME_MS, 10000);
        QVERIFY(modal);
        QVERIFY(!form.isVisible());
        QVERIFY(!form.Timer1->isActive());
        QVERIFY(!mainForm.isVisible());
        QVERIFY(applicationState().showMainForm);
    }

    // The window takes the picture's outline; the link and the version sit
    // on the picture, so no part of them is cut away.
    void shapeFollowsThePictureAndKeepsTheLabels()
    {
        TAboutForm form;
        form.showSplash();
        QVERIFY(QTest::qWaitForWindowExposed(&form));
        const QRegion shape = form.mask();
        QCOMPARE(shape, windowShape(QImage(QStringLiteral(":/window/about.png"))));
        QVERIFY(!shape.contains(QPoint(0, 0)));
        // A mask equal to the full rectangle would mean that no outline was cut.
        QVERIFY(shape != QRegion(form.rect()));
        // Subtracting the shape leaves exactly the part of the label that would be cut away.
        QVERIFY((QRegion(form.Label1->geometry()) - shape).isEmpty());
        QVERIFY((QRegion(form.Version->geometry()) - shape).isEmpty());
        form.Timer1->stop();
    }
};

QTEST_MAIN(AboutTest)
#include "AboutTest.moc"
