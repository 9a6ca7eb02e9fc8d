#include "adif/ui/scrLoadADIF.h"

#include "adif/AdifImport.h"
#include "adif/CountryLookup.h"
#include "adif/LogCreation.h"
#include "app/LogOpening.h"
#include "app/Prompts.h"
#include "app/scrMain.h"
#include "callsign/CallParser.h"
#include "storage/StoreError.h"
#include "storage/Table.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QElapsedTimer>
#include <QFocusEvent>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QFileInfo>
#include <QProgressBar>
#include <QPushButton>
#include <QStyle>
#include <QToolBar>
#include <QVBoxLayout>

const QString TfmLoadADIF::OverwriteQuestion =
    QStringLiteral("This file currestly exists.\r\nDo you want to overwrite the current file?");

namespace {

// Restores the cursor on every way out of the import.
struct WaitCursor
{
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};

} // namespace

TfmLoadADIF::TfmLoadADIF(TfmMain &main) : TfmForm(main, QStringLiteral("Load ADIF"))
{
    auto *layout = new QVBoxLayout(this);
    ToolBar = new QToolBar(this);
    ToolbarButton972 = ToolBar->addAction(style()->standardIcon(QStyle::SP_DialogCloseButton), QString());
    ToolbarButton972->setObjectName(QStringLiteral("ToolbarButton972"));
    ToolbarButton972->setToolTip(QStringLiteral("Close and exit this screen"));
    layout->addWidget(ToolBar);
    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setObjectName(QStringLiteral("ProgressBar1"));
    ProgressBar1->setValue(0);
    layout->addWidget(ProgressBar1);

    auto *form = new QFormLayout;
    auto box = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QString::fromLatin1(name));
        return e;
    };
    edContest = box("edContest");
    cbForceContest = new QCheckBox(QStringLiteral("Force"), this);
    cbForceContest->setObjectName(QStringLiteral("cbForceContest"));
    auto *contestRow = new QHBoxLayout;
    contestRow->addWidget(edContest);
    contestRow->addWidget(cbForceContest);
    form->addRow(QStringLiteral("Contest ID:"), contestRow);
    edCallUsed = box("edCallUsed");
    form->addRow(QStringLiteral("Callsign Used:"), edCallUsed);
    edLocation = box("edLocation");
    form->addRow(QStringLiteral("Location:"), edLocation);
    fldADIFFile = box("fldADIFFile");
    BitBtn1 = new QPushButton(QStringLiteral("Open ADIF"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    auto *fileRow = new QHBoxLayout;
    fileRow->addWidget(fldADIFFile);
    fileRow->addWidget(BitBtn1);
    form->addRow(QStringLiteral("ADIF File:"), fileRow);
    fldLogName = box("fldLogName");
    fldLogName->setEnabled(false);
    form->addRow(QStringLiteral("Log Name:"), fldLogName);
    fldLogDesc = box("fldLogDesc");
    fldLogDesc->setEnabled(false);
    form->addRow(QStringLiteral("Description:"), fldLogDesc);
    layout->addLayout(form);
    btnCreate = new QPushButton(QStringLiteral("Create"), this);
    btnCreate->setObjectName(QStringLiteral("btnCreate"));
    layout->addWidget(btnCreate, 0, Qt::AlignRight);
    resize(520, 330);

    connect(edCallUsed, &QLineEdit::textEdited, this, [this](const QString &text) {
        const QString upper = text.toUpper();
        if (upper != text) {
            const int pos = edCallUsed->cursorPosition();
            edCallUsed->setText(upper);
            edCallUsed->setCursorPosition(pos);
        }
    });
    // A path typed or pasted counts as a chosen file: without a name it could not be used.
    connect(fldADIFFile, &QLineEdit::textEdited, this, [this](const QString &text) {
        if (!text.trimmed().isEmpty()) {
            fldLogName->setEnabled(true);
            fldLogDesc->setEnabled(true);
        }
    });
    for (QLineEdit *e : {edContest, fldADIFFile, fldLogName, fldLogDesc}) {
        e->installEventFilter(this);
        setFocusColours(e, false);
    }
    connect(ToolbarButton972, &QAction::triggered, this, [this] { guard([this] { ToolbarButton972Click(); }); });
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
    connect(btnCreate, &QPushButton::clicked, this, [this] { guard([this] { btnCreateClick(); }); });

    // The window's own parser, for the countries of the imported contacts.
    callParser = std::make_unique<TCallParser>(programFolder().path());
    callParser->setPrefixFile(QStringLiteral("prefix.lst"));
}

TfmLoadADIF::~TfmLoadADIF() = default;

void TfmLoadADIF::setFocusColours(QLineEdit *box, bool focused)
{
    // Fixed colours: the configurable focus colours do not apply to this window.
    QPalette pal = box->palette();
    pal.setColor(QPalette::Base, focused ? QColor(0xAB, 0x58, 0x58) : QApplication::palette().color(QPalette::Base));
    pal.setColor(QPalette::Text, focused ? QColor(Qt::white) : QColor(Qt::black));
    box->setPalette(pal);
}

bool TfmLoadADIF::eventFilter(QObject *watched, QEvent *event)
{
    auto *box = qobject_cast<QLineEdit *>(watched);
    if (box && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut)) {
        const bool in = event->type() == QEvent::FocusIn;
        setFocusColours(box, in);
        // Leaving the box is a move of the focus within the window, not the window losing
        // the focus (a question box, another program).
        const auto reason = static_cast<QFocusEvent *>(event)->reason();
        if (!in && box == fldLogName && !m_importing && reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guard([this] { fldLogNameExit(); });
    }
    return TfmForm::eventFilter(watched, event);
}

void TfmLoadADIF::BitBtn1Click()
{
    const QString file = prompts().openFileName(this, QStringLiteral("Open ADIF"), programFolder().path(),
                                                         QStringLiteral("ADIF Files (*.adi)"));
    if (file.isEmpty())
        return;
    fldADIFFile->setText(file);
    fldLogName->setEnabled(true);
    fldLogDesc->setEnabled(true);
}

void TfmLoadADIF::fldLogNameExit()
{
    const QString name = LogCreation::cleanLogName(fldLogName->text());
    fldLogName->setText(name);
    // A name that cannot be a log is refused at Create; asking to overwrite it would mislead.
    if (!LogCreation::logNameProblem(name).isEmpty() || !LogCreation::logTableExists(programFolder().path(), name)) {
        setFocusColours(fldLogName, false);
        return;
    }
    if (m_confirmedName == name)
        return;
    if (prompts().question(this, OverwriteQuestion)) {
        m_confirmedName = name;
    } else {
        m_confirmedName.clear();
        fldLogName->setFocus();
    }
}

void TfmLoadADIF::btnCreateClick()
{
    TfmMain &main = fmMain();
    const QString name = LogCreation::cleanLogName(fldLogName->text());
    fldLogName->setText(name);
    // A name that cannot be a log is refused before anything changes: the open log stays.
    const QString problem = LogCreation::logNameProblem(name);
    if (!problem.isEmpty())
        throw StoreError(problem);
    // A log the user has not agreed to replace is never replaced: ask here as well.
    if (LogCreation::logTableExists(programFolder().path(), name) && m_confirmedName != name) {
        if (!prompts().question(this, OverwriteQuestion)) {
            fldLogName->setFocus();
            return;
        }
        m_confirmedName = name;
    }

    // Create and the close button stay locked while the import runs: the window handles
    // events meanwhile, and a second start would close the log under the first.
    m_importing = true;
    btnCreate->setEnabled(false);
    ToolbarButton972->setEnabled(false);
    const auto unlock = qScopeGuard([this] {
        m_importing = false;
        btnCreate->setEnabled(true);
        ToolbarButton972->setEnabled(true);
        ProgressBar1->setValue(0);
    });
    ControlsDisabled suspended(main.tbContacts);
    WaitCursor wait;

    AdifImport import;
    import.setCountryLookup(countryLookupOf(*callParser));
    import.setProgress([this](AdifImport::Phase, qint64 position, qint64 maximum) {
        // Bytes can pass the range of the bar: show them as a share of the whole.
        const int max = 10000;
        ProgressBar1->setMaximum(max);
        ProgressBar1->setValue(maximum > 0 ? int(position * max / maximum) : 0);
    });
    QElapsedTimer sinceEvents;
    sinceEvents.start();
    import.setKeepResponsive([&sinceEvents] {
        if (sinceEvents.elapsed() >= 50) {
            QCoreApplication::processEvents();
            sinceEvents.restart();
        }
    });

    LogCreation::NewLog log;
    log.programFolder = programFolder().path();
    log.logName = name;
    log.description = fldLogDesc->text();
    log.location = edLocation->text();
    // A pasted path often brings blanks along; a name that really has them is kept.
    log.adifFile = fldADIFFile->text();
    if (!QFileInfo::exists(log.adifFile))
        log.adifFile = log.adifFile.trimmed();
    log.callUsed = edCallUsed->text();
    log.contestId = edContest->text();
    log.forceContest = cbForceContest->isChecked();
    // The open log is closed once the file has been read, and opened again when the new
    // one does not take its place.
    const QString previous = main.tbContacts.isOpen() ? main.edActiveFile : QString();
    bool closed = false;
    bool current = false;
    try {
        LogCreation::createLogFromAdif(
            log, import,
            [&] {
                closeOpenLog(main);
                closed = true;
            },
            [&] {
                current = true;
                makeLogCurrent(main, name);
                main.setStatusText(log.description.isEmpty() ? name : log.description);
            });
    } catch (...) {
        if (closed && !current && !previous.isEmpty()) {
            try {
                makeLogCurrent(main, previous);
            } catch (...) {
                // The import's error is the one to show.
            }
        }
        throw;
    }
    m_confirmedName.clear();
    m_importing = false;
    close();
}

void TfmLoadADIF::ToolbarButton972Click() { close(); }

void TfmLoadADIF::closeEvent(QCloseEvent *event)
{
    if (m_importing) {
        event->ignore();
        return;
    }
    TfmForm::closeEvent(event);
}
