// TAboutForm: the about window. A borderless window shaped like its picture,
// showing the program's version and a link to the maker's web site. It serves
// as the start-up splash (3 s, then the main window) and as the About box
// (10 s, modal).
#pragma once

#include <QWidget>

class Desktop;
class QEventLoop;
class QLabel;
class QTimer;

class TAboutForm : public QWidget
{
    Q_OBJECT

  public:
    static constexpr int SPLASH_TIME_MS = 3 * 1000;
    static constexpr int ABOUT_TIME_MS = 10 * 1000;

    explicit TAboutForm(QWidget *parent = nullptr);
    ~TAboutForm() override;

    // Shows the window without modality for the splash time. When the timer
    // fires or the picture is clicked, the main window is shown (once) and
    // this window closes.
    void showSplash();
    // Shows the window modally for the about time; returns once it has
    // closed. A click on the picture only closes it.
    void showAbout();

    // The desktop the link opens the web site with (the system's by default).
    void setDesktop(Desktop &desktop) { desktop_ = &desktop; }

    // "Version: " and the version of the executable at path.
    static QString versionCaption(const QString &executablePath);

    // Event handlers.
    void FormActivate();
    void Image1Click();
    void Timer1Timer();
    void Label1Click();
    void Label1MouseMove();
    void Label1MouseLeave();

    // Controls (owned by the window through Qt's parent links).
    QLabel *Image1 = nullptr;
    QLabel *Label1 = nullptr;
    QLabel *Version = nullptr;
    QTimer *Timer1 = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void hideEvent(QHideEvent *event) override;

  private:
    // Shows the main window unless it has been shown already.
    static void handOverToMainForm();
    void centreOnScreen();

    Desktop *desktop_;
    // The running modal loop of showAbout, if any (lent).
    QEventLoop *modalLoop_ = nullptr;
};
