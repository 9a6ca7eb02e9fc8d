#pragma once

#include <QString>
#include <stdexcept>

// Errors a user can read; the general error reporting shows what().
class KestriloError : public std::runtime_error
{
public:
    explicit KestriloError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message) {}
    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The table store refused something (missing table, key violation, damaged file, lock).
class StoreError : public KestriloError
{
public:
    using KestriloError::KestriloError;
};

// A record could not be stored because another one has the same primary key.
class KeyViolation : public StoreError
{
public:
    using StoreError::StoreError;
};

// A file could not be read or written.
class FileError : public KestriloError
{
public:
    using KestriloError::KestriloError;
};

// A text could not be converted (a colour, a date, a number).
class ConvertError : public KestriloError
{
public:
    using KestriloError::KestriloError;
};
