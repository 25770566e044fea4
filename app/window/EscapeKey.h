// EscapeKey: whether the Escape key is held down at this moment. Under X11 the
// server's key map is asked directly; elsewhere the last Escape press or
// release that the running command's InputBlocker has seen decides.
#pragma once

class InputBlocker;

namespace EscapeKey
{

bool isDown(const InputBlocker &blocker);

} // namespace EscapeKey
