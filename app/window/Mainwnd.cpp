/*
 * Runs the main window: opens a PDF, decodes its images into a column of thumbnails, shows the
 * selected one in the viewer, and exports, prints or copies images. The thumbnail frames, details_
 * and the entries of store share one index, and selected is such an index or -1. Opening and
 * exporting all run on the user-interface thread under a BusyScope and an InputBlocker, letting
 * other events in between steps and asking stopRequested() whether to end early. A close request
 * that comes meanwhile is only noted by closeEvent(); closeWhenStopped() carries it out after the
 * command.
 */
#include "app/window/Mainwnd.h"

#include "BuildConfig.h"
#include "app/window/About.h"
#include "app/window/ActionStates.h"
#include "app/window/ApplicationState.h"
#include "app/window/DroppedFiles.h"
#include "app/window/EscapeKey.h"
#include "app/window/ExportAllNames.h"
#include "app/window/ExportDialog.h"
#include "app/window/ExportFileName.h"
#include "app/window/ExportFormatCode.h"
#include "app/window/Help.h"
#include "app/window/ImageClipboard.h"
#include "app/window/ImagePrinting.h"
#include "app/window/ImageViewer.h"
#include "app/window/InputBlocker.h"
#include "app/window/Thumbnail.h"
#include "app/window/ThumbnailLayout.h"
#include "app/window/ViewerKeys.h"
#include "app/window/WindowSettings.h"
#include "app/writers/ImageSaver.h"
#include "extract/pdfDocument.h"
#include "extract/pdfImage.h"
#include "extract/pdfPage.h"
#include "shared/OpenUrl.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QContextMenuEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QIcon>
#include <QInputDialog>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMap>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMimeData>
#include <QPageSetupDialog>
#include <QPrintDialog>
#include <QPrinter>
#include <QProgressBar>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolBar>
#include <QUrl>
#include <QVBoxLayout>

#include <algorithm>
#include <climits>
#include <cstdint>

// Q_INIT_RESOURCE declares a function of the global namespace, so it cannot be used inside a
// namespace; that keeps this helper out of the unnamed one below. It has to run before anything is
// loaded from the resource.
static void initWindowResources()
{
    Q_INIT_RESOURCE(window);
}

namespace
{

// Shows the busy cursor for its lifetime.
class WaitCursor
{
  public:
    // Qt keeps override cursors on a stack, so each set needs its own restore; scopes may nest.
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

// Marks the window busy for its lifetime.
class BusyScope
{
  public:
    // The destructor sets the flag to false rather than to its earlier value, so these scopes must
    // not nest on one flag. The commands that use it return at once when busy is already set.
    explicit BusyScope(bool &flag) : flag(flag) { flag = true; }
    ~BusyScope() { flag = false; }
    BusyScope(const BusyScope &) = delete;
    BusyScope &operator=(const BusyScope &) = delete;

