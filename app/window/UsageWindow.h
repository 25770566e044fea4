// UsageWindow: the window that shows the command line's usage text. A
// borderless window of 387 x 336 pixels, centred on the desktop, whose
// read-only text holds the usage lines.
// A click on the text closes it.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class UsageWindow : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int CLIENT_WIDTH = 387;
    static constexpr int CLIENT_HEIGHT = 336;

    explicit UsageWindow(QWidget *parent = nullptr);

    // Both close the window.
    void Memo1Click();
    void Memo1Change();

    QPlainTextEdit *Memo1 = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
