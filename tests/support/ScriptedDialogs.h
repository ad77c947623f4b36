#pragma once

#include "platform/Desktop.h"
#include "platform/Dialogs.h"

#include <QList>
#include <QStringList>

// Answers for the user: records every text shown and takes Yes/No answers and file names from
// queues filled beforehand (an empty queue answers No, or cancels the file dialog).
class ScriptedDialogs final : public Dialogs
{
public:
    void message(const QString &text, Icon icon) override
    {
        messages << text;
        icons << icon;
    }
    bool ask(const QString &text, Icon icon) override
    {
        questions << text;
        icons << icon;
        return answers.isEmpty() ? false : answers.takeFirst();
    }
    QString openFile(const QString &title, const QString &filter) override
    {
        fileRequests << (title + QLatin1Char('|') + filter);
        return files.isEmpty() ? QString() : files.takeFirst();
    }
    QString saveFile(const QString &title, const QString &filter, const QString &suggestedName) override
    {
        fileRequests << (title + QLatin1Char('|') + filter + QLatin1Char('|') + suggestedName);
        return files.isEmpty() ? QString() : files.takeFirst();
    }

    QStringList messages;
    QStringList questions;
    QList<Icon> icons;
    QList<bool> answers;
    QStringList files;
    QStringList fileRequests;
};

class RecordingDesktop final : public Desktop
{
public:
    void open(const QString &address) override { opened << address; }
    QStringList opened;
};
