/*
 * Declares the Prompts implementation that shows real dialogs, overriding all eight of its pure
 * virtuals; code that asks the user reaches these through a Prompts reference, so another
 * implementation can be put in their place.
 */
#pragma once

#include "app/Prompts.h"

// The real dialogs.
class DialogPrompts : public Prompts
{
public:
    void showError(QWidget *parent, const QString &text) override;
    void warning(QWidget *parent, const QString &text) override;
    void information(QWidget *parent, const QString &text) override;
    bool question(QWidget *parent, const QString &text) override;
    bool confirm(QWidget *parent, const QString &caption, const QString &text, bool cancelByDefault) override;
    QString openFileName(QWidget *parent, const QString &caption, const QString &folder,
                         const QString &filter) override;
    bool chooseColor(QWidget *parent, quint32 &color) override;
    void previewReport(QWidget *parent, const ReportPreview &preview) override;
};
