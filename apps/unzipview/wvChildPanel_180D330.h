// TClassChildPanel_180D330: the browser's destination row. The destination box,
// filled once shortly after start with the temporary folder followed by
// "UnZIPTMP", and "UnZIp path folder" with its folder dialog.
//   host Var1 -> the destination box's text
#pragma once
#include "elements/wvButton.h"
#include "elements/wvDialogs.h"
#include "elements/wvDir.h"
#include "elements/wvEdit.h"
#include "elements/wvFormatStr.h"
#include "elements/wvPanel.h"
#include "elements/wvTimer.h"
#include "wvMultiBase.h"

class TClassChildPanel_180D330 : public TClassMultiBase {
public:
    TClassChildPanel_180D330(TWVMultiElement* host, core::TContainer* parent, TWVWindow* parentWindow);
    ~TClassChildPanel_180D330() override;

    TWVPanel* Panel1;
    TWVButton* Button;
    TWVEdit* Edit;
    TWVDir* Dir;
    TWVFormatStr* FormatStr;
    TWVTimer* Timer;
    TWVBrowse* Browse;
};