  private:
    bool &flag;
};

// The name "open" gives ":/icons/open.svg".
QIcon icon(const char *name)
{
    return QIcon(QStringLiteral(":/icons/%1.svg").arg(QLatin1String(name)));
}

} // namespace

// The order of the calls matters. The menus take the actions made before them, the status bar
// reads the viewer's zoom from the client area, and endProgress() and selectImage() write to the
// status bar's labels. The settings come last because they restore the splitter and replace the
// default export format set just above.
TMainWndForm::TMainWndForm(QWidget *parent) : QMainWindow(parent), lastExportFormat_(initialExportFormatCode)
{
    initWindowResources();
    setObjectName(QStringLiteral("MainWndForm"));
    setWindowTitle(applicationState().title);
    setMinimumSize(200, 200);
    // Wide enough for the status bar's panels and the shown image's details.
    resize(800, 560);
    setAcceptDrops(true);

    createActions();
    createMenus();
    createClientArea();
    createStatusBar();

    statusTotal_ = 0;
    progressMode_ = PROGRESS_DECODING;
    endProgress();
    showStatus(STATUS_EMPTY);
    columns_ = 1;
    selectImage(-1);
    lastExportFormat_ = initialExportFormatCode;
    restoreSettings();
    updateActions();
}

TMainWndForm::~TMainWndForm()
{
    // The thumbnails' frames go with the scroll box; the lists that name them first.
    thumbnails.clear();
    details_.clear();
}

// A stored keyword that matches no row of outputFormats leaves the default export format in place.
// Likewise, an empty geometry or splitter state leaves the sizes the constructor and
// createClientArea() gave.
void TMainWndForm::restoreSettings()
{
    const std::string keyword = WindowSettings::exportFormat().toStdString();
    for (const OutputFormat &row : outputFormats) {
        if (row.keyword == keyword)
            lastExportFormat_ = exportFormatCode(row);
    }
    fitToPage_ = WindowSettings::fitToPage();
    const QByteArray geometry = WindowSettings::geometry();
    if (!geometry.isEmpty())
        restoreGeometry(geometry);
    const QByteArray splitter = WindowSettings::splitter();
    if (!splitter.isEmpty())
        Splitter->restoreState(splitter);
}

// Called by closeEvent() once a close is really going ahead, while the widgets still have their
// final sizes.
void TMainWndForm::saveSettings()
{
    WindowSettings::setGeometry(saveGeometry());
    WindowSettings::setSplitter(Splitter->saveState());
}

// Stored at once, unlike the geometry, which waits for the window to close.
void TMainWndForm::setFitToPage(bool fit)
{
    fitToPage_ = fit;
    WindowSettings::setFitToPage(fit);
}

void TMainWndForm::createActions()
{
    // Fits handlers that are members of this class, take nothing and return nothing. Commands that
    // need an argument or return a value are connected through lambdas instead.
    const auto make = [this](const QString &caption, const char *iconName, void (TMainWndForm::*handler)()) {
        auto *action = new QAction(icon(iconName), caption, this);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    ActionOpenPdf = make(QStringLiteral("&Open..."), "open", &TMainWndForm::ActionOpenPdfExecute);
    ActionOpenPdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));
    ActionClose = new QAction(icon("close"), QStringLiteral("&Close"), this);
    // close() returns a bool, so it does not match the handler type make() takes.
    connect(ActionClose, &QAction::triggered, this, [this] { close(); });
    ActionExportPdf = new QAction(icon("export"), QStringLiteral("&Export..."), this);
    ActionExportPdf->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_E));
    connect(ActionExportPdf, &QAction::triggered, this, [this] { exportImages(false); });
    ActionExportPdfAll = new QAction(icon("export-all"), QStringLiteral("Export &All..."), this);
    connect(ActionExportPdfAll, &QAction::triggered, this, [this] { exportImages(true); });
    ActionPageSetup = make(QStringLiteral("Page &Setup..."), "page-setup", &TMainWndForm::pageSetup);
    ActionPrint = make(QStringLiteral("&Print..."), "print", &TMainWndForm::printImage);
    ActionPrint->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    // E&xit: Export... has the E.
    ActionExit = new QAction(icon("exit"), QStringLiteral("E&xit"), this);
    ActionExit->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
    connect(ActionExit, &QAction::triggered, this, [this] { close(); });
    ActionCopy = make(QStringLiteral("&Copy Image"), "copy", &TMainWndForm::copyImage);
    ActionCopy->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_C));
    // F1 belongs to the help topic action below; the menu shows it here.
    ActionHelp = new QAction(icon("help"), QStringLiteral("&Help\tF1"), this);
    connect(ActionHelp, &QAction::triggered, this, [] { showHelp(); });
    ActionVisitOurWebSite =
        make(QStringLiteral("Visit our &Web Site"), "web", &TMainWndForm::ActionVisitOurWebSiteExecute);
    ActionAbout = make(QStringLiteral("&About..."), "about", &TMainWndForm::ActionAboutExecute);

    ActionHelpTopic = new QAction(this);
    ActionHelpTopic->setShortcut(QKeySequence(Qt::Key_F1));
    ActionHelpTopic->setShortcutContext(Qt::WindowShortcut);
    connect(ActionHelpTopic, &QAction::triggered, this, [] { showHelpTopic(); });
    // The action is in no menu or toolbar, and a shortcut works only once its action belongs to a
    // widget.
    addAction(ActionHelpTopic);

    const auto zoomAction = [this](const QString &caption, const QKeySequence &shortcut, auto handler) {
        auto *action = new QAction(caption, this);
        action->setShortcut(shortcut);
        connect(action, &QAction::triggered, this, handler);
        return action;
    };
    // The zoom handlers look up LEADImage1 when they are triggered, so it does not matter that the
    // viewer is made after the actions.
    ActionFitToWindow = zoomAction(QStringLiteral("&Fit to Window"), QKeySequence(Qt::CTRL | Qt::Key_0),
                                   [this] { LEADImage1->fitToWindow(); });
    ActionActualSize = zoomAction(QStringLiteral("&Actual Size"), QKeySequence(Qt::CTRL | Qt::Key_1),
                                  [this] { LEADImage1->setZoomFactor(100); });
    ActionZoomIn = zoomAction(QStringLiteral("Zoom &In"), QKeySequence(Qt::CTRL | Qt::Key_Plus), [this] {
        LEADImage1->setZoomFactor(zoomAfter(LEADImage1->zoomFactor(), ViewerKey::ZoomIn));
    });
    ActionZoomOut = zoomAction(QStringLiteral("Zoom &Out"), QKeySequence(Qt::CTRL | Qt::Key_Minus), [this] {
        LEADImage1->setZoomFactor(zoomAfter(LEADImage1->zoomFactor(), ViewerKey::ZoomOut));
    });
}

void TMainWndForm::createMenus()
{
    FileMenu = menuBar()->addMenu(QStringLiteral("&File"));
    FileMenu->addAction(ActionOpenPdf);
    FileMenu->addAction(ActionClose);
    FileMenu->addSeparator();
    FileMenu->addAction(ActionExportPdf);
    FileMenu->addAction(ActionExportPdfAll);
    FileMenu->addSeparator();
    FileMenu->addAction(ActionPageSetup);
    FileMenu->addAction(ActionPrint);
    FileMenu->addSeparator();
    FileMenu->addAction(ActionExit);

    EditMenu = menuBar()->addMenu(QStringLiteral("&Edit"));
    EditMenu->addAction(ActionCopy);

    ViewMenu = menuBar()->addMenu(QStringLiteral("&View"));
    ViewMenu->addAction(ActionFitToWindow);
    ViewMenu->addAction(ActionActualSize);
    ViewMenu->addSeparator();
    ViewMenu->addAction(ActionZoomIn);
    ViewMenu->addAction(ActionZoomOut);

    HelpMenu = menuBar()->addMenu(QStringLiteral("&Help"));
    HelpMenu->addAction(ActionHelp);
    HelpMenu->addAction(ActionVisitOurWebSite);
    HelpMenu->addSeparator();
    HelpMenu->addAction(ActionAbout);

    ToolBar = new QToolBar(QStringLiteral("Toolbar"), this);
    ToolBar->setObjectName(QStringLiteral("ToolBar"));
    ToolBar->setIconSize(QSize(32, 32));
    ToolBar->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    ToolBar->setMovable(true);
    ToolBar->setAllowedAreas(Qt::TopToolBarArea | Qt::LeftToolBarArea | Qt::RightToolBarArea |
                             Qt::BottomToolBarArea);
    ToolBar->addAction(ActionOpenPdf);
    ToolBar->addSeparator();
    ToolBar->addAction(ActionExportPdf);
    ToolBar->addAction(ActionExportPdfAll);
    ToolBar->addSeparator();
    ToolBar->addAction(ActionPrint);
    addToolBar(Qt::TopToolBarArea, ToolBar);

    // eventFilter() opens this menu over the thumbnail column.
    PopupMenu = new QMenu(this);
    PopupMenu->addAction(ActionExportPdf);
    PopupMenu->addAction(ActionPrint);
}

