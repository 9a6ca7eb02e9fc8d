#pragma once

#include "storage/Table.h"

#include <QLabel>
#include <QMainWindow>

#include <memory>

class Prompts;
class QAction;
class QComboBox;
class QLineEdit;
class QMenu;
class QStatusBar;
class QToolBar;
class TCallParser;
class TfmEdit;
class TfmRecordDelete;
class TfmOptions;
class TfmLoadADIF;
class TfmSelectContacts;
class TfmMarkContacts;
class TfmCreateOutput;
class TfmAbout;
class TfmMergeContacts;
class TfmGetQRZ;
class TfmOpenLog;
class TfmTextEdit;
class TfmADIFExport;
class DataSource;
class DBGrid;

// The main window: owns every table, data source, shared setting and the call parser;
// every other window works on these same objects.
class TfmMain : public QMainWindow
{
    Q_OBJECT

public:
    // Runs the main window's creation (FormCreate) in the given program folder.
    TfmMain(Prompts &prompts, const QString &programFolder, QWidget *parent = nullptr);
    ~TfmMain() override;

    Prompts &prompts() { return m_prompts; }
    // The program folder, with a trailing separator.
    const QString &programFolder() const { return m_programFolder; }

    // Shared settings.
    const QString programversion = QStringLiteral("2.09");
    QString edActiveFile;
    QString edReportName;
    QString edReportNameMulti;
    QString edQSOperLabel;
    QString lnUserid;
    QString lnPassword;
    QString lnNormalColor;
    QString lnNormalFontColor;
    QString lnHighColor;
    QString lnHighFontColor;

    // Tables and data sources.
    Table tbContacts;
    Table tbFromContacts;
    Table tbOptions;
    Table tbPrintQue;
    Table tbPrintQueMulti;
    Table tblFolder;
    Table tblItem;
    Table tblTable;
    Table tblField;
    Table tbJoin;
    DataSource *dsContacts = nullptr;
    DataSource *dsFromContacts = nullptr;
    DataSource *dsOptions = nullptr;
    DataSource *dsPrintQue = nullptr;
    DataSource *dsPrintQueMulti = nullptr;

    std::unique_ptr<TCallParser> callParser;

    // The other windows, created once at start in their fixed order.
    TfmEdit *fmEdit = nullptr;
    TfmRecordDelete *fmRecordDelete = nullptr;
    TfmOptions *fmOptions = nullptr;
    TfmLoadADIF *fmLoadADIF = nullptr;
    TfmSelectContacts *fmSelectContacts = nullptr;
    TfmMarkContacts *fmMarkContacts = nullptr;
    TfmCreateOutput *fmCreateOutput = nullptr;
    TfmAbout *fmAbout = nullptr;
    TfmMergeContacts *fmMergeContacts = nullptr;
    TfmGetQRZ *fmGetQRZ = nullptr;
    TfmOpenLog *fmOpenLog = nullptr;
    TfmTextEdit *fmTextEdit = nullptr;
    TfmADIFExport *fmADIFExport = nullptr;
    // Creates the thirteen other windows, in their order.
    void createWindows();

    // Controls.
    QToolBar *ToolBar = nullptr;
    QLineEdit *DynFilterEdit1 = nullptr;
    QComboBox *wwKeyCombo1 = nullptr;
    DBGrid *dbgContacts = nullptr;
    QStatusBar *StatusBar1 = nullptr;
    QLabel *StatusPanel = nullptr;
    QMenu *PopupMenu1 = nullptr;
    QAction *mnMarkContact = nullptr;
    QAction *mnMarkBureau = nullptr;
    QAction *mnMarkNotSent = nullptr;
    QAction *Search1 = nullptr;
    QAction *OpenLogFile1 = nullptr;

    QString statusText() const { return StatusPanel->text(); }
    void setStatusText(const QString &text) { StatusPanel->setText(text); }

    // Makes a log current after its table has been opened: the shared current-log
    // settings from its settings file, here and in the Create Output window.
    void loadLogSettings(const QString &logName);
    // The bookmarks of the selected contacts, in selection order.
    QList<Table::Bookmark> selectedBookmarks() const;

    // Handlers.
    void FormCreate();
    void FormActivate();
    void FormCloseQuery();
    void mnCloseClick();
    void ToolbarButton971Click();
    void About1Click();
    void OpenLogFile2Click();
    void OpenLogFile1Click();
    void Indexcurrenttable1Click();
    // File menu: erase every contact of the open log.
    void mnEraseContactsClick();
    void btnImportClick();
    void ImportADIFFile1Click() { btnImportClick(); }
    void mnMregeContactsClick();
    void ExporttoADIF1Click();
    void btnOptionsClick();
    void mnConfigurationClick() { btnOptionsClick(); }
    void BandTable1Click();
    void ModeTable1Click();
    void UpdateCountry1Click();
    void Fixer1Click();
    void btnEditClick();
    void mnEditRecordClick() { btnEditClick(); }
    void dbgContactsDblClick() { btnEditClick(); }
    void btnSelectClick();
    void MarkContacts1Click() { btnSelectClick(); }
    void CreateOutput1Click();
    void btnReportManagerClick();
    void ReportManager1Click() { btnReportManagerClick(); }
    void btnHelpClick();
    void ViewRUVOradoviManual1Click() { btnHelpClick(); }
    void ReportBuilderUsersGuideakaReportManager1Click();
    void Search1Click();
    void MarkContact1Click();
    void MarkasSenttoBureau1Click();
    void MarkasnotSent1Click();
    void DynFilterEdit1Change(const QString &text);
    void wwKeyCombo1Change(int index);

    // Runs a handler body under the general error reporting.
    template<typename F>
    bool guard(F &&body);

protected:
    void closeEvent(QCloseEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    void buildWindow();
    void buildMenus();
    void bindTableToFolder(Table &table);
    void openAtStart(Table &table, bool exclusive);
    void fillOrderSelector();
    void openDocument(const QString &name);

    Prompts &m_prompts;
    QString m_programFolder;
    bool m_cameFromOtherProgram = false;
};

#include "app/ErrorReporting.h"

template<typename F>
bool TfmMain::guard(F &&body)
{
    return guarded(m_prompts, this, std::forward<F>(body));
}
