/*
 * Edits a lookup list file as plain text. loadList reads the file into the editor, one line per
 * item, keeps the file name in a hidden field and sets the caption. Save writes the lines back to
 * that file and accepts; Cancel rejects without writing.
 */
#include "app/scrTextEdit.h"

#include "storage/LookupList.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

TfmTextEdit::TfmTextEdit(TfmMain &main) : TfmForm(main, QString())
{
    resize(320, 400);
    auto *layout = new QVBoxLayout(this);
    reText = new QPlainTextEdit(this);
    reText->setObjectName(QStringLiteral("reText"));
    // No wrapping, so each visible line is one list item.
    reText->setLineWrapMode(QPlainTextEdit::NoWrap);
    layout->addWidget(reText, 1);
    edFileName = new QLineEdit(this);
    edFileName->setObjectName(QStringLiteral("edFileName"));
    edFileName->setVisible(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    BitBtn1 = new QPushButton(style()->standardIcon(QStyle::SP_DialogSaveButton), QStringLiteral("Save"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    // With autoDefault off on both buttons, Enter in the dialog triggers neither Save nor Cancel.
    BitBtn1->setAutoDefault(false);
    BitBtn2 = new QPushButton(style()->standardIcon(QStyle::SP_DialogCancelButton), QStringLiteral("Cancel"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);
    buttons->addWidget(BitBtn1);
    buttons->addWidget(BitBtn2);
    layout->addLayout(buttons);
    connect(BitBtn1, &QPushButton::clicked, this, [this] { guard([this] { BitBtn1Click(); }); });
    connect(BitBtn2, &QPushButton::clicked, this, [this] { guard([this] { BitBtn2Click(); }); });
}

void TfmTextEdit::loadList(const QString &fileName, const QString &caption)
{
    const QStringList lines = readLookupList(fileName);
    reText->setPlainText(lines.join(QLatin1Char('\n')));
    edFileName->setText(fileName);
    setWindowTitle(caption);
}

void TfmTextEdit::BitBtn1Click()
{
    // A failed write throws: the editor stays open with the text.
    writeLookupList(edFileName->text(), reText->toPlainText().split(QLatin1Char('\n')));
    accept();
}

void TfmTextEdit::BitBtn2Click()
{
    reject();
}