void TMainWndForm::createClientArea()
{
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setHandleWidth(3);
    Splitter->setChildrenCollapsible(false);

    ScrollBox = new QScrollArea(Splitter);
    ScrollBox->setObjectName(QStringLiteral("ScrollBox"));
    // The thumbnails area follows the view's width (the columns follow it in
    // turn) and is as high as its rows; the column is never so narrow that it
    // clips a thumbnail.
    ScrollBox->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    ScrollBox->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    ScrollBox->setWidgetResizable(true);
    ScrollBox->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    ScrollContent = new QWidget;
    ScrollBox->setWidget(ScrollContent);
    ScrollBox->setMinimumWidth(ThumbnailLayout::oneColumnWidth +
                               ScrollBox->verticalScrollBar()->sizeHint().width() +
                               2 * ScrollBox->frameWidth());
    // All three go through eventFilter(): the scroll box for its navigation keys, the viewport for
    // its resizes, and the viewport and the content for context menus.
    ScrollBox->installEventFilter(this);
    ScrollBox->viewport()->installEventFilter(this);
    ScrollContent->installEventFilter(this);

    auto *rightPanel = new QFrame(Splitter);
    rightPanel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    rightPanel->setLineWidth(2);
    LEADImage1 = new ImageViewer(rightPanel);
    LEADImage1->setObjectName(QStringLiteral("LEADImage1"));
    auto *rightLayout = new QHBoxLayout(rightPanel);
    rightLayout->setContentsMargins(0, 0, 0, 0);
    rightLayout->addWidget(LEADImage1);
    connect(LEADImage1, &ImageViewer::keyDown, this, &TMainWndForm::LEADonKeyDown);
    // StatusZoom is made later, in createStatusBar(), so the zoom must not change before that has
    // run.
    connect(LEADImage1, &ImageViewer::zoomChanged, this,
            [this](int percent) { StatusZoom->setText(zoomText(percent)); });

    Splitter->addWidget(ScrollBox);
    Splitter->addWidget(rightPanel);
    // With factors 0 and 1 the column keeps its width when the window grows, and the viewer takes
    // the extra room.
    Splitter->setStretchFactor(0, 0);
    Splitter->setStretchFactor(1, 1);
    Splitter->setSizes({160, 465});
    setCentralWidget(Splitter);
}

void TMainWndForm::createStatusBar()
{
    StatusImage = new QLabel(this);
    StatusImage->setFixedWidth(250);

    auto *activity = new QWidget(this);
    activity->setFixedWidth(85);
    auto *activityLayout = new QHBoxLayout(activity);
    activityLayout->setContentsMargins(2, 0, 2, 0);
    activityLayout->setSpacing(3);
    StatusActivityIcon = new QLabel(activity);
    StatusActivityIcon->setFixedSize(16, 16);
    StatusActivity = new QLabel(activity);
    activityLayout->addWidget(StatusActivityIcon);
    activityLayout->addWidget(StatusActivity, 1);

    auto *progress = new QWidget(this);
    progress->setFixedWidth(200);
    auto *progressLayout = new QHBoxLayout(progress);
    progressLayout->setContentsMargins(2, 1, 2, 1);
    ProgressBar = new QProgressBar(progress);
    ProgressBar->setRange(0, 100);
    ProgressBar->setTextVisible(false);
    progressLayout->addWidget(ProgressBar);

    StatusNote = new QLabel(this);
    StatusNote->setMinimumWidth(0);
    StatusDetails = new QLabel(this);
    StatusZoom = new QLabel(zoomText(LEADImage1->zoomFactor()), this);
    // Room for four digits and the sign, so that the neighbouring panels do not shift as the zoom
    // goes from, say, 50% to 1000%.
    StatusZoom->setMinimumWidth(StatusZoom->fontMetrics().horizontalAdvance(QStringLiteral("0000%")));
    StatusZoom->setAlignment(Qt::AlignRight | Qt::AlignVCenter);

    statusBar()->addWidget(StatusImage);
    statusBar()->addWidget(activity);
    statusBar()->addWidget(progress);
    statusBar()->addWidget(StatusNote, 1);
    statusBar()->addPermanentWidget(StatusDetails);
    statusBar()->addPermanentWidget(StatusZoom);
}

// --- Opening ------------------------------------------------------------------

