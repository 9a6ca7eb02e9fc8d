#pragma once

#include <QString>

#include <functional>

class Table;

// Copies into a log every contact of another log that it does not hold yet: a contact is
// held when the log has one with exactly the same Call, Qso_date and Time_on.
class LogMerge
{
public:
    struct Result
    {
        int records = 0; // contacts of the source
        int added = 0;   // contacts copied into the target
    };

    // Called before each source contact with its number (from 1) and the source's count.
    using Progress = std::function<void(int recNo, int count)>;
    void setProgress(Progress progress) { m_progress = std::move(progress); }

    // The text the merge window shows for that contact.
    static QString progressText(int recNo, int count);

    // Closes source and opens the file as the merge's source. A file that is not a
    // contact log (not a table, or without the key fields) throws a StoreError saying so
    // and leaves source closed.
    static void openSource(Table &source, const QString &fileName);

    // Fields are copied by name without regard to case; a source field the target lacks
    // is skipped, and QSO_date_Raw follows the copied Qso_date. All contacts are added in
    // one transaction: an error leaves the target as it was and is thrown. Both tables
    // end on their first contact.
    Result run(Table &source, Table &target);

private:
    Progress m_progress;
};
