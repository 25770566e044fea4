// TForm2: the usage window. A borderless window of 387 x 336 pixels, centred on
// the desktop, whose read-only text holds the usage lines of the command line.
// A click on the text closes it.
#pragma once

#include <QDialog>

class QPlainTextEdit;

class TForm2 : public QDialog
{
    Q_OBJECT

  public:
    static constexpr int CLIENT_WIDTH = 387;
    static constexpr int CLIENT_HEIGHT = 336;

    explicit TForm2(QWidget *parent = nullptr);

    // Both close the window.
    void Memo1Click();
    void Memo1Change();

    QPlainTextEdit *Memo1 = nullptr;

  protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