void TMainWndForm::openPdf(const QString &path)
{
    // The password prompt and processPending() both deliver events while an open is running, so a
    // second call can arrive before the first has finished.
    if (busy)
        return;
    int count = 0;
    {
        BusyScope busyScope(busy);
        clearThumbnails();
        StatusNote->clear();
        updateActions();
        setWindowTitle(applicationState().title + QStringLiteral(" [") + QFileInfo(path).fileName() +
                       QStringLiteral("]"));

        auto document = std::make_unique<pdfDocument>();
        const QByteArray file = QFile::encodeName(path);
        int32_t result = 0;
        {
            // Ends before the password prompt, which would otherwise show the busy cursor.
            WaitCursor waitCursor;
            result = document->open(file.constData());
        }
        // A locked file asks for its password, again after a wrong one, until
        // it opens or the user gives up (then it shows no images, as before).
        for (bool again = false; result == 0 && document->isLocked(); again = true) {
            bool given = false;
            const QString password =
                QInputDialog::getText(this, windowTitle(),
                                      (again ? QStringLiteral("The password is not correct.\n") : QString()) +
                                          QStringLiteral("%1 is protected by a password. Password:")
                                              .arg(QFileInfo(path).fileName()),
                                      QLineEdit::Password, QString(), &given);
            // Giving up leaves result at 0, so the still locked document goes on through the
            // passes below. The note set here is picked up again when the final notes are joined.
            if (!given || closeRequested) {
                StatusNote->setText(QStringLiteral("The file is locked by a password."));
                break;
            }
            WaitCursor waitCursor;
            result = document->open(file.constData(), password.toStdString());
        }
        if (result != 0) {
            showStatus(STATUS_READ_ERROR);
            StatusNote->setText(QStringLiteral("The file could not be opened: %1.")
                                    .arg(QString::fromLatin1(describeOpenFailure(document->failure()))));
            updateActions();
            closeWhenStopped();
            return;
        }

        WaitCursor waitCursor;
        // Made only after the password prompts, because it would swallow what the user types into
        // them.
        InputBlocker blocker;
        activeBlocker = &blocker;
        // Declared after the blocker and so destroyed before it: activeBlocker is null again
        // before the blocker is gone, however the block is left.
        struct ForgetBlocker {
            const InputBlocker *&blocker;
            ~ForgetBlocker() { blocker = nullptr; }
        } forgetBlocker{activeBlocker};

        // Taken before the move. The document object stays where it is when its ownership passes
        // to the store, so the reference holds for both passes.
        pdfDocument &opened = *document;
        store.setDocument(std::move(document));

        // Counting pass: the progress bar's maximum. Every page is analysed
        // here once; the analysis stays until the page's images are decoded.
        int64_t total = 0;
        const int pageCount = opened.getPageCount();
        int counted = 0;
        // Only a close request ends the counting early; Escape is first looked at in the decoding
        // pass. The decoding pass then covers the counted pages alone.
        for (; counted < pageCount && !closeRequested; ++counted) {
            pdfPage *page = opened.getPage(counted);
            if (page == nullptr)
                continue;
            const int images = page->getImageCount();
            // The progress bar takes an int. Adding in 64 bits and cutting at INT_MAX after each
            // page keeps the sum from overflowing and the later cast in range.
            if (images > 0)
                total = std::min<int64_t>(total + images, INT_MAX);
            blocker.processPending();
        }

        // Decoding pass; Escape or a close request, looked at once per page,
        // ends it early.
        QMap<DecodeFailure, int> skipped;
        int stoppedAt = -1;
        if (total > 0) {
            try {
                beginProgress(static_cast<int>(total), PROGRESS_DECODING);
                for (int p = 0; p < counted; ++p) {
                    pdfPage *page = opened.getPage(p);
                    if (page == nullptr)
                        continue;
                    if (stopRequested()) {
                        stoppedAt = p;
                        break;
                    }
                    const int images = page->getImageCount();
                    for (int i = 0; i < images; ++i) {
                        pdfImage *image = page->getImage(i);
                        if (image == nullptr)
                            continue;
                        ImageDetails details = detailsOf(*image);
                        DecodedImage decoded = decodeImage(*image);
                        if (decoded.bitmap != nullptr) {
                            // The status and the bar get the number before it is raised, so the
                            // first image is 0, as with the indexes selectImage() passes.
                            stepProgress(count);
                            ++count;
                            details.page = p;
                            details.width = decoded.bitmap->width();
                            details.height = decoded.bitmap->height();
                            // The preview and the size are read before the bitmap is moved into
                            // the store; after that, decoded.bitmap is null.
                            const QImage preview = ThumbnailPicture::previewOf(*decoded.bitmap);
                            const int entry = store.addLocated(p, i);
                            store.offer(entry, std::shared_ptr<const Bitmap>(std::move(decoded.bitmap)));
                            addThumbnailFor(entry, preview, details);
                        } else {
                            // A skipped image counts for the progress but gets no thumbnail. With
                            // 10 images of which 2 cannot be decoded, count ends at 10 while there
                            // are 8 thumbnails.
                            ++count;
                            ++skipped[decoded.failure];
                        }
                    }
                    page->release();
                    // Paint and close events get in here, once per page. A close request noted now
                    // is seen by stopRequested() before the next page is decoded.
                    blocker.processPending();
                }
            } catch (...) {
                showStatus(STATUS_DECODE_ERROR);
            }
        }
        // Pages counted but not decoded give their analysis back.
        for (int p = std::max(0, stoppedAt); p < counted && stoppedAt >= 0; ++p) {
            if (pdfPage *page = opened.getPage(p))
                page->release();
        }
        // Covers a close request that ended the counting before any image was found: the decoding
        // pass was then not entered and set no stopping point. Of 20 pages with 7 counted,
        // stoppedAt becomes 7.
        if (closeRequested && stoppedAt < 0 && counted < pageCount)
            stoppedAt = counted;

        QStringList notes;
        if (!StatusNote->text().isEmpty())
            notes << StatusNote->text(); // the locked file's
        if (stoppedAt >= 0)
            notes << stoppedListText(stoppedAt, pageCount);
        QList<QPair<QString, int>> reasons;
        // QMap goes through its keys in sorted order, so the reasons come in the same order
        // whichever image failed first.
        for (auto it = skipped.cbegin(); it != skipped.cend(); ++it)
            reasons.append({failureReason(it.key()), it.value()});
        const QString skippedText = skippedImagesText(reasons);
        if (!skippedText.isEmpty())
            notes << skippedText;
        StatusNote->setText(notes.join(QLatin1Char(' ')));

        endProgress();
        layoutThumbnails();
        // While decoding, the total also counted images that were then skipped; from here on the
        // status refers to the thumbnails there are.
        statusTotal_ = thumbnailCount();
    }
    // Done after the BusyScope has ended, so that the updateActions() inside sees the window free
    // again. With an empty list, index 0 is out of range and the viewer is cleared; the status for
    // no images must therefore be set after this call.
    selectImage(0);
    highlightThumbnail(0);
    if (thumbnails.empty())
        showStatus(STATUS_NO_IMAGES);
    else
        LEADImage1->setFocus(); // ready for the zoom and navigation keys
    closeWhenStopped();
}

