#pragma once

#include <QByteArray>
#include <QString>

#include <functional>

class BulkTransaction;
class KestriloError;
class Table;

// The boxes of the Load ADIF window that shape each imported contact.
struct AdifImportOptions
{
    QString contestId;         // given to contacts without a contest identifier
    bool forceContest = false; // given to every contact, replacing the file's
    QString callUsed;          // stamped on every contact as CallUsed (upper case)
    QString location;          // stamped on every contact as Location
};

// Reads the contacts of one ADIF file into an open contact table.
//
// Order of use: loadFile() (or setBuffer()), then preScan() for the record count the
// progress runs over, then read(). run() does the three in that order.
//
// Each record becomes one pending contact, stored at its end-of-record marker. A contact
// that duplicates one already in the log is dropped without a message and the next
// record starts blank. A QSO_DATE that is no valid date stops the import with
// "'m/d/y' is not a valid date" (ConvertError); what was stored before stays. The whole
// read is one transaction, committed also when an error stops it (a failed commit is
// reported, and nothing counted stored), and the table's bound controls stay suspended
// until it ends.
class AdifImport
{
public:
    // The country of a callsign, or a null string when none is known (Country then
    // keeps its value).
    using CountryLookup = std::function<QString(const QString &call)>;
    enum class Phase { Scan, Read };
    // Scan: position and maximum are bytes of the buffer. Read: the record count so
    // far and the count the pre-scan found.
    using Progress = std::function<void(Phase phase, qint64 position, qint64 maximum)>;

    void setOptions(const AdifImportOptions &options) { m_options = options; }
    const AdifImportOptions &options() const { return m_options; }
    void setCountryLookup(CountryLookup lookup) { m_lookup = std::move(lookup); }
    // Called after each end-of-record marker in both phases.
    void setProgress(Progress progress) { m_progress = std::move(progress); }
    // Called after each end-of-record marker in both phases, so a window can handle
    // pending events (throttled by the caller if it likes).
    void setKeepResponsive(std::function<void()> hook) { m_keepResponsive = std::move(hook); }

    // Reads the file whole into the buffer and cuts it to its records. Throws FileError.
    void loadFile(const QString &path);
    // The same for bytes already in memory.
    void setBuffer(QByteArray bytes);

    // Counts the end-of-record markers of the buffer, as read() will meet them.
    qint64 preScan();
    // Whether the buffer holds an end-of-record marker: read only up to the first.
    bool holdsRecord() const;
    // Whether progress or a responsiveness hook is set, which the pre-scan serves.
    bool showsProgress() const { return m_progress || m_keepResponsive; }
    // Reads every record of the buffer into the table, which must be open on a log.
    void read(Table &contacts);
    // loadFile, preScan (when progress is shown) and read.
    void run(Table &contacts, const QString &path);

    qint64 markerCount() const; // from preScan, else counted when first asked
    qint64 recordCount() const { return m_records; } // end-of-record markers read
    qint64 storedCount() const { return m_stored; }  // contacts stored

private:
    void commitOrForget(BulkTransaction &transaction, const KestriloError *stop);

    AdifImportOptions m_options;
    CountryLookup m_lookup;
    Progress m_progress;
    std::function<void()> m_keepResponsive;
    QByteArray m_buffer;
    qsizetype m_begin = 0; // the records' part of the buffer
    qsizetype m_end = 0;
    mutable qint64 m_markers = -1; // -1 until counted
    qint64 m_records = 0;
    qint64 m_stored = 0;
};
