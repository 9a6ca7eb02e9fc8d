#pragma once

#include "adif/AdifField.h"
#include "adif/AdifRecord.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <array>
#include <memory>
#include <vector>

class QFileDevice;

// Turns records into the text of an ADIF file. Tags are packed onto lines up to
// maxLineLength(). The text goes to a temporary file beside the output file, a megabyte
// at a time so that a large log needs no copy of itself in memory, and finishExport()
// renames it over the output file: the file is replaced whole or not at all.
// Lengths (in tags and of lines) are counted in bytes of the UTF-8 that is written, so
// a reader that honours the lengths reads back exactly the values written.
//
// Calling order: beginExport(); set the file name, maybe maxLineLength(), add lines to
// headerLines(); writeHeader(); fill fieldSet(); per contact fill record() and
// writeRecord(); finishExport().
class AdifExport
{
public:
    AdifExport();
    ~AdifExport();
    AdifExport(const AdifExport &) = delete;
    AdifExport &operator=(const AdifExport &) = delete;

    QString outputFileName() const { return m_outputFileName; }
    // A relative path is taken against the current folder. Kept across exports. Set it
    // before writeHeader(): the output is tied to its file once it is first written out.
    void setOutputFileName(const QString &fileName) { m_outputFileName = fileName; }
    // Whether a path names a device or a pipe (or a process's stream under /dev or /proc),
    // which an export writes into instead of replacing it with a new file.
    static bool isStream(const QString &path);

    int maxLineLength() const { return m_maxLineLength; }
    // Kept across exports.
    void setMaxLineLength(int length) { m_maxLineLength = length; }

    // The writer's own header lines, set, and record for the caller to fill.
    QStringList &headerLines() { return m_headerLines; }
    AdifFieldSet &fieldSet() { return m_fieldSet; }
    AdifRecord &record() { return m_record; }

    bool isActive() const { return m_active; }

    // Starts an export: the set, the header lines and the record's line lists are
    // emptied; the output holds one empty line.
    void beginExport();
    // Each given line as a line of its own, then an empty line, "<EOH>" and two empty lines.
    void writeHeader(const QStringList &lines);
    // The record's fields that are in the set, in the writer's order; the record's text
    // fields stay, its four line lists are emptied.
    void writeRecord(const AdifFieldSet &set, AdifRecord &record);
    // The same for a contact held as UTF-8, one value per field (empty or null for a
    // blank): a text is cut to its capacity as AdifRecord::setText() cuts it, a line
    // list's value is its whole text, split into lines as LogExport::memoLines() splits
    // it, and a Boolean is true when its value is "T".
    void writeRecord(const AdifFieldSet &set, const std::array<QByteArrayView, AdifFieldCount> &values);
    // Writes the output to outputFileName(), every line followed by CR LF, replacing the
    // file whole or not at all; ends the export either way. Throws FileError with the
    // file system's message when the file cannot be written.
    void finishExport();

    // The output not yet written out (all of it, until it passes FlushSize), as
    // finishExport() would end it.
    QByteArray text() const;

    static constexpr qsizetype FlushSize = 1 << 20;

private:
    void flushCompleteLines();
    void writeOut(const char *data, qsizetype size);
    void setError();
    void appendTextTag(AdifField field, QByteArrayView value);
    void appendLinesTag(AdifField field, const std::vector<QByteArrayView> &lines);
    void endRecord();
    char *extend(qsizetype size);
    void appendLine(QByteArrayView line);
    void appendLine(const QString &line);

    QString m_outputFileName;
    int m_maxLineLength = 80;
    QStringList m_headerLines;
    AdifFieldSet m_fieldSet;
    AdifRecord m_record;
    bool m_active = false;

    // Output not yet written out: every line but the last is followed by CR LF; the last
    // line starts at m_lastLine.
    QByteArray m_out;
    qsizetype m_lastLine = 0;
    std::unique_ptr<QFileDevice> m_file; // open once output was written out
    bool m_direct = false;               // a device or pipe, written into as it is
    QString m_error;                   // the first write error, reported by finishExport()
    QByteArray m_tag;   // reused for each tag
    QByteArray m_value; // and its value
    std::vector<QByteArray> m_lineBytes;  // a line list's lines as UTF-8
    std::vector<QByteArrayView> m_lineViews;
};
