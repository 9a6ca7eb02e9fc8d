#pragma once

#include "app/Prompts.h"
#include "report/ReportPreview.h"
#include "report/Renderer.h"

#include <QImage>
#include <QPainter>
#include <QQueue>

#include <functional>
#include <QStringList>

// Records every text the program shows and answers from a script; a question with no
// scripted answer fails the test.
class ScriptedPrompts : public Prompts
{
public:
    struct Shown
    {
        QString kind; // "error", "warning", "information", "question", "confirm", "file", "color", "preview"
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

    // A preview is recorded with its template's name; the records it was given are
    // rendered as the real preview would, and onPreview (when set) may look at the
    // program while the preview is open.
    struct Previewed
    {
        QString name;
        int records = 0;
        int pages = 0;
        QStringList calls;
    };
    QList<Previewed> previews;
    std::function<void(const ReportPreview &)> onPreview;

    void previewReport(QWidget *, const ReportPreview &preview) override
    {
        shown.append({QStringLiteral("preview"), preview.report.name});
        Previewed p{preview.report.name, preview.records.count(), 0, {}};
        for (int i = 0; i < p.records; ++i)
            p.calls << preview.records.record(i).value(QStringLiteral("Call"));
        const ReportRenderer renderer(preview.report, preview.records, preview.options, preview.startAt);
        p.pages = renderer.pageCount();
        QImage page(renderer.pageSize().toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        QPainter painter(&page);
        renderer.renderPage(painter, 0);
        previews.append(p);
        if (onPreview)
            onPreview(preview);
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
