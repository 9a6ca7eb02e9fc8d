#pragma once

#include "adif/AdifExport.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>

#include <functional>

class Table;

// Exports a log (a Table opened with the contact field objects) to an ADIF file through
// the writer: the 42 ADIF fields of a contact, in the log's current order, only the
// records its filters let through.
class LogExport
{
public:
    // The window's progress display: a caption over the bar, position of maximum.
    using Progress = std::function<void(const QString &caption, int position, int maximum)>;

    static const QString CaptionStructure; // "Building Structure"
    static const QString CaptionRecords;   // "Building ADIF "
    static const QString CaptionDone;      // "Done "
    static constexpr int MaxLineLength = 200;

    // The writer is the caller's, so its settings live as long as the caller wants.
    explicit LogExport(AdifExport &writer) : m_writer(writer) {}

    // Called with CaptionStructure before the walk, CaptionRecords after each contact
    // (the window lets pending events be handled there) and CaptionDone at the end.
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // The time the header says the file was written; the moment of run() when unset.
    void setWrittenAt(const QDateTime &when) { m_writtenAt = when; }

    // Writes every contact the log's walk yields, from its first, to fileName (replaced
    // whole, or left as it was when writing fails: FileError). The log's current record
    // is kept. Returns the number of contacts written.
    int run(Table &log, const QString &fileName);

    // "ADIF_" + mm-dd-yyyy + ".adi", whatever the machine's date format; no folder.
    static QString defaultFileName(const QDate &day);
    // The ADIF fields of a contact: all of the log's except QSO_date_Raw.
    static AdifFieldSet contactFieldSet();
    // The program's line, its name and version, and when the file was written (UTC),
    // each also as ADIF header fields for programs that read them.
    static QStringList headerLines(const QDateTime &writtenAt);
    // A memo's lines: split at CR LF, LF or CR; a final line break adds no empty line.
    static QStringList memoLines(const QString &memo);

private:
    void report(const QString &caption, int position, int maximum) const;

    AdifExport &m_writer;
    Progress m_progress;
    QDateTime m_writtenAt;
};