// The timer calls close() from the event loop, after the command has returned and cleared busy; a
// close made while busy is still set would only be put off again by closeEvent().
void TMainWndForm::closeWhenStopped()
{
    if (!closeRequested)
        return;
    // Asked while the command ran: the window closes now that it has stopped.
    QTimer::singleShot(0, this, [this] { close(); });
}

// Only stores the path; showEvent() opens it the next time the window is shown.
void TMainWndForm::openOnFirstShow(const QString &path)
{
    openWhenShown = path;
}

// The selection goes first, while its index is still valid, so that the viewer lets go of the
// image. Frames, details and store entries are then emptied together, because they share their
// indexes. Resetting the content's size lets addThumbnailFor() start growing it afresh.
void TMainWndForm::clearThumbnails()
{
    selectImage(-1);
    for (ThumbnailFrame *frame : thumbnails)
        delete frame;
    thumbnails.clear();
    details_.clear();
    store.clear();
    ScrollContent->setMinimumSize(0, 0);
    // Needed although selectImage() has already done it: the thumbnails still existed then, and
    // their number decides which commands are enabled.
    updateActions();
}

// A null bitmap still gets an entry and a frame, with an empty preview, so that the indexes of the
// lists stay in step.
void TMainWndForm::addThumbnail(std::shared_ptr<const Bitmap> bitmap)
{
    ImageDetails details;
    QImage preview;
    if (bitmap != nullptr) {
        details.width = bitmap->width();
        details.height = bitmap->height();
        preview = ThumbnailPicture::previewOf(*bitmap);
    }
    addThumbnailFor(store.addHeld(std::move(bitmap)), preview, details);
}

// The store's entry is made first and must equal the index the frame is about to get. The index
// captured by the signal handlers stays right because frames are only added at the end and removed
// all at once.
void TMainWndForm::addThumbnailFor(int entry, const QImage &preview, const ImageDetails &details)
{
    const int index = thumbnailCount();
    Q_ASSERT(entry == index);
    auto *frame = new ThumbnailFrame(ScrollContent);
    auto *lent = new ThumbnailPicture(preview, QSize(details.width, details.height));
    frame->setPicture(lent);
    // The press moves the highlight and the release then loads the image. The order matters,
    // because highlightThumbnail() finds the old frame through selected, which selectImage()
    // changes.
    connect(lent, &ThumbnailPicture::pressed, this, [this, index] { highlightThumbnail(index); });
    connect(lent, &ThumbnailPicture::released, this, [this, index] {
        selectImage(index);
        LEADImage1->setFocus();
    });
    thumbnails.push_back(frame);
    details_.push_back(details);
    // Shown at once, so that a long open fills the column as it goes. The area
    // grows in large steps (layoutThumbnails gives it its exact size), so that
    // the scroll bars are not redrawn for every thumbnail.
    frame->move(ThumbnailLayout::framePosition(index, columns_));
    const int needed = ThumbnailLayout::contentSize(thumbnailCount(), columns_).height();
    const int current = ScrollContent->minimumHeight();
    // If the area is 600 high and 700 is needed, it becomes 1200, so the next rows fit without
    // another change.
    if (needed > current)
        ScrollContent->setMinimumHeight(std::max(needed, 2 * current));
    // A child widget added to a parent that is already visible stays hidden until it is shown.
    frame->show();
}

void TMainWndForm::layoutThumbnails()
{
    placeThumbnails(true);
}

// Puts the frames where the current column count wants them and gives the content its exact
// height, which also takes back the spare room addThumbnailFor() left. The list is scrolled to the
// top first and brought back to the selection at the end.
void TMainWndForm::placeThumbnails(bool showProgress)
{
    if (showProgress)
        beginProgress(thumbnailCount(), PROGRESS_LAYING_OUT);
    ScrollBox->verticalScrollBar()->setValue(0);
    ScrollContent->setMinimumHeight(ThumbnailLayout::contentSize(thumbnailCount(), columns_).height());
    for (int i = 0; i < thumbnailCount(); ++i) {
        thumbnails[static_cast<size_t>(i)]->move(ThumbnailLayout::framePosition(i, columns_));
        // Each step repaints the status, so only every fifth frame makes one: 12 frames give steps
        // at 5 and 10.
        if (showProgress && (i + 1) % 5 == 0)
            stepProgress(i + 1);
    }
    if (showProgress)
        endProgress();
    scrollSelectedIntoView();
}

