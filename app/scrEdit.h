#pragma once

#include "app/FormBase.h"
#include "widgets/DBComboBox.h"
#include "widgets/DBNavigator.h"

class DBDateEdit;
class DBEdit;
class DBMemo;
class FocusColouring;
class QGroupBox;
class QPushButton;
class QTabWidget;

// The contact editor: one contact of the open log at a time, its controls bound to the
// main window's dsContacts, so the editor's contact is the main list's current one.
class TfmEdit : public TfmForm
{
    Q_OBJECT

public:
    explicit TfmEdit(TfmMain &main);

    DBNavigator *wwDBNavigator1 = nullptr;
    QTabWidget *PageControl1 = nullptr;

    // " Contact Information "
    DBEdit *fldCall = nullptr;
    DBEdit *fldGrid = nullptr;
    DBEdit *fldTimeOn = nullptr;
    DBEdit *fldTimeOff = nullptr;
    DBEdit *fldFreq = nullptr;
    DBEdit *fldRSTRcvd = nullptr;
    DBEdit *fldRSTSent = nullptr;
    DBEdit *fldComment = nullptr;
    DBEdit *fldName = nullptr;
    DBMemo *fldAddress = nullptr;
    DBEdit *fldCounty = nullptr;
    DBEdit *fldCont = nullptr;
    DBEdit *fldQTH = nullptr;
    DBEdit *flxWPX = nullptr;
    DBEdit *fldCQZone = nullptr;
    DBEdit *fldCOntestID = nullptr;
    QGroupBox *grpQSL = nullptr;
    DBMemo *fldMessage = nullptr;
    DBEdit *fldQSLRcvd = nullptr;
    DBEdit *fldQSLRDate = nullptr;
    DBEdit *fldQSLSent = nullptr;
    DBEdit *fldQSLSDate = nullptr;
    DBEdit *fldQSLVia = nullptr;
    DBEdit *wwDBEdit1 = nullptr;
    QPushButton *btnGetQrz = nullptr;
    DBComboBox *fldBand = nullptr;
    DBComboBox *fldMode = nullptr;
    QGroupBox *grpNotes = nullptr;
    DBMemo *fldNotes = nullptr;
    DBDateEdit *fldQSODate = nullptr;

    // " Other Data "
    DBEdit *wwDBEdit23 = nullptr; // Age
    DBEdit *wwDBEdit24 = nullptr; // Arrl_sect
    DBEdit *wwDBEdit26 = nullptr; // Iota
    DBEdit *wwDBEdit27 = nullptr; // Ituz
    DBEdit *wwDBEdit28 = nullptr; // Operator
    DBEdit *wwDBEdit33 = nullptr; // Prop_mode
    DBEdit *wwDBEdit35 = nullptr; // Rx_pwr
    DBEdit *wwDBEdit29 = nullptr; // Sat_mode
    DBEdit *wwDBEdit30 = nullptr; // Sat_name
    DBEdit *wwDBEdit31 = nullptr; // Srx
    DBEdit *wwDBEdit32 = nullptr; // State
    DBEdit *wwDBEdit34 = nullptr; // Stx
    DBEdit *wwDBEdit36 = nullptr; // Ten_ten
    DBEdit *wwDBEdit37 = nullptr; // Tx_pwr
    DBEdit *wwDBEdit38 = nullptr; // Ve_prov

    // Every input field of both tabs in tab order (the Contact tab's, then the Other tab's).
    QList<QWidget *> tabOrder() const { return m_tabOrder; }

    void wwDBNavigator1ButtonClick(DBNavigator::Button button);
    // Opens the Search QRZ window for the current contact's call.
    void btnGetQrzClick();

private:
    void buildContactTab(QWidget *page);
    void buildOtherTab(QWidget *page);
    void bind(QWidget *control, const QString &field);
    void keepRawDateInStep();

    FocusColouring *m_colouring = nullptr;
    QList<QWidget *> m_tabOrder;
};
