/*
 * Draws one image from three linked copies: shown is the shared bitmap, picture its QImage, and
 * screenPicture a pixmap built when painting needs it. The zoom comes from setZoomFactor or, while
 * fit is not None, from refit, which runs for a new image and on each resize. Both end in
 * applyZoom, which sets the scroll ranges, repaints and reports the change. Painting then reads
 * zoom and the scroll bars through imageRect.
 */
#include "app/window/ImageViewer.h"

#include "app/window/BitmapImage.h"
#include "app/window/Checkerboard.h"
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

void ImageViewer::setBitmap(std::shared_ptr<const Bitmap> bitmap)
{
    QImage converted = bitmap != nullptr ? bitmapToImage(*bitmap) : QImage();
    // Tested before any member changes, so shown and picture are either both set or both empty.
    if (converted.isNull()) {
        clearImage();
        return;
    }
    shown = std::move(bitmap);
    picture = std::move(converted);
    // Must be dropped here: paintEvent compares only sizes and would otherwise keep showing the
    // old image when the new one is equally large.
    screenPicture = QPixmap();
    fit = Fit::ShrinkOnly;
    refit();
    // Needed even after refit, because applyZoom returns early when the zoom stays the same, while
    // the new image may have another size.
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
    if (percent <= 0)
        return;
    // Set even if the percentage is already the current one, so that later resizes leave the zoom
    // alone.
    fit = Fit::None;
    applyZoom(percent);
}

void ImageViewer::fitToWindow()
{
    fit = Fit::Whole;
    refit();
}

int ImageViewer::fitZoom() const
{
    if (picture.isNull())
        return 100;
    const QSize view = viewport()->size();
    const double across = static_cast<double>(view.width()) / picture.width();
    const double down = static_cast<double>(view.height()) / picture.height();
    // The tighter axis decides, rounded down so the image does not spill over: 1200 x 900 in a
    // view of 500 x 300 gives 41.6 and 33.3, hence 33 percent and 396 x 297 pixels. The lower
    // bound of 1 keeps the zoom positive in a tiny view.
    return std::max(1, static_cast<int>(std::floor(std::min(across, down) * 100.0)));
}

void ImageViewer::refit()
{
    if (picture.isNull() || fit == Fit::None)
        return;
    const int wanted = fitZoom();
    // ShrinkOnly caps the zoom at 100: a fit of 250 percent shows a small image at its own size,
    // where Whole would enlarge it.
    applyZoom(fit == Fit::ShrinkOnly ? std::min(100, wanted) : wanted);
}

void ImageViewer::applyZoom(int percent)
{
    if (percent == zoom)
        return;
    zoom = percent;
    updateScrollBars();
    viewport()->update();
    Q_EMIT zoomChanged(zoom);
}

QSize ImageViewer::zoomedSize() const
{
    if (picture.isNull())
        return {0, 0};
    const auto scaled = [this](int length) {
        // At least one pixel per side, so a very thin image does not vanish at a low zoom.
        return std::max(1, static_cast<int>(std::lround(static_cast<double>(length) * zoom / 100.0)));
    };
    return {scaled(picture.width()), scaled(picture.height())};
}

QRect ImageViewer::imageRect() const
{
    const QSize size = zoomedSize();
    const QSize view = viewport()->size();
    // Each axis is centred while the image is narrower than the view; otherwise the scroll value
    // shifts it, so a value of 120 puts the left edge at -120.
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
    // The range is just the hidden part: 1000 pixels in a view of 600 scroll from 0 to 400. An
    // image that fits gets the range 0 to 0.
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
    const QRect target = imageRect();
    // Made for the zoom: an image shown smaller is reduced once here rather
    // than at every paint, and its screen copy is no larger than the view.
    const bool reduced = target.width() < picture.width() && target.height() < picture.height();
    // An image of 4000 x 3000 at 25 percent keeps a pixmap of 1000 x 750. At 100 percent or more
    // the pixmap has the image's own size and drawPixmap does the enlarging, so zooming in further
    // does not rebuild it.
    const QSize wanted = reduced ? target.size() : picture.size();
    if (screenPicture.isNull() || screenPicture.size() != wanted) {
        const QImage source =
            reduced ? picture.scaled(wanted, Qt::IgnoreAspectRatio, Qt::FastTransformation) : picture;
        screenPicture = QPixmap::fromImage(source, Qt::DiffuseDither | Qt::DiffuseAlphaDither);
    }
    // Drawn before the pixmap so that it shows through the transparent parts, and cut to the
    // visible area, as a zoomed image can reach far beyond it.
    if (picture.hasAlphaChannel())
        drawCheckerboard(painter, target.intersected(viewport()->rect()));
    painter.drawPixmap(target, screenPicture);
}

void ImageViewer::resizeEvent(QResizeEvent *event)
{
    QAbstractScrollArea::resizeEvent(event);
    refit();
    // The ranges depend on the view's size too, so they are renewed even when refit left the zoom
    // as it was.
    updateScrollBars();
}

void ImageViewer::keyPressEvent(QKeyEvent *event)
{
    Q_EMIT keyDown(event->key(), event->modifiers());
    // Keys with a viewer meaning stop here after the signal, so the scroll area does not also
    // scroll on them.
    if (viewerKeyFor(event->key(), event->modifiers()) != ViewerKey::None) {
        event->accept();
        return;
    }
    QAbstractScrollArea::keyPressEvent(event);
}

void ImageViewer::scrollContentsBy(int, int)
{
    // The whole view is repainted, because paintEvent takes the image's position from the scroll
    // bars; no pixels are moved.
    viewport()->update();
}
