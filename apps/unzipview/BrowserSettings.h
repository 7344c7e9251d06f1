// What the browser remembers between runs: its window's size, where its splitters
// stand, the last destination folder and the archives opened last (the path box's
// menu). Read into the container before its windows are made; taken from the
// window once it has closed.
#pragma once
#include "keel/Settings.h"

#include <string>

class TClassMainForm_2164860;

// Archives kept in the path box's menu.
constexpr size_t RecentArchives = 8;

void ApplySettings(TClassMainForm_2164860& form, const keel::TSettings& settings);
// Stores what the window shows now; call it after the window closed, before the
// container is freed.
void StoreSettings(TClassMainForm_2164860& form, keel::TSettings& settings);
