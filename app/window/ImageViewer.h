// ImageViewer: shows one bitmap centred at a zoom factor in percent, with
// scroll bars where the zoomed image is larger than the view. It shares the
// bitmap it is given, so that exporting, printing and copying work on what is
// shown. The picture is converted for the screen with diffusion dithering
// where the screen has fewer colours than the image; a masked image is shown
// over a checkerboard.
//
// A new image starts fitted to the view, or at 100% when it is smaller; the
// fit follows the view's size until a zoom is set.
#pragma once

#include "filters/Bitmap.h"

#include <QAbstractScrollArea>
#include <QImage>
#include <QPixmap>

#include <memory>

class ImageViewer : public QAbstractScrollArea
{
    Q_OBJECT

  public:
    explicit ImageViewer(QWidget *parent = nullptr);
    ~ImageViewer() override;

    // Shows bitmap (shared, not copied); a bitmap that cannot be drawn leaves
    // the viewer empty.
    void setBitmap(std::shared_ptr<const Bitmap> bitmap);
    void clearImage();
    bool hasImage() const { return shown != nullptr; }
    // The bitmap shown, or null.
    const Bitmap *bitmap() const { return shown.get(); }
    // The shown bitmap as an image (null when none).
    const QImage &image() const { return picture; }

    int zoomFactor() const { return zoom; }
    // A fixed zoom, kept for the next images too until a new image is fitted.
    void setZoomFactor(int percent);
    // Zooms so that the whole image fits the view, enlarging a small one.
    void fitToWindow();
    // The largest zoom at which the image fits the view, in percent (100 without image).
    int fitZoom() const;

    // Where the image is drawn, in viewport coordinates.
    QRect imageRect() const;

  Q_SIGNALS:
    // Every key pressed while the viewer has the focus.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);
    void zoomChanged(int percent);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    enum class Fit { None, Whole, ShrinkOnly };

    QSize zoomedSize() const;
    void updateScrollBars();
    void applyZoom(int percent);
    void refit();

    std::shared_ptr<const Bitmap> shown;
    QImage picture;
    QPixmap screenPicture; // made on first paint
    int zoom = 100;
    Fit fit = Fit::ShrinkOnly;
};
