/*
 * Creates the shared settings on the first call; later calls return the same object.
 */
#include "app/window/ApplicationState.h"

ApplicationState &applicationState()
{
    static ApplicationState state;
    return state;
}
