#pragma once
// TFormInfo: the information window, a fixed page of text on what the program is for and
// which experiments to try. It has no behaviour of its own; everything is in its window
// description (FormInfoDescription.cpp). Closing it hides it, so that it shows the same
// page in the same place every time.

#include "platform/Form.h"

class TLabel3D;
class TPanel;

class TFormInfo : public TForm {
public:
    explicit TFormInfo(TComponent* AOwner);
    ~TFormInfo() override;

    TPanel* Panel1 = nullptr;
    // The lines, as the description names them (top to bottom they run 9, 2, 5, 3, 10, 8,
    // 1, 6, 7, 15, 12, 13, 14, 16, 22, 17, 19, 4, 18, 20, 21, 11).
    TLabel3D* Label3D1 = nullptr;
    TLabel3D* Label3D2 = nullptr;
    TLabel3D* Label3D3 = nullptr;
    TLabel3D* Label3D4 = nullptr;
    TLabel3D* Label3D5 = nullptr;
    TLabel3D* Label3D6 = nullptr;
    TLabel3D* Label3D7 = nullptr;
    TLabel3D* Label3D8 = nullptr;
    TLabel3D* Label3D9 = nullptr;
    TLabel3D* Label3D10 = nullptr;
    TLabel3D* Label3D11 = nullptr;
    TLabel3D* Label3D12 = nullptr;
    TLabel3D* Label3D13 = nullptr;
    TLabel3D* Label3D14 = nullptr;
    TLabel3D* Label3D15 = nullptr;
    TLabel3D* Label3D16 = nullptr;
    TLabel3D* Label3D17 = nullptr;
    TLabel3D* Label3D18 = nullptr;
    TLabel3D* Label3D19 = nullptr;
    TLabel3D* Label3D20 = nullptr;
    TLabel3D* Label3D21 = nullptr;
    TLabel3D* Label3D22 = nullptr;

private:
    // Creates the controls (the window description).
    void CreateControls();
};

// The information window; hidden until the main window's "?" shows it.
extern TFormInfo* FormInfo;
