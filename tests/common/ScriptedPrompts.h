#pragma once

#include "app/Prompts.h"

#include <QQueue>
#include <QStringList>

// Records every text the program shows and answers from a script; a question with no
// scripted answer fails the test.
class ScriptedPrompts : public Prompts
{
public:
    struct Shown
    {
        QString kind; // "error", "warning", "information", "question", "confirm", "file", "color"
        QString text;
    };
    // The caption and default button of each confirmation, in order.
    struct Confirmation
    {
        QString caption;
        bool cancelByDefault;
    };

    QList<Confirmation> confirmations;

    QList<Shown> shown;
    QQueue<bool> answers;
    QQueue<QString> files;
    QQueue<quint32> colors;

    void showError(QWidget *, const QString &text) override { shown.append({QStringLiteral("error"), text}); }
    void warning(QWidget *, const QString &text) override { shown.append({QStringLiteral("warning"), text}); }
    void information(QWidget *, const QString &text) override { shown.append({QStringLiteral("information"), text}); }
    bool question(QWidget *, const QString &text) override
    {
        shown.append({QStringLiteral("question"), text});
        if (answers.isEmpty()) {
            unanswered = true;
            return false;
        }
        return answers.dequeue();
    }
    bool confirm(QWidget *, const QString &caption, const QString &text, bool cancelByDefault) override
    {
        shown.append({QStringLiteral("confirm"), text});
        confirmations.append({caption, cancelByDefault});
        if (answers.isEmpty()) {
            unanswered = true;
            return false;
        }
        return answers.dequeue();
    }
    QString openFileName(QWidget *, const QString &caption, const QString &, const QString &) override
    {
        shown.append({QStringLiteral("file"), caption});
        return files.isEmpty() ? QString() : files.dequeue();
    }
    bool chooseColor(QWidget *, quint32 &color) override
    {
        shown.append({QStringLiteral("color"), QString()});
        if (colors.isEmpty())
            return false;
        color = colors.dequeue();
        return true;
    }

    QStringList texts(const QString &kind) const
    {
        QStringList out;
        for (const Shown &s : shown)
            if (s.kind == kind)
                out << s.text;
        return out;
    }
    void clear()
    {
        shown.clear();
        confirmations.clear();
    }

    bool unanswered = false;
};