// An index out of range, such as -1 or 0 in an empty list, clears the viewer and the selection. A
// valid index stays selected even if the store has no image to show for it; the result is false
// then, and exportAllImages() relies on that to pass over the entry. The highlight and the scroll
// position are left to the caller.
bool TMainWndForm::selectImage(int index)
{
    if (index < 0 || index >= thumbnailCount()) {
        selected = -1;
        showStatus(STATUS_EMPTY);
        LEADImage1->clearImage();
        showDetails();
        updateActions();
        return false;
    }
    selected = index;
    LEADImage1->setBitmap(store.bitmap(index));
    const bool shown = LEADImage1->hasImage();
    // Paints the image at once, so that it shows even when the caller is a long command that does
    // not return to the event loop.
    if (shown)
        LEADImage1->viewport()->repaint();
    showStatus(index);
    showDetails();
    updateActions();
    return shown;
}

void TMainWndForm::showDetails()
{
    if (selected >= 0 && LEADImage1->hasImage()) {
        // A copy, whose size is then taken from the bitmap in the viewer; the stored details stay
        // as they were.
        ImageDetails details = details_[static_cast<size_t>(selected)];
        details.width = LEADImage1->bitmap()->width();
        details.height = LEADImage1->bitmap()->height();
        // An image handed over without a page shows its size only.
        StatusDetails->setText(store.document() != nullptr
                                   ? imageDetailsText(details)
                                   : QStringLiteral("%1 x %2 pixels").arg(details.width).arg(details.height));
    } else {
        StatusDetails->clear();
    }
    StatusZoom->setText(LEADImage1->hasImage() ? zoomText(LEADImage1->zoomFactor()) : QString());
}

// Takes the highlight from the frame at selected, so a caller that moves to another image has to
// call this before selectImage(). The other way round, the old frame would stay highlighted. An
// index without a frame just removes the highlight.
void TMainWndForm::highlightThumbnail(int index)
{
    if (ThumbnailFrame *old = thumbnailFrame(selected))
        old->setHighlighted(false);
    if (ThumbnailFrame *frame = thumbnailFrame(index))
        frame->setHighlighted(true);
}

// The current scroll value goes into the calculation together with the view's height, both in
// pixels.
void TMainWndForm::scrollSelectedIntoView()
{
    if (selected < 0)
        return;
    QScrollBar *bar = ScrollBox->verticalScrollBar();
    bar->setValue(ThumbnailLayout::scrollPositionFor(selected, columns_, bar->value(),
                                                     ScrollBox->viewport()->height()));
}

// The states are worked out afresh from the selection, the viewer, the number of thumbnails and
// busy. Nothing watches these values, so code that changes one of them has to call this
// afterwards.
void TMainWndForm::updateActions()
{
    const ActionStates states =
        actionStatesFor(selected >= 0, LEADImage1->hasImage(), thumbnailCount(), busy);
    ActionOpenPdf->setEnabled(states.open);
    ActionClose->setEnabled(states.close);
    ActionExportPdf->setEnabled(states.exportImage);
    ActionExportPdfAll->setEnabled(states.exportAll);
    ActionPageSetup->setEnabled(states.pageSetup);
    ActionPrint->setEnabled(states.print);
    ActionExit->setEnabled(states.exit);
    ActionCopy->setEnabled(states.copy);
    ActionHelp->setEnabled(states.help);
    ActionVisitOurWebSite->setEnabled(states.visitWebSite);
    ActionAbout->setEnabled(states.about);
    for (QAction *action : {ActionFitToWindow, ActionActualSize, ActionZoomIn, ActionZoomOut})
        action->setEnabled(states.zoom && !busy);
}

// Null for an index out of range, so callers may pass a selected of -1 unchecked.
ThumbnailFrame *TMainWndForm::thumbnailFrame(int index) const
{
    if (index < 0 || index >= thumbnailCount())
        return nullptr;
    return thumbnails[static_cast<size_t>(index)];
}

// --- Status bar -----------------------------------------------------------------

void TMainWndForm::showStatus(int code)
{
    StatusImage->setText(statusText(code, statusTotal_));
    // Painted directly, because the long commands return to the event loop only when they are
    // done.
    StatusImage->repaint();
}

// Also replaces statusTotal_, so that the status texts of the steps count against the running
// command's total until another command or openPdf() sets it again.
void TMainWndForm::beginProgress(int total, ProgressMode mode)
{
    progressMode_ = mode;
    StatusActivity->setText(activityText(mode));
    StatusActivityIcon->setPixmap(QIcon(activityIcon(mode)).pixmap(16, 16));
    // A range of 0 to 0 would show as a busy indicator.
    ProgressBar->setRange(0, std::max(1, total));
    ProgressBar->setValue(0);
    ProgressBar->parentWidget()->show();
    ProgressBar->show();
    statusTotal_ = total;
    statusBar()->repaint();
}

// Takes a zero-based image index or a count, as the caller has it; the same number goes to the
// text and the bar.
void TMainWndForm::stepProgress(int k)
{
    showStatus(k);
    ProgressBar->setValue(k);
}

void TMainWndForm::endProgress()
{
    StatusActivity->clear();
    StatusActivityIcon->clear();
    ProgressBar->hide();
    // Its panel too, so that the notes and details have the room at rest.
    ProgressBar->parentWidget()->hide();
    ProgressBar->setRange(0, 100);
    // Back to the status of the image shown, which the steps overwrote.
    showStatus(selected);
}

