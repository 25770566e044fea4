// TMainWndForm: the main window. It opens one PDF file at a time, decodes
// every image of every page, lists them as thumbnails in a scrolling column on
// the left and shows the selected one in the viewer on the right. Only the
// thumbnails' reduced copies stay for every image: the one shown is decoded
// again when selected, and a bounded cache keeps the last ones used, so
// memory does not grow with the number of images. Its menus, toolbar and the
// thumbnails' pop-up menu reach export, printing, copying, zoom, help, the web
// site and the about window.
#pragma once

#include "app/window/ImageDecoding.h"
#include "app/window/ImageStore.h"
#include "app/window/StatusText.h"
#include "filters/Bitmap.h"

#include <QMainWindow>
#include <QString>

#include <memory>
#include <vector>

class ImageViewer;
class InputBlocker;
class QAction;
class QLabel;
class QMenu;
class QPrinter;
class QProgressBar;
class QScrollArea;
class QSplitter;
class QToolBar;
class TAboutForm;
class ThumbnailFrame;
class ThumbnailPicture;
struct ImageFileFormat;

class TMainWndForm : public QMainWindow
{
    Q_OBJECT

  public:
    explicit TMainWndForm(QWidget *parent = nullptr);
    ~TMainWndForm() override;

    // --- Opening and thumbnails --------------------------------------------
    // Opens a PDF file and shows its images, replacing what the window showed.
    // Escape or a close request stops it before the next page.
    void openPdf(const QString &path);
    // Opens path once the window is first shown.
    void openOnFirstShow(const QString &path);
    void clearThumbnails();
    // Adds a thumbnail at the end of the list for an image held by the window
    // (null: a thumbnail without image).
    void addThumbnail(std::shared_ptr<const Bitmap> bitmap);
    void layoutThumbnails();
    // True when the viewer now shows an image.
    bool selectImage(int index);
    void highlightThumbnail(int index);
    void scrollSelectedIntoView();
    void updateActions();

    // --- Status bar -------------------------------------------------------
    void showStatus(int code);
    void beginProgress(int total, ProgressMode mode);
    void stepProgress(int k);
    void endProgress();
    // Whether Escape is held down now; only while a file is being opened or
    // Export All runs.
    bool isEscapeDown() const;
    // Whether the running command should stop: Escape, or a close request.
    bool stopRequested() const;

    // --- Output commands ----------------------------------------------------
    void exportImages(bool all);
    // Writes every thumbnail's image under the numbered names made from
    // chosenName; Escape or a close request stops it between images. False
    // when a file could not be written (reported in an error box; the command
    // ends there).
    bool exportAllImages(const QString &chosenName, const ImageFileFormat &format);
    void printImage();
    // Prints the viewed image on the current printer, reporting an error in an error box.
    bool printViewedImage();
    // The print choice: fit the image to the page instead of one image pixel
    // per printer pixel (remembered between runs).
    bool fitToPage() const { return fitToPage_; }
    void setFitToPage(bool fit);
    void pageSetup();
    void copyImage();
    // The printer that Print and Page Setup use; made on first use.
    QPrinter &printer();

    // --- Event handlers -----------------------------------------------------
    void LEADonKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void OnResizeScrollBox();
    // Opens the first dropped file that is taken for a PDF file. True when one was found.
    bool onDropFiles(const QStringList &paths);

    // The about window, made on first use; it serves the splash and the About command.
    TAboutForm &aboutForm();

    // --- State --------------------------------------------------------------
    int thumbnailCount() const { return static_cast<int>(thumbnails.size()); }
    ThumbnailFrame *thumbnailFrame(int index) const;
    int selectedIndex() const { return selected; }
    int columns() const { return columns_; }
    int statusTotal() const { return statusTotal_; }
    ProgressMode progressMode() const { return progressMode_; }
    int lastExportFormat() const { return lastExportFormat_; }
    bool isBusy() const { return busy; }
    // The images behind the thumbnails.
    ImageStore &images() { return store; }
    const ImageDetails &details(int index) const { return details_[static_cast<size_t>(index)]; }

    // --- Controls (owned by the window through Qt's parent links) ------------
    QAction *ActionOpenPdf = nullptr;
    QAction *ActionClose = nullptr;
    QAction *ActionExportPdf = nullptr;
    QAction *ActionExportPdfAll = nullptr;
    QAction *ActionPageSetup = nullptr;
    QAction *ActionPrint = nullptr;
    QAction *ActionExit = nullptr;
    QAction *ActionCopy = nullptr;
    QAction *ActionHelp = nullptr;
    QAction *ActionVisitOurWebSite = nullptr;
    QAction *ActionAbout = nullptr;
    QAction *ActionHelpTopic = nullptr; // F1
    QAction *ActionFitToWindow = nullptr;
    QAction *ActionActualSize = nullptr;
    QAction *ActionZoomIn = nullptr;
    QAction *ActionZoomOut = nullptr;

    QMenu *FileMenu = nullptr;
    QMenu *EditMenu = nullptr;
    QMenu *ViewMenu = nullptr;
    QMenu *HelpMenu = nullptr;
    QMenu *PopupMenu = nullptr;
    QToolBar *ToolBar = nullptr;
    QSplitter *Splitter = nullptr;
    QScrollArea *ScrollBox = nullptr;
    QWidget *ScrollContent = nullptr;
    ImageViewer *LEADImage1 = nullptr;
    QLabel *StatusImage = nullptr;        // panel 0
    QLabel *StatusActivityIcon = nullptr; // panel 1
    QLabel *StatusActivity = nullptr;
    QProgressBar *ProgressBar = nullptr; // panel 2
    QLabel *StatusNote = nullptr;        // how the last open or Export All ended
    QLabel *StatusDetails = nullptr;     // the shown image's page, size, colour space, resolution
    QLabel *StatusZoom = nullptr;

  protected:
    void changeEvent(QEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void closeEvent(QCloseEvent *event) override;
    void dragEnterEvent(QDragEnterEvent *event) override;
    void dropEvent(QDropEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

  private:
    void createActions();
    void createMenus();
    void createClientArea();
    void createStatusBar();
    void ActionOpenPdfExecute();
    void ActionAboutExecute();
    void ActionVisitOurWebSiteExecute();
    void addThumbnailFor(int entry, const QImage &preview, const ImageDetails &details);
    // Places every frame for the current columns; showProgress: with the
    // "Sorting..." progress in the status bar.
    void placeThumbnails(bool showProgress);
    void showDetails();
    void restoreSettings();
    void saveSettings();
    void closeWhenStopped();

    std::vector<ThumbnailFrame *> thumbnails; // in decoding order; owned by ScrollContent
    std::vector<ImageDetails> details_;       // one per thumbnail
    ImageStore store;                         // one entry per thumbnail
    int selected = -1;
    int columns_ = 1;
    int statusTotal_ = 0;
    ProgressMode progressMode_ = PROGRESS_DECODING;
    int lastExportFormat_;
    bool busy = false;
    const InputBlocker *activeBlocker = nullptr; // while a file is being opened or exported
    bool closeRequested = false;                 // a close asked for while busy
    bool fitToPage_ = false;
    QString openWhenShown;
    std::unique_ptr<QPrinter> printer_;
    std::unique_ptr<TAboutForm> about_;
};
