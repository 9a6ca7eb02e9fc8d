#pragma once

#include <QString>

// Whether this process holds a POSIX lock (the store's kind) on the file, as the kernel
// lists it in /proc/locks.
bool holdsLock(const QString &path);
