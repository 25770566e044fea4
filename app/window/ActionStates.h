// ActionStates: which commands of the main window can be used. The commands on
// the viewed image need a selected thumbnail whose image the viewer shows;
// Close needs a document with thumbnails; the rest are always available. While
// a long command runs (opening a file, Export All) nothing can be used, and
// everything looks so.
#pragma once

struct ActionStates {
    bool open = true;
    bool close = false;
    bool exportImage = false;
    bool exportAll = false;
    bool pageSetup = true;
    bool print = false;
    bool exit = true;
    bool copy = false;
    bool help = true;
    bool visitWebSite = true;
    bool about = true;
    bool zoom = false; // the view commands: an image is shown

    bool operator==(const ActionStates &) const = default;
};

ActionStates actionStatesFor(bool thumbnailSelected, bool viewerHasImage, int thumbnailCount,
                             bool busy = false);
