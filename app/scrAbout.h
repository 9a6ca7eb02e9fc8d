#pragma once

#include "app/FormBase.h"

class QPushButton;

class TfmAbout : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmAbout(TfmMain &main);

    QPushButton *OKButton = nullptr;
    void OKButtonClick();
};

// The splash window shown while the windows are created.
class TfmSplashScreen : public QWidget
{
    Q_OBJECT

public:
    TfmSplashScreen();
};
