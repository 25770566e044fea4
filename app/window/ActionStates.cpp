/*
 * Works out the command flags from the selection, the viewer and the thumbnail count, with a
 * running command overriding all three.
 */
#include "app/window/ActionStates.h"

ActionStates actionStatesFor(bool thumbnailSelected, bool viewerHasImage, int thumbnailCount, bool busy)
{
    ActionStates states;
    // The six flags that default to true are cleared here; the others already start false.
    if (busy) {
        states.open = states.pageSetup = states.exit = states.help = states.visitWebSite = states.about =
            false;
        return states;
    }
    const bool imageShown = thumbnailSelected && viewerHasImage;
    states.copy = imageShown;
    states.exportImage = imageShown;
    states.exportAll = imageShown;
    states.print = imageShown;
    states.zoom = viewerHasImage;
    states.close = thumbnailCount > 0;
    return states;
}
