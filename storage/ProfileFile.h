#pragma once

#include <QString>

// A settings file of sections and keys (the classic profile-file format). Every read
// and write opens and closes the file; nothing stays open.
class ProfileFile
{
public:
    enum Access { Shared, OwnerOnly };
    // An OwnerOnly file (one that holds a password) is written readable by its owner only.
    explicit ProfileFile(QString path, Access access = Shared) : m_path(std::move(path)), m_access(access) {}

    const QString &path() const { return m_path; }

    // The value of the key: text after the first "=", trimmed, one enclosing pair of
    // quotes dropped, at most 2047 characters; the default when the file or key is missing.
    QString readString(const QString &section, const QString &key, const QString &def = QString()) const;
    // Replaces or adds the key, creating the file and the section when missing.
    // Throws FileError "Unable to write to <path>".
    void writeString(const QString &section, const QString &key, const QString &value) const;

    static constexpr int MaxValueLength = 2047;

private:
    QString m_path;
    Access m_access = Shared;
};
