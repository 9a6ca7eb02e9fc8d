/*
 * Builds two fixed-size windows that show the program picture with name and version text, each
 * centred on the primary screen as its constructor ends. TfmAbout is a TfmForm with a white panel
 * and an OK button that closes it. TfmSplashScreen is a frameless splash widget whose picture
 * fills the whole window, with three red, bold italic labels stacked over its lower part.
 */
#include "app/scrAbout.h"

#include "KestriloVersion.h"
#include "app/ProgramPicture.h"

#include <QGuiApplication>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
void centreOnScreen(QWidget *w)
{
    // With no primary screen the window keeps its position; otherwise its centre goes on the
    // centre of the screen's available area, which leaves out areas such as task bars.
    if (const QScreen *screen = QGuiApplication::primaryScreen())
        w->move(screen->availableGeometry().center() - w->rect().center());
}
} // namespace

TfmAbout::TfmAbout(TfmMain &main) : TfmForm(main, QStringLiteral("About"))
{
    setFixedSize(288, 214);
    auto *panel = new QWidget(this);
    panel->setGeometry(8, 8, 272, 161);
    panel->setAutoFillBackground(true);
    QPalette pal = panel->palette();
    pal.setColor(QPalette::Window, Qt::white);
    panel->setPalette(pal);
    auto *picture = new QLabel(panel);
    picture->setGeometry(8, 8, 90, 104);
    // The picture is requested at the label's size, so the geometry has to be set before this
    // call.
    picture->setPixmap(programPicture(picture->size()));
    auto *product = new QLabel(QStringLiteral("Kestrilo"), panel);
    product->setObjectName(QStringLiteral("ProductName"));
    product->setGeometry(110, 16, 150, 24);
    QFont big = product->font();
    big.setPointSize(big.pointSize() + 4);
    big.setBold(true);
    product->setFont(big);
    auto *version = new QLabel(QStringLiteral("Version 2.08"), panel);
    version->setObjectName(QStringLiteral("Version"));
    version->setGeometry(110, 48, 150, 20);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    OKButton = new QPushButton(QStringLiteral("OK"), this);
    OKButton->setObjectName(QStringLiteral("OKButton"));
    OKButton->setGeometry(111, 180, 75, 25);
    OKButton->setDefault(true);
    // The handler runs inside guard.
    connect(OKButton, &QPushButton::clicked, this, [this] { guard([this] { OKButtonClick(); }); });
    centreOnScreen(this);
}

void TfmAbout::OKButtonClick() { close(); }

TfmSplashScreen::TfmSplashScreen() : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
{
    setFixedSize(309, 356);
    auto *picture = new QLabel(this);
    picture->setGeometry(rect());
    picture->setPixmap(programPicture(size()));
    const QString lines[] = {QStringLiteral("Kestrilo"), QStringLiteral("Version ") + QLatin1String(KestriloVersion),
                             QStringLiteral("February 4, 2020")};
    int y = 220;
    for (const QString &line : lines) {
        auto *label = new QLabel(line, this);
        QFont f(QStringLiteral("Arial"), &line == &lines[0] ? 22 : 12);
        f.setBold(true);
        f.setItalic(true);
        label->setFont(f);
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        label->setPalette(pal);
        // The first line gets a 40-pixel box and a 44-pixel step, the others 24 and 26, so from y
        // 220 the three labels land at 220, 264 and 290.
        label->setGeometry(16, y, 280, line == lines[0] ? 40 : 24);
        y += line == lines[0] ? 44 : 26;
    }
    centreOnScreen(this);
}
