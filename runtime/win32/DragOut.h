// Dragging picked rows out as files (DragOut.cpp): the data object the drag hands
// to drop targets, and the start of a drag from a list box or a list view.
#pragma once
#include "win32/Native.h"

#include <ole2.h>

#include <functional>
#include <string>
#include <vector>

namespace ui {

// The id of the list box's subclass that turns a press on a picked row into a drag.
constexpr UINT_PTR DragOutSubclass = 2;

// A data object that offers CF_HDROP (TYMED_HGLOBAL) and renders it at the first
// GetData from what `ask` returns then (full paths as UTF-8), once; GetData fails
// when the answer is empty. One reference, the caller's.
IDataObject* NewFileData(std::function<std::vector<std::string>()> ask);
// Remembers whether the control drags rows out; a list box that picks several then
// starts a drag from a press on a picked row (DragDetect).
void SetUpDragOut(TNativeControl& control, const TControlDesc& desc);
// The drag of the picked rows (DoDragDrop, copy), until dropped or cancelled; the
// control is asked for its files (DragOut) when a drop target reads them.
void StartDragOut(TNativeControl& control);

} // namespace ui
