// TClassMultiElement_205F210: the lister's child container that turns the
// detail lines into table rows.
//   host doWork1  -> the detail lines (one per entry)
//   host onEvent2 <- clear the table;  host onEvent1 <- one line per row
#pragma once
#include "elements/wvArrayEnum.h"
#include "elements/wvHub.h"
#include "elements/wvStrList.h"
#include "wvMultiBase.h"

class TClassMultiElement_205F210 : public TClassMultiBase {
public:
    TClassMultiElement_205F210(TWVMultiElement* host, core::TContainer* parent, TWVWindow* parentWindow);
    ~TClassMultiElement_205F210() override;

    TWVStrList* StrList;
    TWVHub* Hub;
    TWVArrayEnum* ArrayEnum;
};
