#include "app/window/ActionStates.h"

ActionStates actionStatesFor(bool thumbnailSelected, bool viewerHasImage, int thumbnailCount)
{
    ActionStates states;
    const bool imageShown = thumbnailSelected && viewerHasImage;
    states.copy = imageShown;
    states.exportImage = imageShown;
    states.exportAll = imageShown;
    states.print = imageShown;
    states.close = thumbnailCount > 0;
    return states;
}