// Only a command that has set activeBlocker can be stopped with Escape; at other times this is
// false.
bool TMainWndForm::isEscapeDown() const
{
    return activeBlocker != nullptr && EscapeKey::isDown(*activeBlocker);
}

bool TMainWndForm::stopRequested() const
{
    return closeRequested || isEscapeDown();
}

// --- Output commands --------------------------------------------------------------

void TMainWndForm::exportImages(bool all)
{
    if (busy || !LEADImage1->hasImage())
        return;
    ExportDialog dialog(this, LEADImage1->bitmap(), lastExportFormat_, !all);
    dialog.setStartFolder(WindowSettings::exportFolder());
    if (dialog.exec() != QDialog::Accepted)
        return;
    // The choices are remembered only once the dialog is accepted, so cancelling leaves the format
    // and the folder as they were.
    lastExportFormat_ = dialog.formatCode();
    // The length is passed along with the characters, so the keyword need not end in a zero.
    WindowSettings::setExportFormat(QString::fromLatin1(
        dialog.format().keyword.data(), static_cast<qsizetype>(dialog.format().keyword.size())));
    WindowSettings::setExportFolder(QFileInfo(dialog.fileName()).absolutePath());
    // For a single image nothing more is done here: the dialog was given the bitmap and told that
    // it is not exporting all.
    if (all)
        exportAllImages(dialog.fileName(), dialog.fileFormat());
}

bool TMainWndForm::exportAllImages(const QString &chosenName, const ImageFileFormat &format)
{
    if (busy)
        return false;
    // The chosen name is split once and serves as the pattern from which exportAllName() makes a
    // name for each index.
    const ExportNamePattern pattern = splitExportName(chosenName);
    QString failed;
    int written = 0;
    bool stopped = false;
    {
        BusyScope busyScope(busy);
        WaitCursor waitCursor;
        InputBlocker blocker;
        activeBlocker = &blocker;
        updateActions();
        beginProgress(thumbnailCount(), PROGRESS_EXPORTING);
        // Each image is exported by way of the viewer, so the loop changes the selection. The
        // highlight is not touched, so restoring the index is enough to bring the two together
        // again.
        const int remembered = selected;
        for (int i = 0; i < thumbnailCount(); ++i) {
            // Escape or a close request stops it between images.
            if (stopRequested()) {
                stopped = true;
                break;
            }
            stepProgress(i);
            // An entry that cannot be shown is passed over and not counted as written; a failed
            // write, in contrast, ends the whole export.
            if (!selectImage(i))
                continue;
            const QString name = exportAllName(pattern, i);
            if (!saveImage(*LEADImage1->bitmap(), QFile::encodeName(name).toStdString(), format)) {
                failed = name;
                break;
            }
            ++written;
            blocker.processPending();
        }
        // Cleared before the block ends, because the blocker is a local object and the pointer
        // must not outlive it.
        activeBlocker = nullptr;
        endProgress();
        selectImage(remembered);
    }
    // Called again now that busy is false; the calls inside the block still saw the window as
    // busy.
    updateActions();
    StatusNote->setText(exportResultText(written, thumbnailCount(), stopped));
    closeWhenStopped();
    // Being stopped or passing over entries still counts as success; only a failed write gives
    // false. The message box waits until the blocker is gone, as it could not be answered before.
    if (failed.isEmpty())
        return true;
    QMessageBox::critical(this, windowTitle(),
                          QStringLiteral("The image could not be written to %1.").arg(failed));
    return false;
}

// Made on first use and then kept, so that what the page setup dialog sets also holds for the next
// print.
QPrinter &TMainWndForm::printer()
{
    if (printer_ == nullptr)
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *printer_;
}

void TMainWndForm::printImage()
{
    if (busy)
        return;
    QPrintDialog dialog(&printer(), this);
    // The choice of the images viewers: the whole page instead of one image
    // pixel per printer pixel.
    auto *options = new QWidget;
    options->setWindowTitle(QStringLiteral("Image"));
    auto *fit = new QCheckBox(QStringLiteral("&Fit to page"), options);
    fit->setChecked(fitToPage_);
    auto *optionsLayout = new QVBoxLayout(options);
    optionsLayout->addWidget(fit);
    optionsLayout->addStretch(1);
    dialog.setOptionTabs({options});
    if (dialog.exec() != QDialog::Accepted)
        return;
    // Read after the dialog is accepted, so cancelling keeps the earlier choice. It must come
    // before printViewedImage(), which uses fitToPage_.
    setFitToPage(fit->isChecked());
    printViewedImage();
}

bool TMainWndForm::printViewedImage()
{
    if (!LEADImage1->hasImage())
        return false;
    bool printed = false;
    {
        // The block ends the busy cursor before the message box can appear.
        WaitCursor waitCursor;
        // The leading :: picks the free function; without it the name would mean this class's own
        // printImage().
        printed = ::printImage(printer(), LEADImage1->image(), fitToPage_);
    }
    if (!printed)
        QMessageBox::critical(this, windowTitle(), QStringLiteral("The image could not be printed."));
    return printed;
}

void TMainWndForm::pageSetup()
{
    QPageSetupDialog dialog(&printer(), this);
    dialog.exec();
}

void TMainWndForm::copyImage()
{
    WaitCursor waitCursor;
    copyImageToClipboard(LEADImage1->image());
}

// --- Event handlers ---------------------------------------------------------------

