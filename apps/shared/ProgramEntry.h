// What both programs' entry routines share: the "/ih" argument and its
// information box.
#pragma once
#include <string_view>

// True when the first command-line argument, without enclosing double quotes,
// is exactly "/ih".
bool IsInfoRequest(std::string_view firstArgument);
// Shows the information box "Weaver Info" (no owner window, OK only) and
// returns when it is closed.
void ShowInfoBox();
