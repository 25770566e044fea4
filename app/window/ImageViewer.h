// ImageViewer: shows one bitmap centred at a zoom factor in percent, with
// scroll bars where the zoomed image is larger than the view. It keeps its own
// copy of the bitmap it is given, so that exporting, printing and copying work
// on what is shown. The picture is converted for the screen with diffusion
// dithering where the screen has fewer colours than the image.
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

    // Shows a copy of bitmap; a bitmap that cannot be drawn leaves the viewer empty.
    void setBitmap(const Bitmap &bitmap);
    void clearImage();
    bool hasImage() const { return shown != nullptr; }
    // The bitmap shown, or null.
    const Bitmap *bitmap() const { return shown.get(); }
    // The shown bitmap as an image (null when none).
    const QImage &image() const { return picture; }

    int zoomFactor() const { return zoom; }
    void setZoomFactor(int percent);

    // Where the image is drawn, in viewport coordinates.
    QRect imageRect() const;

  Q_SIGNALS:
    // Every key pressed while the viewer has the focus.
    void keyDown(int key, Qt::KeyboardModifiers modifiers);

  protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    QSize zoomedSize() const;
    void updateScrollBars();

    std::unique_ptr<Bitmap> shown;
    QImage picture;
    QPixmap screenPicture; // made on first paint
    int zoom = 100;
};
