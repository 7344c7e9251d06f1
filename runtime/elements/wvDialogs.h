// ODialog (open-file dialog) and Browse (folder dialog): modal dialogs owned by
// the main window. On confirmation they send the chosen full path; on cancel
// ODialog sends nothing and Browse sends onCancel. Browse then sends its request's
// value on onConfirm, so that what asked for a folder goes on with it; a message
// box element shows a text with an OK button.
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
    // The folder the dialog starts in, pulled when it opens (empty: the system's choice).
    core::TTextInput StartDir;

    explicit TWVBrowse(TWVWindow* owner = nullptr) : Owner(owner) {}

    // Points
    core::TEvent onBrowse;
    core::TEvent onCancel;
    core::TEvent onConfirm;
    void doBrowse(core::TData& value, uint16_t index);

private:
    TWVWindow* Owner;
};

// Opens the file the value names with the system's default application; when none
// starts, a message box names the file and says why.
class TWVShellOpen : public core::TElement {
public:
    explicit TWVShellOpen(TWVWindow* owner = nullptr) : Owner(owner) {}

    void doOpen(core::TData& value, uint16_t index);

private:
    TWVWindow* Owner;
};

// A question with one button per answer (Answers, one per line, the first the
// default): the answer chosen is sent as text on onAnswer; nothing when the dialog
// is closed without one.
class TWVAsk : public core::TElement {
public:
    // Settings
    std::string Caption;
    std::string Answers;

    explicit TWVAsk(TWVWindow* owner = nullptr) : Owner(owner) {}

    core::TEvent onAnswer;
    void doAsk(core::TData& value, uint16_t index);

private:
    TWVWindow* Owner;
};

class TWVMessage : public core::TElement {
public:
    // Settings
    std::string Caption;

    explicit TWVMessage(TWVWindow* owner = nullptr) : Owner(owner) {}

    // Points
    // Shows the value's text in a modal message box; nothing for an empty text.
    void doShow(core::TData& value, uint16_t index);

private:
    TWVWindow* Owner;
};
