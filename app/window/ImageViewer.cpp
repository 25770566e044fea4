#include "app/window/ImageViewer.h"

#include "app/window/BitmapImage.h"
#include "app/window/ViewerKeys.h"

#include <QKeyEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>
#include <cmath>

ImageViewer::ImageViewer(QWidget *parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setFrameShape(QFrame::NoFrame);
    viewport()->setBackgroundRole(QPalette::Window);
}

ImageViewer::~ImageViewer() = default;

void ImageViewer::setBitmap(const Bitmap &bitmap)
{
    QImage converted = bitmapToImage(bitmap);
    if (converted.isNull()) {
        clearImage();
        return;
    }
    shown = std::make_unique<Bitmap>(bitmap);
    picture = std::move(converted);
    screenPicture = QPixmap();
    updateScrollBars();
    viewport()->update();
}

void ImageViewer::clearImage()
{
    shown.reset();
    picture = QImage();
    screenPicture = QPixmap();
    updateScrollBars();
    viewport()->update();
}

void ImageViewer::setZoomFactor(int percent)
{
    if (percent <= 0 || percent == zoom)
        return;
    zoom = percent;
    updateScrollBars();
    viewport()->update();
}

QSize ImageViewer::zoomedSize() const
{
    if (picture.isNull())
        return {0, 0};
    const auto scaled = [this](int length) {
        return std::max(1, static_cast<int>(std::lround(static_cast<double>(length) * zoom / 100.0)));
    };
    return {scaled(picture.width()), scaled(picture.height())};
}

QRect ImageViewer::imageRect() const
{
    const QSize size = zoomedSize();
    const QSize view = viewport()->size();
    const int left =
        size.width() < view.width() ? (view.width() - size.width()) / 2 : -horizontalScrollBar()->value();
    const int top =
        size.height() < view.height() ? (view.height() - size.height()) / 2 : -verticalScrollBar()->value();
    return {QPoint(left, top), size};
}

void ImageViewer::updateScrollBars()
{
    const QSize size = zoomedSize();
    const QSize view = viewport()->size();
    horizontalScrollBar()->setRange(0, std::max(0, size.width() - view.width()));
    horizontalScrollBar()->setPageStep(view.width());
    verticalScrollBar()->setRange(0, std::max(0, size.height() - view.height()));
    verticalScrollBar()->setPageStep(view.height());
}

void ImageViewer::paintEvent(QPaintEvent *)
{
    QPainter painter(viewport());
    if (picture.isNull())
        return;
    if (screenPicture.isNull())
        screenPicture = QPixmap::fromImage(picture, Qt::DiffuseDither | Qt::DiffuseAlphaDither);
    painter.drawPixmap(imageRect(), screenPicture);
}

void ImageViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void ImageViewer::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT keyDown(event->key(), event->modifiers());
    if (viewerKeyFor(event->key(), event->modifiers()) != ViewerKey::None) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ImageViewer::scrollContentsBy(int, int)
{
    viewport()->update();
}
