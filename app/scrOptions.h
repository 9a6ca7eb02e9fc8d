#pragma once

#include "app/FormBase.h"

class DBComboBox;
class DBEdit;
class DBMemo;
class FocusColouring;
class QLineEdit;
class QPushButton;

// The station's own data (the Options table), the online-service credentials and the
// colours of the field being edited. Closing it, by OK or the close box, saves.
class TfmOptions : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmOptions(TfmMain &main);

    DBEdit *fldCall = nullptr;
    DBEdit *fldName = nullptr;
    DBMemo *fldAddress = nullptr;
    DBComboBox *fldDateFormat = nullptr;
    DBEdit *fldGrid = nullptr;
    DBEdit *fldITUZone = nullptr;
    DBEdit *fldCQZone = nullptr;
    QLineEdit *lnUserID = nullptr;
    QLineEdit *lnPassword = nullptr;
    QPushButton *btnHighLightColor = nullptr;
    QLineEdit *edHighlightColor = nullptr;
    QPushButton *btnHighLightFont = nullptr;
    QPushButton *btnNormalColor = nullptr;
    QLineEdit *edNormalColor = nullptr;
    QPushButton *btnNormalont = nullptr;
    QPushButton *BitBtn1 = nullptr;

    void FormActivate() override;
    // Writes the settings and saves the record; false (the window stays open) when the
    // record cannot be saved.
    bool FormCloseQuery();
    void btnHighLightColorClick();
    void btnHighLightFontClick();
    void btnNormalColorClick();
    void btnNormalontClick();

    void done(int result) override;

private:
    void showSamples();
    // Lets the user choose a colour; stores it in the holder as text.
    bool chooseColour(QString &holder);

    FocusColouring *m_colouring = nullptr;
    quint32 m_lastColour = 0; // the colour dialog opens on the last colour chosen in it
};
