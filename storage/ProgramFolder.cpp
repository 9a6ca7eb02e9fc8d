/*
 * Normalises the folder to "/" separators with one trailing "/", e.g. "C:\Log" to "C:/Log/"; an
 * empty path stays empty.
 */
#include "storage/ProgramFolder.h"

#include <QDir>

ProgramFolder::ProgramFolder(const QString &path) : m_path(QDir::fromNativeSeparators(path))
{
    if (!m_path.isEmpty() && !m_path.endsWith(QLatin1Char('/')))
        m_path += QLatin1Char('/');
}
