// beep.h - the system beep of the windowed tools.
//
// Beep() sounds the platform's beep (QApplication::beep). A test that needs to hear it sets
// a handler, which then takes the place of the sound; SetBeepHandler({}) restores it.
#pragma once

#include <functional>

namespace zarvo::qt {

void Beep();
void SetBeepHandler(std::function<void()> handler);

} // namespace zarvo::qt
