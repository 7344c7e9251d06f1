// ODialog (open-file dialog) and Browse (folder dialog): modal dialogs owned by
// the main window. On confirmation they send the chosen full path; on cancel
// ODialog sends nothing and Browse sends onCancel.
#pragma once
#include "core/Points.h"
#include "elements/wvWindow.h"

#include <string>

class TWVODialog : public core::TElement {
public:
    // Settings
    std::string Filter; // "Description|*.ext" pairs
    std::string Title;
    std::string InitialDir;
    std::string FileName; // proposed in the name box

    // owner: the window that owns the dialog (the main window), or nullptr.
    explicit TWVODialog(TWVWindow* owner = nullptr) : Owner(owner) {}

    // Points
    core::TEvent onExecute;
    void doExecute(core::TData& value, uint16_t index);

private:
    TWVWindow* Owner;
};

class TWVBrowse : public core::TElement {
public:
    // Settings
    std::string Title;

    explicit TWVBrowse(TWVWindow* owner = nullptr) : Owner(owner) {}

    // Points
    core::TEvent onBrowse;
    core::TEvent onCancel;
    void doBrowse(core::TData& value, uint16_t index);

private:
    TWVWindow* Owner;
};
