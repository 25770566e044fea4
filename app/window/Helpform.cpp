/*
 * Shows the usage lines in a frameless dialog that ends with the accepted result. The constructor
 * fills the memo, then watches it: a mouse press reaches Memo1Click through the event filter, and
 * a change of the text reaches Memo1Change through a signal.
 */
#include "app/window/Helpform.h"

#include "app/UsageText.h"

#include <QEvent>
#include <QGuiApplication>
#include <QPlainTextEdit>
#include <QScreen>
#include <QVBoxLayout>

TForm2::TForm2(QWidget *parent) : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint)
{
    setObjectName(QStringLiteral("Form2"));
    setFixedSize(CLIENT_WIDTH, CLIENT_HEIGHT);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Button);
    QFont font = this->font();
    font.setPointSize(8);
    setFont(font);

    Memo1 = new QPlainTextEdit(this);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    Memo1->setFrameShape(QFrame::NoFrame);
    QPalette memoPalette = Memo1->palette();
    // Gives the text area the dialog's own background, so that the two look like one surface.
    memoPalette.setColor(QPalette::Base, palette().color(QPalette::Button));
    Memo1->setPalette(memoPalette);
    QStringList lines;
    for (std::string_view line : usageLines)
        lines << QString::fromLatin1(line.data(), static_cast<qsizetype>(line.size()));
    Memo1->setPlainText(lines.join(QLatin1Char('\n')));
    Memo1->setReadOnly(true);
    Memo1->viewport()->setCursor(Qt::ArrowCursor);
    // Mouse events of a scroll area arrive at its viewport, so a filter on Memo1 itself would miss
    // the clicks.
    Memo1->viewport()->installEventFilter(this);
    // Connected after setPlainText, so that the first filling does not already accept the dialog.
    connect(Memo1, &QPlainTextEdit::textChanged, this, &TForm2::Memo1Change);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(Memo1);

    if (const QScreen *screen = QGuiApplication::primaryScreen()) {
        QRect area = geometry();
        area.moveCenter(screen->geometry().center());
        move(area.topLeft());
    }
}

void TForm2::Memo1Click()
{
    accept();
}

void TForm2::Memo1Change()
{
    accept();
}

bool TForm2::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == Memo1->viewport() && event->type() == QEvent::MouseButtonPress) {
        Memo1Click();
        // The press is consumed here, so the memo does not start a text selection while the dialog
        // closes.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}