void TMainWndForm::LEADonKeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    const ViewerKey action = viewerKeyFor(key, modifiers);
    if (action == ViewerKey::None)
        return;
    if (isZoomKey(action)) {
        LEADImage1->setZoomFactor(zoomAfter(LEADImage1->zoomFactor(), action));
        return;
    }
    // A page of thumbnails: the rows the column shows, whole.
    const int rows = std::max(1, ScrollBox->viewport()->height() / ThumbnailLayout::cellPitch);
    // With three whole rows showing and two columns, a page is six thumbnails. A negative target
    // means there is nowhere to go, and the selection stays.
    const int target = navigationTarget(selected, thumbnailCount(), action, rows * columns_);
    if (target >= 0) {
        highlightThumbnail(target);
        selectImage(target);
        scrollSelectedIntoView();
    }
}

void TMainWndForm::OnResizeScrollBox()
{
    const int c = ThumbnailLayout::columnsForWidth(ScrollBox->viewport()->width());
    // Most steps of a drag leave the number of columns as it is, and the frames then need no
    // moving.
    if (c != columns_) {
        columns_ = c;
        // Without the progress panel: showing it in the status bar lays the
        // window out again, which put the splitter back while it was dragged
        // and kept the column from ever getting wider.
        placeThumbnails(false);
    }
}

// Opens at most one file, the one pdfToOpen() picks, and returns false when it finds none. A true
// result means that the open was attempted, not that it succeeded.
bool TMainWndForm::onDropFiles(const QStringList &paths)
{
    const int index = pdfToOpen(paths);
    if (index < 0)
        return false;
    openPdf(paths[index]);
    return true;
}

// Made the first time it is asked for and kept for the life of the window.
TAboutForm &TMainWndForm::aboutForm()
{
    if (about_ == nullptr)
        about_ = std::make_unique<TAboutForm>();
    return *about_;
}

void TMainWndForm::ActionOpenPdfExecute()
{
    const QString path =
        QFileDialog::getOpenFileName(this, QStringLiteral("Open a Adobe PDF file."),
                                     WindowSettings::openFolder(), QStringLiteral("Adobe PDF files (*.pdf)"));
    if (path.isEmpty())
        return;
    // Remembered before the file is opened, so the next dialog starts in this folder even if the
    // open fails.
    WindowSettings::setOpenFolder(QFileInfo(path).absolutePath());
    openPdf(path);
}

void TMainWndForm::ActionAboutExecute()
{
    aboutForm().showAbout();
}

void TMainWndForm::ActionVisitOurWebSiteExecute()
{
    openUrl(VEXTREL_SITE_ADDRESS, SW_SHOWNORMAL);
}

// Brings the commands up to date when the window becomes the active one; losing activation changes
// nothing.
void TMainWndForm::changeEvent(QEvent *event)
{
    QMainWindow::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        updateActions();
}

// The stored path is cleared before the open is scheduled, so showing the window again later does
// not open the file a second time. The timer lets this event finish before the long open starts.
void TMainWndForm::showEvent(QShowEvent *event)
{
    QMainWindow::showEvent(event);
    if (!openWhenShown.isEmpty()) {
        const QString path = openWhenShown;
        openWhenShown.clear();
        QTimer::singleShot(0, this, [this, path] { openPdf(path); });
    }
}

void TMainWndForm::closeEvent(QCloseEvent *event)
{
    if (busy) {
        // The running command stops at its next check and the window closes then.
        closeRequested = true;
        event->ignore();
        return;
    }
    // Reached only when no command is running, so a close that is put off saves nothing yet.
    saveSettings();
    QMainWindow::closeEvent(event);
}

void TMainWndForm::dragEnterEvent(QDragEnterEvent *event)
{
    // Accepts whatever carries URLs; whether a PDF is among them is decided on the drop.
    if (!busy && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

void TMainWndForm::dropEvent(QDropEvent *event)
{
    QStringList paths;
    // Addresses that are not local files are left out, so paths may end up empty; pdfToOpen() then
    // has nothing to pick from.
    for (const QUrl &url : event->mimeData()->urls()) {
        if (url.isLocalFile())
            paths << url.toLocalFile();
    }
    const int index = pdfToOpen(paths);
    // Leaves the drop unaccepted when there is nothing to open or a command is running.
    if (busy || index < 0)
        return;
    event->acceptProposedAction();
    // Opened after the drop has been answered, so that the program the file
    // came from is not kept waiting.
    QTimer::singleShot(0, this, [this, path = paths[index]] { openPdf(path); });
}

bool TMainWndForm::eventFilter(QObject *watched, QEvent *event)
{
    // Not consumed: the resize goes on to the scroll area, which needs it for its own layout.
    if (watched == ScrollBox->viewport() && event->type() == QEvent::Resize)
        OnResizeScrollBox();
    // The thumbnail list takes the navigation keys as the viewer does.
    if (watched == ScrollBox && event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        const ViewerKey action = viewerKeyFor(key->key(), key->modifiers());
        // Zoom keys are not taken here; they and keys without a meaning go on to the scroll area.
        // Returning true for the others keeps it from scrolling on the same key as well.
        if (action != ViewerKey::None && !isZoomKey(action)) {
            LEADonKeyDown(key->key(), key->modifiers());
            return true;
        }
    }
    // Which of the two gets the event depends on where the pointer is; the popup opens at its
    // screen position and the event ends here.
    if ((watched == ScrollBox->viewport() || watched == ScrollContent) &&
        event->type() == QEvent::ContextMenu) {
        PopupMenu->popup(static_cast<QContextMenuEvent *>(event)->globalPos());
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}
