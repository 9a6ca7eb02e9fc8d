#pragma once

#include <QPixmap>

// The program's picture, drawn at the size asked for (splash and About windows).
QPixmap programPicture(const QSize &size);
