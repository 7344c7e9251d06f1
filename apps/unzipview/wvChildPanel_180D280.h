// TClassChildPanel_180D280: the browser's archive row. The path box, "Load ZIP
// archive" with its open dialog, "UnZipAll to folder", the progress bar and
// "Cancel", which shows only while an extraction runs.
//   host doWork1..3 -> progress position, maximum, moving display
//   host doWork4    -> Cancel shown (1) or hidden (0)
//   host doWork5    -> a path into the path box (a dropped file)
//   host onEvent1   <- the chosen archive path;  host onEvent2 <- extract all
//   host onEvent3   <- Cancel pressed
//   host Var1       -> the path box's text
#pragma once
#include "elements/wvButton.h"
#include "elements/wvDialogs.h"
#include "elements/wvEdit.h"
#include "elements/wvPanel.h"
#include "elements/wvProgressBar.h"
#include "wvMultiBase.h"

class TClassChildPanel_180D280 : public TClassMultiBase {
public:
    TClassChildPanel_180D280(TWVMultiElement* host, core::TContainer* parent, TWVWindow* parentWindow);
    ~TClassChildPanel_180D280() override;

    TWVPanel* Panel1;
    TWVButton* ButtonUnZipAll;
    TWVButton* ButtonLoad;
    TWVEdit* Edit;
    TWVODialog* ODialog;
    TWVProgressBar* ProgressBar;
    TWVButton* ButtonCancel;
};
