#pragma once

#include <QString>

// The folder that holds the program and everything it stores. A file name is appended
// to it directly; an empty folder is the current folder, so its files are bare names.
class ProgramFolder
{
public:
    ProgramFolder() = default;
    explicit ProgramFolder(const QString &path);

    // The folder with its trailing separator, or empty for the current folder.
    const QString &path() const { return m_path; }
    QString file(const QString &name) const { return m_path + name; }

    bool operator==(const ProgramFolder &) const = default;

private:
    QString m_path;
};
