/*
 * Builds the information window; destruction clears its global pointer.
 */
#include "app/FormInfo.h"

TFormInfo* FormInfo = nullptr;

TFormInfo::TFormInfo(TComponent* AOwner) : TForm(AOwner)
{
    CreateControls();
}

TFormInfo::~TFormInfo()
{
    // A different registered instance keeps its pointer.
    if (FormInfo == this)
        FormInfo = nullptr;
}
